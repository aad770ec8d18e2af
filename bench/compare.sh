#!/usr/bin/env bash
# Compares two korvan binaries on the bench's inputs: each case timed in interleaved rounds
# (one run of each binary per round, so that the machine's drift reaches both alike), the
# medians and their ratio, the peak memory of each, and whether the outputs are the same
# byte for byte (the `call:` line, which names the binary, left out). A case whose median
# moved by more than 10 % is marked. For a change that must not move the bench.
#   bench/compare.sh BUILD_DIR OLD_KORVAN [RUNS]
set -eu
cpus=${BENCH_CPUS:-0,1}
if [ "$cpus" != all ] && [ -z "${KORVAN_BENCH_PINNED:-}" ] && [ "$(nproc)" -gt 2 ]; then
  export KORVAN_BENCH_PINNED=$cpus
  exec taskset -c "$cpus" bash "$0" "$@"
fi
build=$(cd "$1" && pwd)
old=$(realpath "$2")
runs=${3:-7}
new=$build/korvan
gen=$build/korvan_generate
data=$build/bench-data
mkdir -p "$data"
cd "$(dirname "$0")/.."
source bench/inputs.sh

cases=(
  "small|-f examples/car.txt"
  "flat-medium|-f $data/flat-medium.txt"
  "flat-large|-f $data/flat-large.txt"
  "flat-xl|-f $data/flat-xl.txt"
  "path-xl|-f $data/path-xl.txt"
  "deep|-f $data/deep.txt"
  "ladder-40k|-f $data/ladder-40k.txt"
  "grid-500|-f $data/grid-500.txt"
  "star-100k|-f $data/star-100k.txt"
  "complete-2k|-f $data/complete-2k.txt"
  "crit-10k|-f $data/crit-10k.txt"
  "group|-m -f $data/group/"
  "group-iterate|-m -f $data/group-iterate/"
  "pairs-xl|--pairs $data/pairs-xl.csv"
  "deep-sens|-f $data/deep.txt --sensitivity 3.1"
  "large-diag|-f $data/flat-large.txt --diagnose"
)

one_run() {  # wall seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }'
}
list_median() {
  tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
peak_mb() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.0f", $1 / 1024 }'
}

printf '%-14s %10s %10s %7s %8s %8s %7s %s\n' case "old (s)" "new (s)" ratio "old MB" "new MB" output verdict
for entry in "${cases[@]}"; do
  IFS='|' read -r name args <<< "$entry"
  # shellcheck disable=SC2086
  same=same
  # shellcheck disable=SC2086
  if ! cmp -s <("$old" $args 2>&1 | grep -v '^  call:') <("$new" $args 2>&1 | grep -v '^  call:'); then same=DIFFERENT; fi
  a="" b=""
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086
    a+="$(one_run "$old" $args) "
    # shellcheck disable=SC2086
    b+="$(one_run "$new" $args) "
  done
  ma=$(list_median "$a"); mb=$(list_median "$b")
  # shellcheck disable=SC2086
  pa=$(peak_mb "$old" $args); pb=$(peak_mb "$new" $args)
  awk -v n="$name" -v a="$ma" -v b="$mb" -v pa="$pa" -v pb="$pb" -v s="$same" 'BEGIN {
    r = b / a; v = (r <= 1.10 && r >= 0.90) ? "within 10 %" : (r > 1.10 ? "SLOWER" : "faster")
    printf "%-14s %10.4f %10.4f %7.3f %8d %8d %7s %s\n", n, a, b, r, pa, pb, s, v }'
done
