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
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema

KORVAN, SOURCE = sys.argv[1], sys.argv[2]
EXAMPLES = [["-f", "examples/car.txt"], ["-f", "examples/criteria.txt"], ["-f", "examples/mutual.txt"],
            ["-f", "examples/car.txt", "-r", "2.1"], ["-m", "-f", "examples/team/"], ["-m", "-f", "examples/peers/"]]
# Four levels with a quoted name: swept figures (method sweep) and quoting in the CSV.
DEEP = ["-f", "tests/e2e/cases/sensitivity-csv-deep/deep.txt"]
SENSITIVITY_HEADER = ["parent", "parent_name", "child", "child_name", "kind", "weight", "lower", "upper", "lower_swap",
                      "upper_swap", "threshold", "rising", "falling", "absolute", "relative", "method", "swaps"]
HEADER = ["analysis", "step", "level", "level_name", "component", "position", "name", "weight", "potential", "inc",
          "compared"]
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
    json_weights = []

    def walk(node):
        if isinstance(node, dict):
            if "weight" in node and "potential" in node and "position" in node:
                json_weights.append((node["weight"], node["potential"]))
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(document)
    csv_weights = [(float(r["weight"]), float(r["potential"])) for r in records if r["compared"] == "true"]
    check(sorted(csv_weights) == sorted(json_weights), f"{name}: csv and json weights differ")
    printed = {format(w, ".6g") for w, _ in csv_weights}
    # The dual report prints its fixed point by name: the last level's weights of the last step.
    shown = report_weights(text.stdout)
    check(shown, f"{name}: no weights found in the text report")
    for value in shown:
        check(value in printed, f"{name}: text weight {value} is no csv weight")
    for fmt in ("csv", "json"):
        check(out[fmt].strip() != "" and "HIERARCHY" not in out[fmt], f"{name}: {fmt} output is not the document only")


def csv_sections(text):
    """The CSV's sections: the results, then one per further kind of row, each after a blank line."""
    sections, rows = [], []
    for row in csv.reader(io.StringIO(text, newline="")):
        if row:
            rows.append(row)
        else:
            sections.append(rows)
            rows = []
    return sections + [rows]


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


def check_sensitivity(args, schema):
    name = " ".join(args) + " --sensitivity"
    args = args + ["--sensitivity"]
    text = run(args)
    check(text.returncode == 0, f"{name}: text exit {text.returncode}")
    result = run(args + ["--format", "json"])
    check(result.returncode == 0, f"{name}: json exit {result.returncode}: {result.stderr}")
    document = json.loads(result.stdout)
    try:
        jsonschema.Draft202012Validator(schema).validate(document)
    except jsonschema.ValidationError as error:
        failures.append(f"{name}: json does not validate: {error.message} at {list(error.absolute_path)}")
    sensitivity = document["analyses"][0]["sensitivity"]
    check(text_sensitivity(text.stdout) == json_sensitivity(sensitivity),
          f"{name}: the text report's figures {text_sensitivity(text.stdout)} are not the json's "
          f"{json_sensitivity(sensitivity)}")
    result = run(args + ["--format", "csv"])
    check(result.returncode == 0, f"{name}: csv exit {result.returncode}: {result.stderr}")
    sections = csv_sections(result.stdout)
    check(sections[0][0] == HEADER and all(len(row) == len(HEADER) for row in sections[0]),
          f"{name}: the results section changed")
    if not sensitivity["parents"]:
        check(len(sections) == 1, f"{name}: a sensitivity section without a swept parent")
        return
    rows = sections[-1]
    check(len(sections) == 2 and rows[0] == SENSITIVITY_HEADER, f"{name}: no sensitivity section: {rows[:1]}")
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
    found = []

    def walk(node):
        if isinstance(node, dict):
            if "uncertainty" in node and "potential" in node:
                found.append((node["weight"], node["potential"], node["uncertainty"]))
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(document)
    return found


def check_uncertainty(args, schema):
    """--uncertainty: the JSON validates, the CSV holds its figures, every interval holds its point."""
    name = " ".join(args) + " --uncertainty"
    args = args + ["--uncertainty"]
    for fmt in ("text", "table"):
        result = run(args + ["--format", fmt])
        check(result.returncode == 0, f"{name} {fmt}: exit {result.returncode}: {result.stderr}")
    check("Uncertainty, Comp_" in run(args).stdout, f"{name}: no Uncertainty block in the text report")
    result = run(args + ["--format", "json"])
    check(result.returncode == 0, f"{name}: json exit {result.returncode}: {result.stderr}")
    document = json.loads(result.stdout)
    try:
        jsonschema.Draft202012Validator(schema).validate(document)
    except jsonschema.ValidationError as error:
        failures.append(f"{name}: json does not validate: {error.message} at {list(error.absolute_path)}")
    nodes = json_nodes(document)
    for weight, potential, u in nodes:
        check(u["low"] <= potential <= u["high"], f"{name}: potential {potential} outside [{u['low']}, {u['high']}]")
        check(u["weight_low"] <= weight * (1 + 1e-12) and weight <= u["weight_high"] * (1 + 1e-12),
              f"{name}: weight {weight} outside [{u['weight_low']}, {u['weight_high']}]")
    result = run(args + ["--format", "csv"])
    check(result.returncode == 0, f"{name}: csv exit {result.returncode}: {result.stderr}")
    rows = csv_sections(result.stdout)[0]
    check(rows[0] == UNCERTAINTY_HEADER and all(len(row) == len(UNCERTAINTY_HEADER) for row in rows),
          f"{name}: csv header {rows[:1]} or rows of unequal length")
    records = [dict(zip(UNCERTAINTY_HEADER, row)) for row in rows[1:]]
    fields = ["se", "low", "high", "weight_low", "weight_high"]
    csv_figures = sorted(tuple(float(r[f]) for f in fields) for r in records if r["se"])
    json_figures = sorted(tuple(u[f] for f in fields) for _, _, u in nodes)
    check(csv_figures == json_figures, f"{name}: csv and json figures differ")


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
               for args in EXAMPLES + [DEEP] if args != ["-f", "examples/mutual.txt"]]
    groups += [(" ".join(args) + " --uncertainty", lambda args=args: check_uncertainty(args, schema))
               for args in EXAMPLES + [DEEP]]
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
