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
  # The artifacts go to the corpus folder by its full path: the driver targets run korvan
  # inside a scratch folder of their own, where a relative prefix would put them.
  (cd "$corpus" && "$build/fuzz/fuzz_$target" "$corpus" "$root/fuzz/seeds/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$corpus/" -close_fd_mask=3 -print_final_stats=1 > "$corpus/log" 2>&1)
  [ $? -eq 0 ] || status=1
  tail -n 12 "$corpus/log"
  if ls "$corpus"/crash-* "$corpus"/leak-* "$corpus"/timeout-* "$corpus"/oom-* >/dev/null 2>&1; then
    echo "fuzz_$target found a fault: see $corpus"
    status=1
  fi
done
exit $status
