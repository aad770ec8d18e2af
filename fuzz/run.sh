#!/usr/bin/env bash
# Runs every fuzz target for a bounded time from the seed corpus kept in fuzz/seeds.
#   fuzz/run.sh BUILD_DIR [SECONDS_PER_TARGET]
# New inputs go to BUILD_DIR/corpus/TARGET; a crash, leak or timeout is written there
# as crash-*, leak-* or timeout-* and fails the run.
set -u
build=$(cd "$1" && pwd)
seconds=${2:-300}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in hierarchy group pairs cli structure; do
  mkdir -p "$root/fuzz/seeds/$target"
  corpus=$build/corpus/$target
  mkdir -p "$corpus"
  echo "== fuzz_$target for ${seconds}s"
  (cd "$corpus" && "$build/fuzz/fuzz_$target" "$corpus" "$root/fuzz/seeds/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -close_fd_mask=3 -print_final_stats=1 2>&1 | tail -n 12) || status=1
  if ls "$corpus"/crash-* "$corpus"/leak-* "$corpus"/timeout-* "$corpus"/oom-* >/dev/null 2>&1; then
    echo "fuzz_$target found a fault: see $corpus"
    status=1
  fi
done
exit $status
