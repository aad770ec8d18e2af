#!/usr/bin/env python3
"""--check against the run on mutated copies of the shipped examples.

Each example hierarchy file (and each member file and group.info of the example groups) is
mutated one way at a time: a ';', a ',' or a '}' deleted, a position changed, a number
changed, a name changed. For every mutant both the run and --check run on it. They must
agree: where the run succeeds, --check reports no error (exit 0); where the run fails with
"korvan: FILE:LINE: error: ...", --check exits 1 and reports an error at FILE:LINE. One
difference is by design: a missing separator is always an error of --check (with what the
statement it swallowed holds), also where the run happens to read the file, as a name that
swallows the next statement in a single-level file or in a group's member file, which the run
then leaves out.

    check_mutations.py ABSOLUTE_PATH_TO_korvan EXAMPLES_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

POSITION = re.compile(r"(?<![\w.])(\d+)\.(\d+)(?![\w.])")
NUMBER = re.compile(r"(?<=[:{])\s*(-?\d+(?:\.\d+)?)(?=\s*[,}])")
NAME = re.compile(r"(?<=[{,:])\s*([A-Za-z][A-Za-z0-9_]*)(?=\s*[,}:])")


def edits(text):
    """(description, start, end, replacement) for every single mutation of the text."""
    comment = set()
    for line in re.finditer(r"#[^\n]*", text):
        comment.update(range(line.start(), line.end()))
    for sep in ";,}":
        for at in (i for i, c in enumerate(text) if c == sep and i not in comment):
            yield f"delete '{sep}' at offset {at}", at, at + 1, ""
    for m in POSITION.finditer(text):
        if m.start() in comment:
            continue
        for new in ("9.1", f"{m.group(1)}.9", "0.1", f"{m.group(1)}.0", f"{m.group(1)}.x", f"{m.group(1)}.01"):
            yield f"position {m.group(0)} -> {new} at {m.start()}", m.start(), m.end(), new
    for m in NUMBER.finditer(text):
        if m.start() in comment:
            continue
        for new in ("x", "-1", "0", "1e999", "1.5.2"):
            yield f"number {m.group(1)} -> {new} at {m.start(1)}", m.start(1), m.end(1), new
    for m in NAME.finditer(text):
        if m.start() in comment:
            continue
        yield f"name {m.group(1)} -> zz at {m.start(1)}", m.start(1), m.end(1), "zz"


def applied(text, *changes):
    """The text with the changes (start, end, replacement) made, none overlapping."""
    for start, end, new in sorted(changes, reverse=True):
        text = text[:start] + new + text[end:]
    return text


def mutants(text):
    """(description, mutated text) for every single mutation of the text."""
    for what, start, end, new in edits(text):
        yield what, applied(text, (start, end, new))


def bad_items(text):
    """Single mutations that make one position or number of a list unreadable."""
    return [(what, start, end, new) for what, start, end, new in edits(text)
            if (what.startswith("position") and new.endswith((".9", ".x"))) or
            (what.startswith("number") and new == "x")]

def run(binary, args, cwd):
    done = subprocess.run([binary] + args, cwd=cwd, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout, done.stderr


def located(stderr):
    """FILE:LINE of the run's error line, or FILE when it gives no line, or None."""
    for line in stderr.splitlines():
        m = re.match(r"korvan: (\S+?)(?::(\d+)(?::\d+)?)?: error: ", line)
        if m:
            return m.group(1), m.group(2)
    return None


def check_errors(stdout):
    return [(m.group(1), m.group(2)) for m in re.finditer(r"^(\S+?):(\d+):\d+: error: ", stdout, re.M)]


def compare(binary, args, cwd, what):
    status, _, stderr = run(binary, args, cwd)
    cstatus, cout, cerr = run(binary, args + ["--check"], cwd)
    errors = check_errors(cout)
    if status == 0:
        missing = re.search(r"^\S+: error: missing '[;,]'", cout, re.M)
        if (cstatus != 0 or errors) and not missing:
            return f"{what}: the run succeeds, --check says:\n{cout}{cerr}"
        return None
    if status != 1:
        return f"{what}: the run ends with status {status}:\n{stderr}"
    where = located(stderr)
    if cstatus != 1 or not errors:
        return f"{what}: the run fails ({stderr.strip()}), --check exits {cstatus}:\n{cout}{cerr}"
    if where is None or where[1] is None:
        return None  # the run names no line: any error of --check agrees
    if where not in errors:
        return f"{what}: the run fails at {where[0]}:{where[1]} ({stderr.strip().splitlines()[-1]}), --check:\n{cout}"
    return None


def one_round(binary, work, original, name):
    """Two bad items at once, on different lines: --check reports both where the runs on each
    alone fail (all such errors in one round)."""
    problems = []
    items = bad_items(original)
    lines = {}
    for what, start, end, new in items:
        with open(os.path.join(work, "h.txt"), "w", encoding="utf-8") as f:
            f.write(applied(original, (start, end, new)))
        _, _, stderr = run(binary, ["-f", "h.txt"], work)
        where = located(stderr)
        if where and where[1]:
            lines[(start, end, new)] = where
    chosen = sorted(lines.items())
    for (a, where_a), (b, where_b) in zip(chosen, chosen[len(chosen) // 2:]):
        if where_a[1] == where_b[1] or a[1] > b[0]:
            continue
        with open(os.path.join(work, "h.txt"), "w", encoding="utf-8") as f:
            f.write(applied(original, a, b))
        _, cout, _ = run(binary, ["-f", "h.txt", "--check"], work)
        errors = check_errors(cout)
        if where_a not in errors or where_b not in errors:
            problems.append(f"{name}: {a} and {b}: the runs fail at {where_a} and {where_b}, --check:\n{cout}")
    return problems, len(chosen) // 2


def main():
    binary, examples = sys.argv[1], sys.argv[2]
    failures = []
    count = 0
    with tempfile.TemporaryDirectory() as work:
        for name in sorted(os.listdir(examples)):
            source = os.path.join(examples, name)
            if name.endswith(".txt"):
                original = open(source, encoding="utf-8").read()
                for what, text in mutants(original):
                    with open(os.path.join(work, "h.txt"), "w", encoding="utf-8") as f:
                        f.write(text)
                    count += 1
                    problem = compare(binary, ["-f", "h.txt"], work, f"{name}: {what}")
                    if problem:
                        failures.append(problem)
                problems, pairs = one_round(binary, work, original, name)
                failures += problems
                count += pairs
            elif os.path.isfile(os.path.join(source, "group.info")):
                for member in sorted(os.listdir(source)):
                    original = open(os.path.join(source, member), encoding="utf-8").read()
                    for what, text in mutants(original):
                        folder = os.path.join(work, "g")
                        shutil.rmtree(folder, ignore_errors=True)
                        shutil.copytree(source, folder)
                        with open(os.path.join(folder, member), "w", encoding="utf-8") as f:
                            f.write(text)
                        count += 1
                        problem = compare(binary, ["-m", "-f", "g/"], work, f"{name}/{member}: {what}")
                        if problem:
                            failures.append(problem)
    for problem in failures:
        print(problem)
    print(f"{len(failures)} of {count} mutants disagree")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
