#!/usr/bin/python3
"""End-to-end checks of the output formats on every example, and of -o.

usage: formats_test.py KORVAN SOURCE_DIR

Every example runs in every format: the CSV parses with the csv module, the JSON validates
against docs/korvan.schema.json, the CSV and the JSON hold the same weights and potentials,
and every weight of the text report is a CSV weight printed to the report's precision.
With --sensitivity, every example that allows it again: the JSON validates, its thresholds,
intervals and critical changes are the text report's to the printed precision, and the CSV's
sensitivity section parses and holds the JSON's thresholds; the dual model is refused in
every format with nothing on standard output.
--check --format json on every example and on the end-to-end cases of bad input validates
against docs/korvan-check.schema.json and holds the problems of the text form.
Every CSV table (--table) of every example, of a twelve-node level and of --pairs reads whole
with pandas.read_csv, without options, to the JSON's numbers, and its level and place columns
give back the JSON's positions; a table the run does not make is refused with nothing written.
"""
import csv
import io
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import jsonschema
import pandas

KORVAN, SOURCE = sys.argv[1], sys.argv[2]
EXAMPLES = [["-f", "examples/car.txt"], ["-f", "examples/criteria.txt"], ["-f", "examples/mutual.txt"],
            ["-f", "examples/car.txt", "-r", "2.1"], ["-m", "-f", "examples/team/"], ["-m", "-f", "examples/peers/"],
            ["-f", "examples/laptop.txt"]]
# Four levels with a quoted name: swept figures (method sweep) and quoting in the CSV.
DEEP = ["-f", "tests/e2e/cases/sensitivity-csv-deep/deep.txt"]
SENSITIVITY_HEADER = ["parent_level", "parent_place", "parent_name", "child_level", "child_place", "child_name", "kind", "weight", "lower", "upper", "lower_swap",
                      "upper_swap", "threshold", "rising", "falling", "absolute", "relative", "method", "swaps"]
HEADER = ["analysis", "step", "level", "level_name", "component", "node_level", "place", "name", "weight", "global_weight",
          "potential", "inc", "compared"]
UNCERTAINTY_HEADER = HEADER + ["se", "low", "high", "weight_low", "weight_high", "p_above_next", "figures"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, **kwargs):
    return subprocess.run([KORVAN] + args, cwd=SOURCE, capture_output=True, text=True, **kwargs)


def report_weights(text):
    """The weights the text report prints: the lines "label -> value" of its sorted blocks."""
    values = []
    inside = False
    for line in text.splitlines():
        match = re.match(r"^\s+\S+ -> (\S+)$", line)
        if "(sorted):" in line:
            inside = True
        elif inside and match:
            values.append(match.group(1))
        else:
            inside = False
    return values


def check_example(args, schema):
    name = " ".join(args)
    text = run(args)
    check(text.returncode == 0, f"{name}: text exit {text.returncode}")
    out = {}
    for fmt in ("table", "csv", "json"):
        result = run(args + ["--format", fmt])
        check(result.returncode == 0, f"{name}: {fmt} exit {result.returncode}: {result.stderr}")
        out[fmt] = result.stdout
    rows = list(csv.reader(io.StringIO(out["csv"], newline="")))
    check(rows and rows[0] == HEADER, f"{name}: csv header {rows[:1]}")
    records = [dict(zip(HEADER, row)) for row in rows[1:]]
    check(all(len(row) == len(HEADER) for row in rows), f"{name}: csv rows of unequal length")
    document = json.loads(out["json"])
    try:
        jsonschema.Draft202012Validator(schema).validate(document)
    except jsonschema.ValidationError as error:
        failures.append(f"{name}: json does not validate: {error.message}")
    json_weights = [(n["weight"], n["global_weight"], n["potential"]) for n in walk_dicts(document)
                    if "weight" in n and "potential" in n and "position" in n]
    csv_weights = [(float(r["weight"]), float(r["global_weight"]), float(r["potential"])) for r in records
                   if r["compared"] == "true"]
    check(sorted(csv_weights) == sorted(json_weights), f"{name}: csv and json weights differ")
    printed = {format(w, ".6g") for w, _, _ in csv_weights}
    # The dual report prints its fixed point by name: the last level's weights of the last step.
    shown = report_weights(text.stdout)
    check(shown, f"{name}: no weights found in the text report")
    for value in shown:
        check(value in printed, f"{name}: text weight {value} is no csv weight")
    for fmt in ("csv", "json"):
        check(out[fmt].strip() != "" and "HIERARCHY" not in out[fmt], f"{name}: {fmt} output is not the document only")


