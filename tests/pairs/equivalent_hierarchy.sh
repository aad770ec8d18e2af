#!/usr/bin/env bash
# A table of comparisons run with --pairs and its hierarchy file (--to-hierarchy) run with -f
# give the same weights, potentials and indices, node for node, and the same --diagnose numbers
# (residuals, leave-one-out values, revised indices, judgements as written): on
# examples/league.csv and on generated tables (with and without criteria, criterion weights, repeated pairs, the weight
# column, names that a hierarchy file cannot hold, each aggregation method). A row of whole weight k is written as k
# arcs, and with -a sum any weight as weight times intensity: the weights and potentials agree; the diagnostics are
# compared on tables whose rows all weigh 1 (a weighted row is one judgement of the table, k arcs of the file).
#   tests/pairs/equivalent_hierarchy.sh KORVAN SOURCE_DIR
set -eu
korvan=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The generated tables: ITEMS items, ROWS rows, seeded; with CRITERIA > 0 a criterion column.
generate() {  # generate OUT ITEMS ROWS CRITERIA SEED WEIGHTS (the weight cells to choose from, comma-separated)
  python3 - "$@" <<'PY'
import csv, random, sys
out, items, rows, criteria, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
weights = sys.argv[6].split(",")
rng = random.Random(seed)
names = ["team %d" % i if i % 3 else 'équipe "%d", nord' % i for i in range(items)]
score = [rng.uniform(0, 4) for _ in names]
with open(out, "w", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(["first", "second", "intensity", "weight"] + (["criterion"] if criteria else []))
    for r in range(rows):
        a, b = rng.sample(range(items), 2)
        if r < items - 1:  # a spanning chain first, so that most of the table is connected
            a, b = r, r + 1
        x = round(score[a] - score[b] + rng.gauss(0, 0.5), 3)
        weight = rng.choice(weights)
        row = [names[a], names[b], x, weight]
        if criteria:
            row.append("c %d" % rng.randrange(criteria))
        w.writerow(row)
        if rng.random() < 0.1:  # the same pair again, either way round
            w.writerow([names[b], names[a], -x, ""] + ([row[4]] if criteria else []))
PY
}

# The solved nodes of a run's CSV output: level, node level and place, weight, potential, component, index.
nodes() {
  python3 -c '
import csv, sys
for r in csv.DictReader(sys.stdin):
    print(r["level"], r["node_level"], r["place"], r["weight"], r["potential"], r["component"], r["inc"], r["compared"])
'
}

# The numbers of a run's --diagnose CSV table: per row its flow, component, kind and rank,
# value, fitted, residual, implied, index, and the values of the judgements behind it (the
# labels differ: the table names items, the file positions).
diagnostics() {
  python3 -c '
import csv, io, sys
for r in csv.DictReader(io.StringIO(sys.stdin.read(), newline="")):
    ratio = lambda x: 1 / float(x[2:]) if x.startswith("1/") else float(x)  # a ratio below 1 is written 1/x
    written = [repr(ratio(j.rsplit(":", 1)[1]) + 0.0) for j in r["judgements"].split("; ")] if r["judgements"] else []
    print(r["level"], r["component"], r["kind"], r["rank"], r["value"], r["fitted"], r["residual"], r["implied"],
          r["inc"], " ".join(written))
'
}

# Whether two files of numbers agree: byte for byte, or with CLOSE set to within 1e-9
# (relative) field by field, for a table of ratios, whose file's ratios read back to their
# logarithms within a rounding step.
same() {  # same A B
  if [ -z "${CLOSE:-}" ]; then cmp -s "$1" "$2"; return; fi
  python3 - "$1" "$2" <<'PY'
import math, sys
a, b = (open(p).read().split("\n") for p in sys.argv[1:3])
def agree(x, y):
    try:
        return math.isclose(float(x), float(y), rel_tol=1e-9, abs_tol=1e-9)
    except ValueError:
        return x == y
sys.exit(0 if len(a) == len(b) and all(len(l.split()) == len(m.split()) and all(agree(x, y) for x, y in zip(l.split(), m.split())) for l, m in zip(a, b)) else 1)
PY
}

fail=0
# The weights and potentials of --pairs and of its hierarchy file, as `same` compares them (with
# CLOSE for a weighted table too: a weighted row and its repeated arcs are solved by different
# operations, equal up to rounding).
check_nodes() {  # check_nodes NAME TABLE [OPTIONS...]
  local name=$1 table=$2
  shift 2
  "$korvan" --pairs "$table" --to-hierarchy "$work/$name.txt" "$@"
  "$korvan" --pairs "$table" --format csv "$@" | nodes > "$work/$name.pairs"
  "$korvan" -f "$work/$name.txt" --format csv | nodes > "$work/$name.file"
  if [ ! -s "$work/$name.pairs" ] || ! same "$work/$name.pairs" "$work/$name.file"; then
    echo "$name: --pairs and its hierarchy file differ"
    diff "$work/$name.pairs" "$work/$name.file" | head -n 20
    fail=1
  fi
}

check() {  # check NAME TABLE [OPTIONS...]
  local name=$1 table=$2
  shift 2
  check_nodes "$name" "$table" "$@"
  "$korvan" --pairs "$table" --format csv --table diagnostics --diagnose=8 "$@" | diagnostics > "$work/$name.pairs"
  "$korvan" -f "$work/$name.txt" --format csv --table diagnostics --diagnose=8 | diagnostics > "$work/$name.file"
  if [ ! -s "$work/$name.pairs" ] || ! same "$work/$name.pairs" "$work/$name.file"; then
    echo "$name: the diagnostics of --pairs and of its hierarchy file differ"
    diff "$work/$name.pairs" "$work/$name.file" | head -n 20
    fail=1
  fi
}

generate "$work/flat.csv" 300 3000 0 1 ",1"
generate "$work/criteria.csv" 200 2500 3 2 ",1"
generate "$work/flat-whole.csv" 300 3000 0 3 ",1,2,3,0"
generate "$work/flat-fractional.csv" 300 3000 0 4 ",1,2,0.5"
generate "$work/criteria-whole.csv" 200 2500 3 5 ",1,2,0"
# The same tables with each intensity x written as the ratio 2^x, read with --scale ratio.
for table in flat criteria; do
  python3 - "$work/$table.csv" "$work/$table-ratio.csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="")))
with open(sys.argv[2], "w", newline="") as f:
    w = csv.writer(f, lineterminator="\r\n")
    w.writerow(rows[0])
    for row in rows[1:]:
        row[2] = "%.17g" % (2.0 ** float(row[2]))
        w.writerow(row)
PY
done
check league "$source_dir/examples/league.csv"
check flat "$work/flat.csv"
check flat-sum "$work/flat.csv" -a sum
check flat-average "$work/flat.csv" -a average
check criteria "$work/criteria.csv"
check criteria-weighted "$work/criteria.csv" --criteria-weights "c 0:3, c 1:1,c 2:0.25"
CLOSE=1 check_nodes flat-whole "$work/flat-whole.csv"
CLOSE=1 check_nodes flat-whole-average "$work/flat-whole.csv" -a average
check_nodes flat-fractional-sum "$work/flat-fractional.csv" -a sum
CLOSE=1 check_nodes criteria-whole "$work/criteria-whole.csv" --criteria-weights "c 0:3, c 1:1,c 2:0.25"
CLOSE=1 check flat-ratio "$work/flat-ratio.csv" --scale ratio
CLOSE=1 check criteria-ratio "$work/criteria-ratio.csv" --scale ratio --criteria-weights "c 0:3, c 1:1,c 2:0.25"
exit $fail
