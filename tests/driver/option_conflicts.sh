#!/bin/bash
# Options a mode would ignore are refused before anything is read or written: exit 1, nothing
# on standard output, one error line on standard error naming both options, and no file made.
# Usage: option_conflicts.sh KORVAN SOURCE_DIR
set -u
korvan=$1
examples=$2/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/league.csv" "$work/"
cd "$work" || exit 1

# The words after the program name | the first option | the second | what would be ignored.
cases=(
  "--pairs league.csv -r 1.1|--pairs|-r|a table of comparisons is solved whole, with no restriction"
  "--pairs league.csv -d|--pairs|-d|a table of comparisons is not a dual hierarchy"
  "--pairs league.csv --abc|--pairs|--abc|a table of comparisons is solved top-down, not by criteria"
  "--pairs league.csv --print|--pairs|--print|a table of comparisons is solved, not printed (--to-hierarchy writes its hierarchy file)"
  "--pairs league.csv -m|--pairs|-m|a table of comparisons is not a group folder"
  "--pairs league.csv --to-hierarchy out.txt -o out2.txt|--to-hierarchy|-o|--to-hierarchy names the one file written"
  "--pairs league.csv --to-hierarchy out.txt --diagnose|--to-hierarchy|--diagnose|--to-hierarchy writes the hierarchy file and solves nothing"
  "--pairs league.csv --to-hierarchy out.txt --sensitivity|--to-hierarchy|--sensitivity|--to-hierarchy writes the hierarchy file and solves nothing"
  "--check --pairs league.csv --to-hierarchy out.txt|--check|--to-hierarchy|--check reports the problems and writes nothing"
)
status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r words first second why <<<"$entry"
  # shellcheck disable=SC2086
  "$korvan" $words >stdout 2>stderr </dev/null
  got=$?
  expected="korvan: error: '$first' cannot be used with '$second': $why."
  problems=()
  [ "$got" = 1 ] || problems+=("exit status $got, expected 1")
  [ -s stdout ] && problems+=("standard output not empty: $(head -c 200 stdout)")
  [ "$(cat stderr)" = "$expected" ] || problems+=("standard error: '$(cat stderr)', expected '$expected'")
  for made in out.txt out2.txt league.csvgroup.info; do
    [ -e "$made" ] && problems+=("$made was made") && rm -f "$made"
  done
  if [ ${#problems[@]} -gt 0 ]; then
    echo "korvan $words:"
    printf '  %s\n' "${problems[@]}"
    status=1
  fi
done
exit $status