def text_sensitivity(text):
    """The figures of the text report's Sensitivity block, as printed: per child its intervals
    and swaps, and the "from -> to" of every critical change, in order."""
    block = text.split("\n  Sensitivity ", 1)[1].split("\n  Aggregation method", 1)[0]
    children, critical = [], []
    for line in block.splitlines():
        if re.match(r"^    \S.*: weight \S+ \((exact|sweep)\)$", line):
            children.append({"intervals": [], "swaps": []})
        elif match := re.match(r"^      (ranking|top) stays in +\[(\S+), (\S+)\]", line):
            children[-1]["intervals"].append((match.group(2), match.group(3)))
        elif match := re.match(r"^        at (\S+): ", line):
            children[-1]["swaps"].append(match.group(1))
        elif match := re.search(r" (\S+) -> (\S+) \(by (\S+), relative (\S+), (exact|sweep)\)$", line):
            critical.append(match.groups()[:4])
    return children, critical


def json_sensitivity(sensitivity):
    """The same figures from the JSON, printed as the text report prints them."""
    def g(x):
        return "inf" if x is None else format(x, ".6g")
    children, critical = [], []
    for parent in sensitivity["parents"]:
        for child in parent["children"]:
            children.append({"intervals": [(g(child[k]["lower"]), g(child[k]["upper"])) for k in ("ranking", "top")],
                             "swaps": [g(s["weight"]) for s in child["swaps"]]})
    groups = [parent["critical"] for parent in sensitivity["parents"]]
    if len(sensitivity["parents"]) > 1:
        groups.append(sensitivity["critical"])
    for group in groups:
        for key in ("top_absolute", "top_relative", "rank_absolute", "rank_relative"):
            if group[key] is not None:
                c = group[key]
                critical.append((g(c["from"]), g(c["to"]), g(c["absolute"]), g(c["relative"])))
    return children, critical


def validated_json(name, args, schema):
    """The run's JSON document, checked to exit 0 and to validate against the schema."""
    result = run(args + ["--format", "json"])
    check(result.returncode == 0, f"{name}: json exit {result.returncode}: {result.stderr}")
    document = json.loads(result.stdout)
    try:
        jsonschema.Draft202012Validator(schema).validate(document)
    except jsonschema.ValidationError as error:
        failures.append(f"{name}: json does not validate: {error.message} at {list(error.absolute_path)}")
    return document


def check_sensitivity(args, schema):
    name = " ".join(args) + " --sensitivity"
    args = args + ["--sensitivity"]
    text = run(args)
    check(text.returncode == 0, f"{name}: text exit {text.returncode}")
    document = validated_json(name, args, schema)
    sensitivity = document["analyses"][0]["sensitivity"]
    check(text_sensitivity(text.stdout) == json_sensitivity(sensitivity),
          f"{name}: the text report's figures {text_sensitivity(text.stdout)} are not the json's "
          f"{json_sensitivity(sensitivity)}")
    result = run(args + ["--format", "csv"])
    check(result.returncode == 0, f"{name}: csv exit {result.returncode}: {result.stderr}")
    rows = list(csv.reader(io.StringIO(result.stdout, newline="")))
    check(rows[0] == HEADER and all(len(row) == len(HEADER) for row in rows), f"{name}: the weights table changed")
    result = run(args + ["--format", "csv", "--table", "sensitivity"])
    if not sensitivity["parents"]:
        check(result.returncode == 1 and result.stdout == "", f"{name}: a sensitivity table without a swept parent")
        return
    check(result.returncode == 0, f"{name}: csv --table sensitivity exit {result.returncode}: {result.stderr}")
    rows = list(csv.reader(io.StringIO(result.stdout, newline="")))
    check(rows[0] == SENSITIVITY_HEADER, f"{name}: no sensitivity table: {rows[:1]}")
    check(all(len(row) == len(SENSITIVITY_HEADER) for row in rows), f"{name}: sensitivity rows of unequal length")
    records = [dict(zip(SENSITIVITY_HEADER, row)) for row in rows[1:]]
    def label(alternative):
        return f"{alternative['name']} ({alternative['position']})" if alternative["position"] else alternative["name"]
    swaps = [(float(r["threshold"]), r["rising"], r["falling"]) for r in records if r["kind"] == "swap"]
    expected = [(s["weight"], label(s["rising"]), label(s["falling"]))
                for p in sensitivity["parents"] for c in p["children"] for s in c["swaps"]]
    check(swaps == expected, f"{name}: csv swaps {swaps} differ from the json's {expected}")


