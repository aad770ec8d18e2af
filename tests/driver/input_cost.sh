#!/bin/bash
# Cost proportional to the input for every option: each option's run on a large input stays
# within 3x the peak memory of the plain run on the same input (both measured here, in the
# same build). Memory only: speed is measured by `make bench`, never by a test.
# Usage: input_cost.sh KORVAN
set -u
korvan=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "FAIL: $1"; status=1; }

# peak ARGS...: the run's peak memory in kB (its exit status is not checked: the inputs fail).
peak() {
  /usr/bin/time -f %M -o peak.kb "$korvan" "$@" < /dev/null > /dev/null 2>&1
  tail -n 1 peak.kb
}

# within3x "OPTIONS" PLAIN-ARGS...: the run with OPTIONS added peaks within 3x the plain run.
within3x() {
  local options=$1 plain option
  shift
  plain=$(peak "$@")
  option=$(peak "$@" $options)
  [ "$option" -le $((3 * plain)) ] 2>/dev/null ||
    fail "korvan $* $options: peak ${option} kB, the plain run ${plain} kB"
}

# --check held every line of the file as a string of its own (84 bytes per byte of newlines).
head -c 5000000 /dev/zero | tr '\0' '\n' > newlines.txt
within3x --check -f newlines.txt

# A criterion column in a table of comparisons costs what its hierarchy file costs (not
# criteria x items): 8,000 criteria, criterion k comparing items k and k + 1.
awk 'BEGIN { print "criterion,first,second,intensity"
             for (k = 1; k <= 8000; k++) printf "c%d,a%d,a%d,%d\n", k, k, k % 8000 + 1, k % 3 + 1 }' > criteria.csv
"$korvan" --pairs criteria.csv --to-hierarchy criteria.txt > /dev/null 2>&1 || fail "--to-hierarchy failed"
file=$(peak -f criteria.txt)
table=$(peak --pairs criteria.csv)
[ "$table" -le $((3 * file)) ] 2>/dev/null || fail "--pairs criteria.csv: peak ${table} kB, its hierarchy file ${file} kB"

exit $status
