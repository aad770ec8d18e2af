#!/bin/bash
# Nothing after an error: in every format a failed run (a file that cannot be read, a model
# that is none of the three, an option conflict, a bad option value) exits 1 with its message
# on standard error; a document format (table, csv, json, html) leaves standard output empty,
# and -o leaves its file as it was. A failed write of the output (a full disk, a closed
# standard output) is an error too; a reader that stops early ends the run quietly.
# Usage: nothing_after_error.sh KORVAN SOURCE_DIR
set -u
korvan=$1
car=$2/examples/car.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "$1"; status=1; }
sed 's/htype: {top-down}/htype: {sideways}/' "$car" > none.txt
grep -q 'sideways' none.txt || fail "none.txt: the fixture's htype was not replaced"

# The words after the program name | what standard error must contain.
failures=(
  "-f missing.txt|korvan: missing.txt: error: cannot open the file"
  "-f none.txt|the model (htype) 'sideways' is none of top-down, dual, abc"
  "-f $car --abc -d|korvan: error: '--abc' cannot be used with '-d': a run solves one model."
  "-f $car -r 1.1 -m|korvan: error: '-r' cannot be used with '-m'"
  "-f $car --diagnose=-1|korvan: error: --diagnose: K should be 0 or more"
  "-f $car extra|unexpected argument 'extra'"
)
for format in text table csv json html; do
  for entry in "${failures[@]}"; do
    IFS='|' read -r words expected <<<"$entry"
    # shellcheck disable=SC2086
    "$korvan" $words --format "$format" > stdout 2> stderr
    got=$?
    what="korvan $words --format $format"
    [ "$got" = 1 ] || fail "$what: exit $got, expected 1"
    if [ "$format" = text ]; then
      # The text report keeps its messages on standard output (an extra argument's alone
      # there); never the error line.
      cat stdout stderr | grep -qF -- "$expected" || fail "$what: the output lacks '$expected'"
      grep -q '^korvan: ' stdout && fail "$what: an error line on standard output"
    else
      grep -qF -- "$expected" stderr || fail "$what: standard error lacks '$expected': $(cat stderr)"
      [ -s stdout ] && fail "$what: standard output not empty: $(head -c 200 stdout)"
    fi
    # With -o the file stays as it was.
    echo before > kept.txt
    # shellcheck disable=SC2086
    "$korvan" $words --format "$format" -o kept.txt > stdout 2> /dev/null
    [ "$(cat kept.txt)" = before ] || fail "$what -o kept.txt: the file was changed"
    ls -A | grep -q '^\.korvan-' && fail "$what -o kept.txt: a temporary file is left"
  done
  # A full disk behind standard output: exit 1 and the reason.
  "$korvan" -f "$car" --format "$format" > /dev/full 2> stderr
  got=$?
  [ "$got" = 1 ] || fail "--format $format > /dev/full: exit $got, expected 1"
  [ "$(cat stderr)" = "korvan: error: cannot write standard output: No space left on device" ] ||
    fail "--format $format > /dev/full: standard error '$(cat stderr)'"
done
# Help, version and --print go through the same check.
for words in "-h" "-v" "-f $car --print" "-f $car --check --format json"; do
  # shellcheck disable=SC2086
  "$korvan" $words > /dev/full 2> stderr
  got=$?
  [ "$got" = 1 ] && grep -q 'No space left on device' stderr || fail "korvan $words > /dev/full: exit $got, $(cat stderr)"
done
# Standard output closed: exit 1 and the reason.
"$korvan" -f "$car" >&- 2> stderr
got=$?
[ "$got" = 1 ] && grep -q "cannot write standard output: Bad file descriptor" stderr ||
  fail "korvan -f car.txt >&-: exit $got, $(cat stderr)"

# A reader that stops after the first line (an output larger than the buffers between them):
# with SIGPIPE ignored the write fails with EPIPE, a normal end; by default SIGPIPE ends it,
# quietly.
{
  echo "name: {Wide}; base: {2}; levels: {Goal, Alternatives};"
  printf 'structure: {Goal:{G}, Alternatives:{'
  for k in $(seq 1 6000); do printf 'A%d,' "$k"; done
  echo 'A6001}};'
  printf 'children: {1.1:{'
  for k in $(seq 1 6000); do printf '2.%d,' "$k"; done
  echo '2.6001}};'
  printf 'weight: {1.1:1}; preferences: {1.1:{'
  for k in $(seq 1 6000); do printf '(2.%d,2.%d):1,' "$k" $((k + 1)); done
  echo '(2.1,2.6001):1}}; aggregation: {sum}; htype: {top-down};'
} > wide.txt
for format in text json; do
  (trap '' PIPE; "$korvan" -f wide.txt --format "$format" 2> stderr; echo $? > got) | head -c 100 > /dev/null
  [ "$(cat got)" = 0 ] && [ ! -s stderr ] ||
    fail "--format $format | head, SIGPIPE ignored: exit $(cat got), $(cat stderr)"
  ("$korvan" -f wide.txt --format "$format" 2> stderr; echo $? > got) | head -c 100 > /dev/null
  [ "$(cat got)" = 141 ] && [ ! -s stderr ] ||
    fail "--format $format | head: exit $(cat got), expected 141 (SIGPIPE), $(cat stderr)"
done
exit $status
