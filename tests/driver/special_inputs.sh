#!/bin/bash
# Special files given to every reader: a named path is read only when it is a regular file
# (after symbolic links), so a FIFO fails at once and a device or a huge sparse file never
# grows the run; a NUL byte in a text input ends the run at its line, found in the first
# chunk read. Standard input ("-", "/dev/stdin") of --pairs is read as a stream.
# Usage: special_inputs.sh KORVAN SOURCE_DIR. Each run is guarded by a timeout, so a hang
# fails the case instead of blocking, and its peak memory is measured.
set -u
korvan=$1
examples=$2/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "FAIL: $1"; status=1; }

mkfifo fifo.txt fifo.csv
ln -s /dev/zero zero.txt
truncate -s 1T tera.txt tera.csv
# Smaller than memory, so only the reading in chunks keeps it from being read whole.
truncate -s 2G nul.txt nul.csv
# Groups whose member file, or whose group.info, is a FIFO or the device.
for kind in fifo zero; do
  cp -r "$examples/team" "member-$kind"
  cp -r "$examples/team" "info-$kind"
  rm "info-$kind/group.info"
done
mkfifo member-fifo/zz.txt info-fifo/group.info
ln -s /dev/zero member-zero/zz.txt
ln -s /dev/zero info-zero/group.info

# expect WHAT ARGS...: the run ends within 10 s with exit status 1, under 100 MB at its
# peak, and prints WHAT (on either stream).
expect() {
  local what=$1
  shift
  /usr/bin/time -f %M -o peak timeout 10 "$korvan" "$@" < /dev/null > out 2>&1
  local got=$?
  local case="korvan $*"
  if [ "$got" = 124 ]; then fail "$case: still running after 10 s"; return; fi
  [ "$got" = 1 ] || fail "$case: exit $got, expected 1"
  grep -qF -- "$what" out || fail "$case: '$what' not printed: $(head -c 400 out)"
  local kb
  kb=$(tail -n 1 peak)
  [ "${kb:-0}" -lt 100000 ] 2>/dev/null || fail "$case: peak memory ${kb} kB"
}

fifo="is a FIFO, not a regular file"
device="is a device, not a regular file"
memory="more than the memory of this machine"
for check in "" --check; do
  expect "$fifo" -f fifo.txt $check
  expect "$device" -f zero.txt $check
  expect "$device" -f /dev/zero $check
  expect "$memory" -f tera.txt $check
  expect "Line 1 holds a NUL byte" -f nul.txt $check
  expect "$fifo" -m -f member-fifo/ $check
  expect "$device" -m -f member-zero/ $check
  expect "$fifo" -m -f info-fifo/ $check
  expect "$device" -m -f info-zero/ $check
done
expect "$fifo" --pairs fifo.csv
expect "$device" --pairs /dev/zero
expect "$memory" --pairs tera.csv
expect "nul.csv:1:1: error: a NUL byte" --pairs nul.csv

# A NUL byte after the first line: the error names its line.
{ printf 'name: {N};\nbase: {2};\n'; printf 'levels: {G\0oal, Alt};\n'; } > late-nul.txt
expect "Line 3 holds a NUL byte" -f late-nul.txt
expect "Line 3 holds a NUL byte" -f late-nul.txt --check
{ printf 'first,second,intensity\nA,B,2\n'; printf 'B,C\0,3\n'; } > late-nul.csv
expect "late-nul.csv:3:2: error: a NUL byte" --pairs late-nul.csv

# Standard input is a stream, read as the named table would be (apart from the name).
"$korvan" --pairs "$examples/league.csv" > named 2>&1 || fail "--pairs league.csv failed"
for stdin in - /dev/stdin; do
  timeout 10 "$korvan" --pairs "$stdin" < "$examples/league.csv" > piped 2>&1
  got=$?
  [ "$got" = 0 ] || fail "--pairs $stdin: exit $got: $(head -c 400 piped)"
  diff <(grep -v 'HIERARCHY\|call:' named) <(grep -v 'HIERARCHY\|call:' piped) > /dev/null ||
    fail "--pairs $stdin reads other than the named table"
done

# A hierarchy file on standard input (-f -) is read once and held: the run, --print, --check
# and the error line's searches (a missing separator, an item's line) read the held text and
# answer as for the named file, under the name "-".
for args in "" "--print" "--format json" "--check"; do
  # shellcheck disable=SC2086
  "$korvan" -f "$examples/car.txt" $args 2>&1 | sed "s#$examples/car.txt#-#g" > named
  # shellcheck disable=SC2086
  timeout 10 "$korvan" -f - $args < "$examples/car.txt" > piped 2>&1 || fail "-f - $args: exit $?: $(head -c 400 piped)"
  diff named piped > /dev/null || fail "-f - $args reads other than the named file: $(diff named piped | head -5)"
done
sed 's/aggregation: {sum};/aggregation: {sum}/; s/(3.2,3.3):3/(3.2,3.9):3/; s/weight: {1.1:1}/weight: {1.1:x}/' \
  "$examples/car.txt" > broken.txt
for args in "" "--check"; do
  # shellcheck disable=SC2086
  "$korvan" -f broken.txt $args > named 2>&1
  named_status=$?
  # shellcheck disable=SC2086
  timeout 10 "$korvan" -f - $args < broken.txt 2>&1 | sed 's#^korvan: -:#korvan: broken.txt:#; s#^-:#broken.txt:#' > piped
  [ "$named_status" = 1 ] || fail "-f broken.txt $args: exit $named_status"
  diff named piped > /dev/null || fail "-f - $args on a broken file: $(diff named piped | head -5)"
done
[ "$(tail -n 1 named)" = "3 errors, 0 warnings" ] && grep -q "^broken.txt:11:1: error: missing ';'" named ||
  fail "--check of broken.txt: $(cat named)"
{ printf 'name: {N};\nbase: {2};\n'; printf 'levels: {\0};\n'; } | "$korvan" -f - > piped 2>&1
grep -q "^korvan: -:3: error: the line holds a NUL byte" piped || fail "-f - with a NUL byte: $(cat piped)"
# A semicolon table on standard input: its delimiter found as in a named one, and --check
# reads the stream too, naming it "-".
"$korvan" --pairs "$examples/league.csv" > named 2>&1 || fail "--pairs league.csv failed"
tr ',' ';' < "$examples/league.csv" | sed 's/"Kestrel; United"/"Kestrel, United"/' > league-semicolons.csv
timeout 10 "$korvan" --pairs - < league-semicolons.csv > piped 2>&1 || fail "--pairs - (semicolons) failed: $(head -c 400 piped)"
diff <(grep -v 'HIERARCHY\|call:' named) <(grep -v 'HIERARCHY\|call:' piped) > /dev/null ||
  fail "--pairs - reads a semicolon table other than the named comma table"
printf 'first;second;intensity\nA;B;2,5\nB;C;x\n' | timeout 10 "$korvan" --check --pairs - > checked 2>&1
got=$?
[ "$got" = 1 ] && grep -q '^-:2:3: error: intensity "2,5"' checked && grep -q '^-:3:3: error' checked &&
  grep -q '^2 errors, 0 warnings$' checked || fail "--check --pairs - (exit $got): $(head -c 400 checked)"
exit $status