def json_nodes(document):
    """Every node of the document that carries uncertainty figures, as (weight, potential, figures)."""
    return [(n["weight"], n["potential"], n["uncertainty"]) for n in walk_dicts(document)
            if "uncertainty" in n and "potential" in n]


def check_uncertainty(args, schema):
    """--uncertainty: the JSON validates, the CSV holds its figures, every interval holds its point."""
    name = " ".join(args) + " --uncertainty"
    args = args + ["--uncertainty"]
    for fmt in ("text", "table"):
        result = run(args + ["--format", fmt])
        check(result.returncode == 0, f"{name} {fmt}: exit {result.returncode}: {result.stderr}")
    check("Uncertainty, Comp_" in run(args).stdout, f"{name}: no Uncertainty block in the text report")
    document = validated_json(name, args, schema)
    nodes = json_nodes(document)
    for weight, potential, u in nodes:
        check(u["low"] <= potential <= u["high"], f"{name}: potential {potential} outside [{u['low']}, {u['high']}]")
        check(u["weight_low"] <= weight * (1 + 1e-12) and weight <= u["weight_high"] * (1 + 1e-12),
              f"{name}: weight {weight} outside [{u['weight_low']}, {u['weight_high']}]")
    result = run(args + ["--format", "csv"])
    check(result.returncode == 0, f"{name}: csv exit {result.returncode}: {result.stderr}")
    rows = list(csv.reader(io.StringIO(result.stdout, newline="")))
    check(rows[0] == UNCERTAINTY_HEADER and all(len(row) == len(UNCERTAINTY_HEADER) for row in rows),
          f"{name}: csv header {rows[:1]} or rows of unequal length")
    records = [dict(zip(UNCERTAINTY_HEADER, row)) for row in rows[1:]]
    fields = ["se", "low", "high", "weight_low", "weight_high"]
    csv_figures = sorted(tuple(float(r[f]) for f in fields) for r in records if r["se"])
    json_figures = sorted(tuple(u[f] for f in fields) for _, _, u in nodes)
    check(csv_figures == json_figures, f"{name}: csv and json figures differ")


# Every table of the CSV and the options that make it.
TABLES = {"weights": [], "diagnostics": ["--diagnose"], "sensitivity": ["--sensitivity"],
          "uncertainty": ["--uncertainty"]}
TWELVE = ["-f", "tests/formats/twelve.txt"]
PAIRS = ["--pairs", "examples/league.csv"]


def position(level, place):
    """The position a pandas row's level and place columns name ("" where both are empty)."""
    if pandas.isna(level) and pandas.isna(place):
        return ""
    return f"{int(level)}.{int(place)}"


def walk_dicts(node, skip=()):
    """Every object of a document, depth first, leaving out the members named in `skip`."""
    if isinstance(node, dict):
        yield node
        for key, value in node.items():
            if key not in skip:
                yield from walk_dicts(value, skip)
    elif isinstance(node, list):
        for value in node:
            yield from walk_dicts(value, skip)


