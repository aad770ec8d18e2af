#!/usr/bin/env bash
# Runs one end-to-end case of korvan and compares what a user would see.
#
# A case is a folder holding:
#   args        the command-line words after the program name, one per line (may be empty)
#   stdout      the exact expected standard output   (absent: must be empty)
#   stderr      the exact expected standard error    (absent: must be empty)
#   stdout.part a fragment the standard output must contain (instead of stdout)
#   stderr.part a fragment the standard error must contain  (instead of stderr)
#   status      the expected exit status              (absent: 0)
#   prepare.sh  optional: makes large fixtures; the case then runs in a scratch copy of
#               its folder in which this script was run first
# and any fixture files. korvan runs inside the case folder, with "korvan" as its
# invocation word, so the report's "call:" line does not depend on the build folder.
# KORVAN_WRAPPER, when set, is a command that runs korvan (valgrind, for example).
set -u
bin=$1
case_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -f "$case_dir/prepare.sh" ]; then
  cp -r "$case_dir" "$work/case"
  (cd "$work/case" && bash prepare.sh) || { echo "prepare.sh failed"; exit 1; }
  case_dir=$work/case
fi

args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
fi

mkdir "$work/bin"
ln -s "$bin" "$work/bin/korvan"
# shellcheck disable=SC2086
(cd "$case_dir" && PATH="$work/bin:$PATH" exec ${KORVAN_WRAPPER:-} korvan "${args[@]}") \
  >"$work/stdout" 2>"$work/stderr" </dev/null
status=$?

fail=0
expect_status=0
[ -f "$case_dir/status" ] && expect_status=$(tr -d '[:space:]' < "$case_dir/status")
if [ "$status" != "$expect_status" ]; then
  echo "exit status: expected $expect_status, got $status"
  fail=1
fi

for stream in stdout stderr; do
  if [ -f "$case_dir/$stream.part" ]; then
    # The whole fragment (all its lines, in order) must appear in the stream.
    part=$(cat "$case_dir/$stream.part"; echo .)
    actual=$(cat "$work/$stream"; echo .)
    if [[ "$actual" != *"${part%.}"* ]]; then
      echo "$stream does not contain the expected fragment:"
      cat "$case_dir/$stream.part"
      echo "--- actual $stream:"
      cat "$work/$stream"
      fail=1
    fi
  else
    expected=/dev/null
    [ -f "$case_dir/$stream" ] && expected="$case_dir/$stream"
    if ! cmp -s "$expected" "$work/$stream"; then
      echo "$stream differs (expected vs actual):"
      diff -u "$expected" "$work/$stream" | head -n 80
      fail=1
    fi
  fi
done
exit $fail
