#!/usr/bin/env bash
# --check against the bad-input fixtures of the end-to-end suite: wherever the normal run
# fails, --check (same arguments) exits 1, reports as its first error one at the line listed
# in check_lines.txt, whose first words are those of the normal run's message, and reports an
# error at the line of the run's error line ("korvan: FILE:LINE: error: ..."). A fixture
# listed as "solve" fails only while solving: --check solves it and reports an error.
# For a table of comparisons (pairs-err-*) --check words the error as the run does: the run's
# error line without "korvan: " (and, for an error with no line, without the table's name)
# is in it (a table written by --to-hierarchy, and one listed as "solve", aside).
#   check_fixtures.sh ABSOLUTE_PATH_TO_korvan CASES_DIR LINES_FILE
set -u
bin=$1
cases=$2
lines=$3
fail=0
flat() { tr '\n\r\t' '   ' | tr -s ' '; }
for dir in "$cases"/*; do
  name=$(basename "$dir")
  [ -f "$dir/prepare.sh" ] && continue
  [ "$(cat "$dir/status" 2>/dev/null)" = 1 ] || continue
  args=()
  [ -f "$dir/args" ] && mapfile -t args < "$dir/args"
  # Fixtures of a hierarchy file or a group folder, not of the options alone.
  case " ${args[*]} " in *" --check "*|*" --pairs "*|*" --to-hierarchy "*) continue ;; esac
  case " ${args[*]} " in *" -f "*) ;; *) continue ;; esac
  normal=$(cd "$dir" && "$bin" "${args[@]}" 2>&1 </dev/null | flat)
  status=$(cd "$dir" && "$bin" "${args[@]}" >/dev/null 2>&1 </dev/null; echo $?)
  [ "$status" = 0 ] && continue
  # A refusal of the options alone names no file ("korvan: error: ..."): not the input's.
  [[ "$normal" =~ korvan:\ [^\ ]+:\ error: || "$normal" =~ korvan:\ [^\ ]+:[0-9]+ ]] || continue
  # --check in its text form, whatever form the run was asked for.
  checkArgs=()
  for ((k = 0; k < ${#args[@]}; k++)); do
    case ${args[k]} in --format|--table) k=$((k + 1)) ;; *) checkArgs+=("${args[k]}") ;; esac
  done
  check=$(cd "$dir" && "$bin" "${checkArgs[@]}" --check 2>&1 </dev/null)
  cstatus=$?
  expected=$(awk -v n="$name" '$1 == n { print $2 }' "$lines")
  first=$(printf '%s\n' "$check" | grep -m1 ': error: ')
  ran=$(printf '%s\n' "$normal" | grep -o 'korvan: [^ ]*:[0-9][0-9]*\(:[0-9]*\)\?: error: ' | head -n 1 |
        sed -E 's/^korvan: //; s/(:[0-9]+)(:[0-9]+)?: error: $/\1/')
  if [ -n "$ran" ] && ! printf '%s\n' "$check" | grep -q "^$ran:[0-9]*: error: "; then
    echo "$name: the run fails at $ran, --check reports no error there:"; printf '%s\n' "$check"; fail=1
  fi
  if [ "$expected" = solve ]; then
    if [ "$cstatus" != 1 ] || [ -z "$first" ]; then
      echo "$name: fails while solving, --check exit $cstatus without an error:"; printf '%s\n' "$check"; fail=1
    fi
    continue
  fi
  where=$(printf '%s' "$first" | cut -d: -f1,2)
  words=$(printf '%s' "${first#*: error: }" | cut -d" " -f1-2 | sed 's/[:.!]$//')
  if [ "$cstatus" != 1 ] || [ -z "$first" ]; then
    echo "$name: --check exit $cstatus without an error:"; printf '%s\n' "$check"; fail=1
  elif [ -z "$expected" ]; then
    continue  # no first line listed: the run's line above is the test
  elif [ "$where" != "$expected" ]; then
    echo "$name: error at $where, expected $expected"; fail=1
  elif [[ "$normal" != *"$words"* ]]; then
    echo "$name: '$words' is not in the normal run's output: $normal"; fail=1
  fi
done
for dir in "$cases"/pairs-err-*; do
  name=$(basename "$dir")
  args=()
  [ -f "$dir/args" ] && mapfile -t args < "$dir/args"
  # --check refuses --to-hierarchy (it writes nothing); a fixture listed as "solve" fails only
  # on the solved ratings (items that no games join), which --check does not solve.
  case " ${args[*]} " in *" --to-hierarchy "*) continue ;; esac
  [ "$(awk -v n="$name" '$1 == n { print $2 }' "$lines")" = solve ] && continue
  line=$(cd "$dir" && "$bin" "${args[@]}" 2>&1 >/dev/null </dev/null | grep -m1 ': error: ')
  check=$(cd "$dir" && "$bin" "${args[@]}" --check --format text 2>&1 </dev/null)
  cstatus=$?
  wanted=${line#korvan: }
  wanted=${wanted#error: }
  if [ -z "$line" ] || [ "$cstatus" != 1 ] || [[ "$check" != *"$wanted"* ]]; then
    echo "$name: --check (exit $cstatus) does not report the run's error '$line':"; printf '%s\n' "$check"; fail=1
  fi
done
exit $fail