def same_numbers(a, b):
    """Rows alike field by field; numbers to pandas' default float parser, which is not round-trip
    exact and keeps about 15 significant digits of the shortest exact form written."""
    def same(x, y):
        if isinstance(x, str) or isinstance(y, str):
            return x == y
        return x == y or (x != x and y != y) or math.isclose(x, y, rel_tol=1e-13)
    return len(a) == len(b) and all(len(r) == len(t) and all(map(same, r, t)) for r, t in zip(sorted(a), sorted(b)))


def json_tables(document):
    """Per table the numbers the JSON holds, in the shape the CSV's rows give them."""
    # The weights table holds the solved flows of the run; --diagnose's flows of each criterion
    # of aggregation by criteria are in the diagnostics table only.
    nodes = [(n["position"], n["weight"], n["potential"]) for n in walk_dicts(document, ("criterion_levels",))
             if "weight" in n and "potential" in n and "position" in n and n["weight"] is not None]
    arcs = [(a["value"], a["fitted"], a["residual"]) for d in walk_dicts(document) if "arcs" in d and "cycles" in d
            for a in d["arcs"]]
    children = [(p["position"], c["position"], c["name"], c["weight"]) for d in walk_dicts(document)
                if "parents" in d and "critical" in d for p in d["parents"] for c in p["children"]]
    propagated = [(w["position"], w["weight_low"], w["weight_high"], w["p_first"]) for d in walk_dicts(document)
                  if "alternatives" in d and "draws" in d for w in d["alternatives"]]
    return {"weights": nodes, "diagnostics": arcs, "sensitivity": children, "uncertainty": propagated}


def csv_table(name, frame):
    """The numbers of a table as pandas read it, in the shape of json_tables()."""
    if name == "weights":
        compared = frame[frame["compared"]]
        return [(position(r.node_level, r.place), r.weight, r.potential) for r in compared.itertuples()]
    if name == "diagnostics":
        arcs = frame[frame["kind"] == "arc"]
        return [(r.value, r.fitted, r.residual) for r in arcs.itertuples()]
    if name == "sensitivity":
        children = frame[frame["kind"] == "child"]
        return [(position(r.parent_level, r.parent_place), position(r.child_level, r.child_place), r.child_name,
                 r.weight) for r in children.itertuples()]
    return [(position(r.node_level, r.place), r.weight_low, r.weight_high, r.p_first) for r in frame.itertuples()]


def check_tables(args):
    """Every table of the run reads whole with pandas.read_csv, without options, to the JSON's
    numbers and positions; a table the run does not make is refused, nothing written."""
    name = " ".join(args)
    # The dual model and a hierarchy that skips levels are not swept.
    unswept = "examples/mutual.txt" in args or "examples/laptop.txt" in args
    options = [o for extra in TABLES.values() for o in extra if not (unswept and o == "--sensitivity")]
    result = run(args + options + ["--format", "json", "--draws", "200"])
    check(result.returncode == 0, f"{name}: json exit {result.returncode}: {result.stderr}")
    expected = json_tables(json.loads(result.stdout))
    for table in TABLES:
        result = run(args + options + ["--format", "csv", "--draws", "200", "--table", table])
        if not expected[table] and table != "weights":
            check(result.returncode == 1 and result.stdout == "" and f"no {table} table" in result.stderr,
                  f"{name} --table {table}: exit {result.returncode}, stdout {result.stdout[:80]!r}")
            continue
        check(result.returncode == 0, f"{name} --table {table}: exit {result.returncode}: {result.stderr}")
        try:
            frame = pandas.read_csv(io.StringIO(result.stdout))
        except (ValueError, pandas.errors.ParserError) as error:
            failures.append(f"{name} --table {table}: pandas.read_csv: {error}")
            continue
        got = csv_table(table, frame)
        check(same_numbers(got, expected[table]), f"{name} --table {table}: csv {sorted(got)[:3]} is not the json's "
                                                  f"{sorted(expected[table])[:3]}")
    # A table needs its option.
    result = run(args + ["--format", "csv", "--table", "diagnostics"])
    check(result.returncode == 1 and result.stdout == "", f"{name}: --table diagnostics without --diagnose")
    # -o DIR/ writes every table the run makes side by side, each as --table writes it alone, and
    # no file for a table it does not make; a failed run leaves the folder as it was.
    with tempfile.TemporaryDirectory() as folder:
        result = run(args + options + ["--format", "csv", "--draws", "200", "-o", folder + "/"])
        check(result.returncode == 0 and result.stdout == "", f"{name} -o DIR/: exit {result.returncode}: {result.stderr}")
        for table in TABLES:
            path = os.path.join(folder, table + ".csv")
            if not expected[table] and table != "weights":
                check(not os.path.exists(path), f"{name} -o DIR/: {table}.csv written, the run makes no such table")
                continue
            alone = run(args + options + ["--format", "csv", "--draws", "200", "--table", table]).stdout
            check(os.path.exists(path) and open(path).read() == alone,
                  f"{name} -o DIR/: {table}.csv is not what --table {table} writes")
        before = {f: open(os.path.join(folder, f), newline="").read() for f in os.listdir(folder)}
        result = run(args + options + ["--format", "csv", "-a", "mean", "-o", folder + "/"])
        after = {f: open(os.path.join(folder, f), newline="").read() for f in os.listdir(folder)}
        check(result.returncode == 1 and result.stdout == "" and after == before,
              f"{name} -o DIR/ after an error: exit {result.returncode}, the folder changed: {sorted(after) != sorted(before)}")


