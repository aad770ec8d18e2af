#!/bin/bash
# What -o writes to: a symbolic link is followed and its target replaced (its permission bits
# kept); a device or a FIFO is written as it is, and a write error reported; nothing but a
# regular file is replaced; an interrupted run leaves no temporary file.
# Usage: output_targets.sh KORVAN SOURCE_DIR. The device cases make device nodes of their own
# (mknod, as root); without root they use /dev/full itself and skip the copy of /dev/null.
set -u
korvan=$1
car=$2/examples/car.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
status=0
fail() { echo "$1"; status=1; }
"$korvan" -f "$car" > expected.txt || fail "korvan -f car.txt failed"
# The report less its "call:" line, which names the -o file.
same() { cmp -s <(grep -v '^  call:' "$1") <(grep -v '^  call:' expected.txt); }
noTemporary() { ls -A | grep -q '^\.korvan-' && fail "$1: a temporary file is left: $(ls -A | grep '^\.korvan-')"; }

# A device copied from /dev/null: written, and still a character device.
if mknod null c 1 3 2>/dev/null; then
  "$korvan" -f "$car" -o null > stdout 2> stderr
  got=$?
  [ "$got" = 0 ] && [ ! -s stdout ] && [ ! -s stderr ] || fail "-o null: exit $got, $(cat stdout stderr)"
  [ -c null ] || fail "-o null: the device was replaced by $(stat -c %F null)"
else
  echo "not root: the copy of /dev/null is skipped"
fi

# A device that is always full: exit 1, the reason on standard error, the device kept.
full=/dev/full
mknod full c 1 7 2>/dev/null && full=full
"$korvan" -f "$car" -o "$full" > stdout 2> stderr
got=$?
[ "$got" = 1 ] || fail "-o $full: exit $got, expected 1"
[ "$(cat stderr)" = "korvan: error: cannot write '$full': No space left on device" ] ||
  fail "-o $full: standard error '$(cat stderr)'"
[ -s stdout ] && fail "-o $full: standard output '$(cat stdout)'"
[ -c "$full" ] || fail "-o $full: the device was replaced by $(stat -c %F "$full")"
noTemporary "-o $full"

# A link to a file: still a link, its target holds the output with its permission bits.
echo before > target.txt
chmod 640 target.txt
ln -s target.txt link
"$korvan" -f "$car" -o link || fail "-o link: exit $?"
[ -L link ] || fail "-o link: the link was replaced by $(stat -c %F link)"
same target.txt || fail "-o link: the link's target does not hold the output"
[ "$(stat -c %a target.txt)" = 640 ] || fail "-o link: the target's mode became $(stat -c %a target.txt)"
# A link to nothing yet: the file it names is made, the link stays.
ln -s made.txt dangling
"$korvan" -f "$car" -o dangling || fail "-o dangling: exit $?"
[ -L dangling ] && same made.txt || fail "-o dangling: the link's target was not made"

# A FIFO: its reader gets the output, and it stays a FIFO.
mkfifo fifo
timeout 20 cat fifo > read.txt &
reader=$!
timeout 20 "$korvan" -f "$car" -o fifo || fail "-o fifo: exit $?"
wait "$reader"
[ -p fifo ] || fail "-o fifo: the FIFO was replaced by $(stat -c %F fifo)"
same read.txt || fail "-o fifo: the reader did not get the output"

# Neither a regular file, a device nor a FIFO: refused, left as it was.
mkdir folder
"$korvan" -f "$car" -o folder 2> stderr && fail "-o folder: exit 0"
[ -d folder ] || fail "-o folder: the folder was replaced"
if python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("socket")' 2>/dev/null; then
  "$korvan" -f "$car" -o socket 2> stderr && fail "-o socket: exit 0"
  [ -S socket ] || fail "-o socket: the socket was replaced by $(stat -c %F socket)"
fi
noTemporary "refused targets"

# An interrupted run: a table of comparisons read from a FIFO whose writer stays open,
# SIGTERM once the temporary file exists. The run ends by the signal, leaving neither the
# temporary file nor the output.
mkfifo slow
"$korvan" --pairs /dev/stdin -o interrupted.txt < slow &
run=$!
exec 3> slow
for _ in $(seq 200); do ls -A | grep -q '^\.korvan-' && break; sleep 0.05; done
ls -A | grep -q '^\.korvan-' || fail "interrupted run: no temporary file was made"
kill -TERM "$run"
wait "$run"
got=$?
exec 3>&-
[ "$got" = 143 ] || fail "interrupted run: exit $got, expected 143 (ended by SIGTERM)"
[ -e interrupted.txt ] && fail "interrupted run: the output was written"
noTemporary "interrupted run"
exit $status
