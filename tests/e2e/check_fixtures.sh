#!/usr/bin/env bash
# --check against the bad-input fixtures of the end-to-end suite: wherever the normal run
# fails, --check (same arguments) exits 1 and reports an error at the line listed in
# check_lines.txt, whose first words are those of the normal run's message.
#   check_fixtures.sh ABSOLUTE_PATH_TO_korvan CASES_DIR LINES_FILE
set -u
bin=$1
cases=$2
lines=$3
fail=0
flat() { tr '\n\r\t' '   ' | tr -s ' '; }
for dir in "$cases"/err-* "$cases"/read-* "$cases"/group-err-*; do
  name=$(basename "$dir")
  [ -f "$dir/prepare.sh" ] && continue
  args=()
  [ -f "$dir/args" ] && mapfile -t args < "$dir/args"
  normal=$(cd "$dir" && "$bin" "${args[@]}" 2>&1 </dev/null | flat)
  status=$(cd "$dir" && "$bin" "${args[@]}" >/dev/null 2>&1 </dev/null; echo $?)
  [ "$status" = 0 ] && continue
  check=$(cd "$dir" && "$bin" "${args[@]}" --check 2>&1 </dev/null)
  cstatus=$?
  expected=$(awk -v n="$name" '$1 == n { print $2 }' "$lines")
  if [ "$expected" = solve ]; then continue; fi  # fails only while solving
  first=$(printf '%s\n' "$check" | grep -m1 ': error: ')
  where=$(printf '%s' "$first" | cut -d: -f1,2)
  words=$(printf '%s' "${first#*: error: }" | cut -d" " -f1-2 | sed 's/[:.!]$//')
  if [ "$cstatus" != 1 ] || [ -z "$first" ]; then
    echo "$name: --check exit $cstatus without an error:"; printf '%s\n' "$check"; fail=1
  elif [ "$where" != "$expected" ]; then
    echo "$name: error at $where, expected $expected"; fail=1
  elif [[ "$normal" != *"$words"* ]]; then
    echo "$name: '$words' is not in the normal run's output: $normal"; fail=1
  fi
done
exit $fail