def check_explain(args, schema):
    """--explain: the JSON validates, every node's parts sum to its potential, which is the last
    level's own; the CSV explain table holds the JSON's local weights and parts."""
    name = " ".join(args) + " --explain"
    args = args + ["--explain"]
    for fmt, block in (("text", "Judgement sets"), ("table", "Judgement sets"), ("html", 'id="explain"')):
        result = run(args + ["--format", fmt])
        check(result.returncode == 0 and block in result.stdout, f"{name} {fmt}: exit {result.returncode}, no block")
    document = validated_json(name, args, schema)
    analysis = document["analyses"][0]
    explain, last = analysis["explain"], analysis["levels"][-1]
    potentials = {n["position"]: n["potential"] for c in last["components"] for n in c["nodes"]}
    parts = []
    for component in explain["split"]["components"]:
        for node in component["nodes"]:
            check(math.isclose(sum(node["parts"]), potentials[node["position"]], abs_tol=1e-9),
                  f"{name}: {node['position']}'s parts sum to {sum(node['parts'])}, not {potentials[node['position']]}")
            parts += [(p["position"], node["position"], part) for p, part in zip(explain["split"]["parents"], node["parts"])]
    local = [(s["parent"]["position"], n["position"], n["weight"]) for s in explain["judgement_sets"]
             for c in s["components"] for n in c["nodes"]]
    result = run(args + ["--format", "csv", "--table", "explain"])
    check(result.returncode == 0, f"{name}: csv exit {result.returncode}: {result.stderr}")
    frame = pandas.read_csv(io.StringIO(result.stdout), keep_default_na=False, na_values=[""])
    rows = {kind: [(position(r.parent_level, r.parent_place), position(r.node_level, r.place),
                    r.part if kind == "part" else r.weight) for r in frame[frame["kind"] == kind].itertuples()]
            for kind in ("local", "part")}
    if args[0] == "--pairs":  # the table's items have no positions the user wrote
        return
    check(same_numbers(rows["local"], local), f"{name}: csv local rows {sorted(rows['local'])[:3]} differ from the json")
    check(same_numbers(rows["part"], parts), f"{name}: csv part rows {sorted(rows['part'])[:3]} differ from the json")


def check_positions_survive():
    """The twelve positions of one level come back from pandas as the JSON wrote them; a single
    position column, bare or quoted, would not (2.10 reads as 2.1), which is why the CSV has none."""
    document = json.loads(run(TWELVE + ["--format", "json"]).stdout)
    positions = sorted(n["position"] for n in walk_dicts(document) if "weight" in n and "position" in n)
    check(len(set(positions)) == 12 and "2.10" in positions, f"twelve: json positions {positions}")
    frame = pandas.read_csv(io.StringIO(run(TWELVE + ["--format", "csv"]).stdout))
    check(frame["node_level"].dtype.kind == "i" and frame["place"].dtype.kind == "i", "twelve: level, place not integers")
    read = sorted(position(r.node_level, r.place) for r in frame.itertuples())
    check(read == positions, f"twelve: csv positions {read}, json {positions}")
    for quote in ("", '"'):
        column = "position\r\n" + "".join(f"{quote}{p}{quote}\r\n" for p in positions)
        kept = pandas.read_csv(io.StringIO(column))["position"].astype(str).tolist()
        check(sorted(kept) != positions, f"twelve: a {quote or 'bare'} position column survived pandas")


def check_print_json():
    """--print --format json: one document whose nodes are the positions the run's weights table
    names, each child a node of the level below its parent's."""
    for args in (["-f", "examples/car.txt"], ["-f", "examples/criteria.txt"], TWELVE):
        name = " ".join(args) + " --print --format json"
        result = run(args + ["--print", "--format", "json"])
        check(result.returncode == 0, f"{name}: exit {result.returncode}: {result.stderr}")
        document = json.loads(result.stdout)
        nodes = {n["position"]: level["level"] for level in document["levels"] for n in level["nodes"]}
        children = [(nodes[n["position"]], c) for level in document["levels"] for n in level["nodes"]
                    for c in n["children"]]
        check(document["kind"] == "hierarchy" and all(nodes.get(c) == l + 1 for l, c in children),
              f"{name}: children {children}")
        frame = pandas.read_csv(io.StringIO(run(args + ["--format", "csv"]).stdout))
        solved = {position(r.node_level, r.place) for r in frame.itertuples()}
        check(solved <= set(nodes), f"{name}: solved nodes {sorted(solved - set(nodes))} not printed")


def check_table_option():
    result = run(["-f", "examples/car.txt", "--format", "csv", "--table", "votes"])
    check(result.returncode == 1 and result.stdout == "" and "unknown table 'votes'" in result.stderr,
          f"--table votes: exit {result.returncode} {result.stderr!r}")
    result = run(["-f", "examples/car.txt", "--format", "json", "--table", "weights"])
    check(result.returncode == 1 and result.stdout == "", f"--table with json: exit {result.returncode}")


def check_dual_refused():
    for fmt in ("text", "table", "csv", "json", "html"):
        result = run(["-f", "examples/mutual.txt", "--sensitivity", "--format", fmt])
        check(result.returncode == 1 and "not available for the dual model" in result.stderr,
              f"dual --sensitivity --format {fmt}: exit {result.returncode}, {result.stderr!r}")
        if fmt != "text":
            check(result.stdout == "", f"dual --sensitivity --format {fmt}: output {result.stdout[:200]!r}")


def check_output_file():
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "car.json")
        result = run(["-f", "examples/car.txt", "--format", "json", "-o", target])
        check(result.returncode == 0 and result.stdout == "", f"-o: exit {result.returncode}, stdout {result.stdout!r}")
        check(json.load(open(target))["name"] == "Car", "-o: the file does not hold the document")
        check(os.listdir(folder) == ["car.json"], f"-o: left files {os.listdir(folder)}")
        # An error in the middle of the run leaves the existing file as it was.
        broken = os.path.join(folder, "broken.txt")
        with open(broken, "w") as f:
            f.write(open(os.path.join(SOURCE, "examples/car.txt")).read().replace("base: {2};", "base: {1};"))
        with open(target, "w") as f:
            f.write("before")
        result = run(["-f", broken, "-o", target])
        check(result.returncode == 1, f"-o after an error: exit {result.returncode}")
        check(open(target).read() == "before", "-o: an error changed the existing file")
        check(sorted(os.listdir(folder)) == ["broken.txt", "car.json"], f"-o: left files {os.listdir(folder)}")
        # The input itself is refused, and so is a file in the group folder.
        result = run(["-f", broken, "-o", broken])
        check(result.returncode == 1 and "input" in result.stderr, f"-o onto the input: {result.returncode} {result.stderr}")
        result = run(["-m", "-f", "examples/team/", "-o", "examples/team/out.txt"])
        check(result.returncode == 1 and not os.path.exists(os.path.join(SOURCE, "examples/team/out.txt")),
              "-o into the group folder was not refused")
    # A folder that cannot be written: a clear error, exit 1.
    result = run(["-f", "examples/car.txt", "-o", "/nonexistent/folder/out.txt"])
    check(result.returncode == 1 and "korvan: error: cannot write '/nonexistent/folder/out.txt'" in result.stderr,
          f"-o into a missing folder: {result.returncode} {result.stderr!r}")


def bad_input_cases():
    """The argument lists of the end-to-end cases on bad input, each with its folder."""
    cases = os.path.join(SOURCE, "tests/e2e/cases")
    for name in sorted(os.listdir(cases)):
        folder = os.path.join(cases, name)
        if not name.startswith(("err-", "read-", "group-err-")) or os.path.exists(os.path.join(folder, "prepare.sh")):
            continue
        args_file = os.path.join(folder, "args")
        args = open(args_file).read().splitlines() if os.path.exists(args_file) else []
        yield name, folder, args


def check_problems(name, args, folder, schema):
    """--check --format json validates, and holds the problems of the text form, line for line."""
    text = subprocess.run([KORVAN] + args + ["--check"], cwd=folder, capture_output=True)
    result = subprocess.run([KORVAN] + args + ["--check", "--format", "json"], cwd=folder, capture_output=True)
    check(result.returncode == text.returncode, f"{name}: --check json exit {result.returncode}, text {text.returncode}")
    try:
        document = json.loads(result.stdout)
        jsonschema.Draft202012Validator(schema).validate(document)
    except (ValueError, jsonschema.ValidationError) as error:
        failures.append(f"{name}: --check json: {error}")
        return
    check(document["ok"] == (result.returncode == 0), f"{name}: --check json ok {document['ok']}, exit {result.returncode}")
    lines = text.stdout.decode("utf-8", "replace").splitlines()
    problems = [f"{p['file']}:{p['line']}:{p['column']}: {p['severity']}: {p['message']}" for p in document["problems"]]
    check(problems == lines[:-1], f"{name}: --check json problems differ from the text lines")
    errors = sum(p["severity"] == "error" for p in document["problems"])
    check([document["errors"], document["warnings"]] == [errors, len(problems) - errors], f"{name}: --check json counts")


def check_all_problems(schema):
    for args in EXAMPLES:
        if "-r" not in args:
            check_problems(" ".join(args), args, SOURCE, schema)
    for name, folder, args in bad_input_cases():
        check_problems(name, args, folder, schema)


def main():
    schema = json.load(open(os.path.join(SOURCE, "docs/korvan.schema.json")))
    check_schema = json.load(open(os.path.join(SOURCE, "docs/korvan-check.schema.json")))
    groups = [(" ".join(args), lambda args=args: check_example(args, schema)) for args in EXAMPLES]
    groups += [(" ".join(args) + " --sensitivity", lambda args=args: check_sensitivity(args, schema))
               for args in EXAMPLES + [DEEP] if args[-1] not in ("examples/mutual.txt", "examples/laptop.txt")]
    groups += [(" ".join(args) + " --uncertainty", lambda args=args: check_uncertainty(args, schema))
               for args in EXAMPLES + [DEEP]]
    groups += [(" ".join(args) + " --table", lambda args=args: check_tables(args))
               for args in EXAMPLES + [DEEP, TWELVE, PAIRS]]
    groups += [(" ".join(args) + " --explain", lambda args=args: check_explain(args, schema))
               for args in [EXAMPLES[0], EXAMPLES[3], DEEP, TWELVE, PAIRS]]
    groups.append(("twelve positions", check_positions_survive))
    groups.append(("--table", check_table_option))
    groups.append(("--print --format json", check_print_json))
    groups.append(("dual --sensitivity", check_dual_refused))
    groups.append(("-o", check_output_file))
    groups.append(("--check --format json", lambda: check_all_problems(check_schema)))
    failed = 0
    for name, group in groups:
        before = len(failures)
        group()
        failed += len(failures) > before
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(groups) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
