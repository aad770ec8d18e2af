#!/usr/bin/env bash
# korvan's benchmark: times whole runs of the Release build on generated inputs and
# prints the median wall time and the peak memory per case, beside the targets, and the
# Laplace method chosen for the components of the graph-shape cases.
#   bench/run.sh BUILD_DIR [RUNS]
set -eu
# The targets are set for a two-core machine: on a larger one the bench runs on two of its
# cores, so that its figures compare with them and the threads are as many as there
# (BENCH_CPUS names the cores for taskset; BENCH_CPUS=all runs on every core).
cpus=${BENCH_CPUS:-0,1}
if [ "$cpus" != all ] && [ -z "${KORVAN_BENCH_PINNED:-}" ] && [ "$(nproc)" -gt 2 ]; then
  export KORVAN_BENCH_PINNED=$cpus
  exec taskset -c "$cpus" bash "$0" "$@"
fi
if [ -n "${KORVAN_BENCH_PINNED:-}" ]; then
  echo "cores: $(nproc), pinned to CPUs $KORVAN_BENCH_PINNED by taskset"
else
  echo "cores: $(nproc)"
fi
build=$(cd "$1" && pwd)
runs=${2:-5}
korvan=$build/korvan
gen=$build/korvan_generate
data=$build/bench-data
mkdir -p "$data"
cd "$(dirname "$0")/.."

source bench/inputs.sh

# name | arguments | target seconds | target peak MB
cases=(
  "small|-f examples/car.txt|0.003|"
  "flat-medium|-f $data/flat-medium.txt|0.05|"
  "flat-large|-f $data/flat-large.txt|0.06|"
  "flat-xl|-f $data/flat-xl.txt|0.35|160"
  "path-xl|-f $data/path-xl.txt|0.6|350"
  "deep|-f $data/deep.txt|0.08|"
  "flat-xxl|-f $data/flat-xxl.txt|5|1600"
  "ladder-40k|-f $data/ladder-40k.txt|0.5|"
  "grid-500|-f $data/grid-500.txt|2|"
  "star-100k|-f $data/star-100k.txt|0.5|"
  "complete-2k|-f $data/complete-2k.txt|2|"
  "crit-10k|-f $data/crit-10k.txt||"
  "group|-m -f $data/group/|0.3|"
  "group-iterate|-m -f $data/group-iterate/|0.2|"

  # A table of comparisons: at most 1.2 times flat-xl (checked below), within its memory.
  "pairs-xl|--pairs $data/pairs-xl.csv||"
  # Its home advantage, time decay and predictions: at most 1.3, 1.3 and 1.2 times pairs-xl
  # (checked below).
  "pairs-home-xl|--pairs $data/pairs-home-xl.csv||"
  "pairs-decay-xl|--pairs $data/pairs-dated-xl.csv --half-life 60||"
  "pairs-predict-xl|--pairs $data/pairs-xl.csv --predict $data/matchups-100k.csv||"
  # Ten million rows among a million items: the reader, the warnings' bridge search and the solve.
  "pairs-xxl|--pairs $data/pairs-xxl.csv|6|2000"
)

median() {  # median wall time in seconds of `runs` runs, from hyperfine's CSV export
  local csv=$1
  awk -F, 'NR == 2 { print $4 }' "$csv"
}
list_median() {  # median of the numbers in $1
  tr ' ' '\n' <<< "$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The medians of two commands timed in `runs` interleaved rounds (one run of each per round), so
# that the machine's drift reaches both alike: prints "MEDIAN_A MEDIAN_B".
interleaved_medians() {
  local first=$1 second=$2 a="" b=""
  for _ in $(seq "$runs"); do
    hyperfine -N --style none --runs 1 --export-csv "$data/pair.csv" "$first" > /dev/null 2>&1
    a+="$(median "$data/pair.csv") "
    hyperfine -N --style none --runs 1 --export-csv "$data/pair.csv" "$second" > /dev/null 2>&1
    b+="$(median "$data/pair.csv") "
  done
  echo "$(list_median "$a") $(list_median "$b")"
}

# against_plain LABEL OPTION ENTRY...: each entry "name|arguments|target" timed plain and with
# OPTION in interleaved rounds, the medians, their ratio and, where a target is set, whether
# the ratio is within it.
against_plain() {
  local label=$1 option=$2 entry name args limit p o
  shift 2
  printf '%-14s %12s %14s %8s %8s\n' case "plain (s)" "$label (s)" ratio verdict
  for entry in "$@"; do
    IFS='|' read -r name args limit <<< "$entry"
    read -r p o <<< "$(interleaved_medians "$korvan $args" "$korvan $args $option")"
    awk -v n="$name" -v p="$p" -v o="$o" -v g="$limit" 'BEGIN {
      r = o / p; v = g == "" ? "" : (r <= g ? "ok" : "SLOW")
      printf "%-14s %12.4f %14.4f %8.2f %8s\n", n, p, o, r, v }'
  done
}

peak_mb() {  # peak resident memory of one run, in MB
  /usr/bin/time -f '%M' "$korvan" "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ printf "%.0f", $1 / 1024 }'
}

# The time to read the input once (cat to /dev/null, from the page cache): the floor that
# no run of korvan can go below.
read_floor() {
  local input=$1
  local files=("$input")
  [ -d "$input" ] && files=("$input"/*)
  hyperfine -N --style none --warmup 1 --runs "$runs" --export-csv "$data/cat.csv" "cat ${files[*]}" > /dev/null 2>&1
  median "$data/cat.csv"
}

declare -A times peaks
printf '%-14s %11s %9s %9s %8s %9s %8s\n' case "median (s)" "spread" "target" "cat (s)" "peak MB" verdict
for entry in "${cases[@]}"; do
  IFS='|' read -r name args target mb_target <<< "$entry"
  # shellcheck disable=SC2086
  "$korvan" $args > /dev/null || { echo "$name: korvan failed"; exit 1; }
  n=$runs
  [ "$name" = flat-xxl ] || [ "$name" = pairs-xxl ] && n=3
  # shellcheck disable=SC2086
  hyperfine -N --style none --warmup 1 --runs "$n" --export-csv "$data/$name.times.csv" "$korvan $args" > /dev/null 2>&1
  t=$(median "$data/$name.times.csv")
  spread=$(awk -F, 'NR == 2 { printf "%.3f-%.3f", $7, $8 }' "$data/$name.times.csv")
  input=${args##* }
  floor=$(read_floor "$input")
  # shellcheck disable=SC2086
  mb=$(peak_mb $args)
  verdict=""
  if [ -n "$target" ]; then
    verdict=$(awk -v t="$t" -v g="$target" -v m="$mb" -v h="$mb_target" 'BEGIN {
      v = (t <= g) ? "ok" : "SLOW"; if (h != "" && m > h) v = v "+OVER"; print v }')
  fi
  target_text=${target:--}
  [ -n "$mb_target" ] && target_text="$target_text/${mb_target}M"
  printf '%-14s %11.4f %9s %9s %9.4f %8s %8s\n' "$name" "$t" "$spread" "$target_text" "$floor" "$mb" "$verdict"
  times[$name]=$t
  peaks[$name]=$mb
done

# The threads share the sparse products and the reading of long arc lists; the printed
# result must not depend on how many there are.
echo
for name in flat-xl path-xl; do
  OMP_NUM_THREADS=1 "$korvan" -f "$data/$name.txt" | grep -v '^  call:' > "$data/$name.1thread"
  OMP_NUM_THREADS=2 "$korvan" -f "$data/$name.txt" | grep -v '^  call:' > "$data/$name.2threads"
  if cmp -s "$data/$name.1thread" "$data/$name.2threads"; then
    echo "$name: 1 and 2 threads print the same result (ok)"
  else
    echo "$name: 1 and 2 threads print different results (DIFFERENT)"
  fi
done

# The table of comparisons against the same problem as a hierarchy file, timed in
# interleaved rounds.
echo
read -r f t <<< "$(interleaved_medians "$korvan -f $data/flat-xl.txt" "$korvan --pairs $data/pairs-xl.csv")"
awk -v t="$t" -v f="$f" -v m="${peaks[pairs-xl]}" -v g="${peaks[flat-xl]}" 'BEGIN {
  printf "pairs-xl / flat-xl: time %.2f (target <= 1.2: %s), peak memory %d / %d MB (%s)\n",
         t / f, (t <= 1.2 * f) ? "ok" : "SLOW", m, g, (m <= g) ? "ok" : "OVER" }'

# What a table's ratings add, against the plain table, each timed in interleaved rounds.
for entry in "pairs-home-xl|--pairs $data/pairs-home-xl.csv|1.3" \
             "pairs-decay-xl|--pairs $data/pairs-dated-xl.csv --half-life 60|1.3" \
             "pairs-predict-xl|--pairs $data/pairs-xl.csv --predict $data/matchups-100k.csv|1.2"; do
  IFS='|' read -r name args ratio <<< "$entry"
  read -r p t <<< "$(interleaved_medians "$korvan --pairs $data/pairs-xl.csv" "$korvan $args")"
  awk -v t="$t" -v p="$p" -v r="$ratio" -v n="$name" 'BEGIN {
    printf "%s / pairs-xl: time %.2f (target <= %s: %s)\n", n, t / p, r, (t <= r * p) ? "ok" : "SLOW" }'
done

# pairs-xxl's reading alone: --check reads the table, finds its warnings and solves nothing.
hyperfine -N --style none --runs 3 --export-csv "$data/pairs-xxl-check.csv" \
  "$korvan --check --pairs $data/pairs-xxl.csv" > /dev/null 2>&1
c=$(median "$data/pairs-xxl-check.csv")
awk -v c="$c" -v t="${times[pairs-xxl]}" 'BEGIN {
  printf "pairs-xxl: reading and warnings (--check) %.2f s of the run'"'"'s %.2f s\n", c, t }'
echo

# How the Laplace solver treats the components of the graph-shape cases.
echo
echo "Laplace method per component (korvan_method)"
for name in ladder-40k grid-500 star-100k complete-2k crit-10k; do
  "$build/korvan_method" "$data/$name.txt" | sed "s/^/  $name: /"
done

# The scaling series is timed in interleaved rounds (250k, 500k, 1M, then again), so that
# a change in the machine's speed during the benchmark weighs on all three sizes alike.
declare -A series
for name in flat-250k flat-500k flat-xl; do "$korvan" -f "$data/$name.txt" > /dev/null; done
for _ in $(seq $((runs + 2))); do
  for name in flat-250k flat-500k flat-xl; do
    hyperfine -N --style none --runs 1 --export-csv "$data/scaling.csv" "$korvan -f $data/$name.txt" > /dev/null 2>&1
    series[$name]+="$(median "$data/scaling.csv") "
  done
done
a=$(list_median "${series[flat-250k]}")
b=$(list_median "${series[flat-500k]}")
c=$(list_median "${series[flat-xl]}")

echo
echo "scaling of flat (M = 250k, 500k, 1M; target: each doubling at most 2.2 times slower)"
awk -v a="$a" -v b="$b" -v c="$c" -v n=$((runs + 2)) 'BEGIN {
  printf "  medians of %d interleaved rounds: %.4f, %.4f, %.4f s\n", n, a, b, c
  printf "  250k -> 500k: %.2f\n  500k -> 1M:   %.2f\n", b / a, c / b }'

# ---- sensitivity -----------------------------------------------------------------------
# --sensitivity runs against the plain run of the same input, in interleaved rounds: the
# ratio of the medians.
# deep: a parent whose children lie just above the alternatives (exact, 200 children);
# criteria-20: flat-large's alternatives under 20 criteria, every criterion's weight swept.
make_input criteria-20.txt criteria "$data/criteria-20.txt" 20 20000 200000
sensitivity_cases=(
  "deep|-f $data/deep.txt|--sensitivity 3.1|3"
  "criteria-20|-f $data/criteria-20.txt|--sensitivity|5"
)
echo
printf '%-14s %12s %12s %8s %8s %8s\n' case "plain (s)" "swept (s)" ratio target verdict
for entry in "${sensitivity_cases[@]}"; do
  IFS='|' read -r name args extra target <<< "$entry"
  # shellcheck disable=SC2086
  "$korvan" $args $extra > /dev/null 2>&1 || { echo "$name: korvan --sensitivity failed"; exit 1; }
  read -r p s <<< "$(interleaved_medians "$korvan $args" "$korvan $args $extra")"
  awk -v n="$name" -v p="$p" -v s="$s" -v g="$target" 'BEGIN {
    printf "%-14s %12.4f %12.4f %8.2f %8s %8s\n", n, p, s, s / p, g, (s / p <= g) ? "ok" : "SLOW" }'
done

# The HTML report of a 2,000-alternative level in headless chromium: the report's load and
# layout in browser time, against a target of 3 s.
echo
echo "HTML report, 2,000 alternatives"
/usr/bin/python3 tests/report/html_browser.py large "$korvan" . "$build/html-bench" --time-limit 3

# --diagnose (residuals, worst judgements with exact leave-one-out values, reversals and
# cycles of every component) against the plain run, timed in interleaved rounds; target:
# on flat-xl at most twice the plain run. The report goes to /dev/null as in the cases.
echo
echo "diagnose (--diagnose against the plain run; target on flat-xl: at most 2x)"
against_plain diagnose --diagnose "small|-f examples/car.txt|" "flat-large|-f $data/flat-large.txt|" \
  "flat-xl|-f $data/flat-xl.txt|2"

# --explain (every parent's judgements solved alone, the last level's potentials split by
# parent) against the plain run, timed in interleaved rounds; targets: flat-xl at most 2x,
# deep (800 parents, a split into 200 parts) at most 3x.
echo
echo "explain (--explain against the plain run)"
against_plain explain --explain "small|-f examples/car.txt|" "flat-xl|-f $data/flat-xl.txt|2" "deep|-f $data/deep.txt|3"

# --uncertainty (each component's noise, standard errors, intervals and pair probabilities;
# the last level's draws) against the plain run, timed in interleaved rounds; targets: the car
# example under 10 ms, flat-medium (all exact) and flat-large at most 5x, flat-xl and pairs-xl
# at most 8x, deep with its 1,000 draws at most 10x.
echo
echo "uncertainty (--uncertainty against the plain run)"
printf '%-14s %12s %16s %8s %8s\n' case "plain (s)" "uncertainty (s)" ratio verdict
for entry in "small|-f examples/car.txt|" "flat-medium|-f $data/flat-medium.txt|5" \
  "flat-large|-f $data/flat-large.txt|5" "flat-xl|-f $data/flat-xl.txt|8" \
  "pairs-xl|--pairs $data/pairs-xl.csv|8" "deep|-f $data/deep.txt|10"; do
  IFS='|' read -r name args limit <<< "$entry"
  read -r p u <<< "$(interleaved_medians "$korvan $args" "$korvan $args --uncertainty")"
  awk -v n="$name" -v p="$p" -v u="$u" -v g="$limit" 'BEGIN {
    r = u / p; v = g == "" ? (u <= 0.01 ? "ok" : "SLOW") : (r <= g ? "ok" : "SLOW")
    printf "%-14s %12.4f %16.4f %8.2f %8s\n", n, p, u, r, v }'
done
# A group's draws of its members' noise (no target: 50 members' 150,000 arcs drawn 1,000 times).
read -r p u <<< "$(interleaved_medians "$korvan -m -f $data/group/" "$korvan -m -f $data/group/ --uncertainty")"
awk -v p="$p" -v u="$u" 'BEGIN { printf "%-14s %12.4f %16.4f %8.2f\n", "group", p, u, u / p }'
for input in "-f $data/flat-xl.txt" "--pairs $data/pairs-xl.csv"; do
  # shellcheck disable=SC2086
  echo "  peak memory, ${input##*/}: plain $(peak_mb $input) MB," \
    "--uncertainty $(peak_mb $input --uncertainty) MB (target: at most 2x)"
done

# The JSON document written to a file (-o) against the text report on standard output, on
# flat-xl, timed in interleaved rounds; target: at most 15 % more.
echo
echo "--format json -o FILE against the text report on flat-xl (target: at most 1.15x)"
read -r t j <<< "$(interleaved_medians "$korvan -f $data/flat-xl.txt" \
  "$korvan -f $data/flat-xl.txt --format json -o $data/flat-xl.json")"
awk -v t="$t" -v j="$j" 'BEGIN {
  printf "  text %.4f s, json -o %.4f s: %.2fx (%s)\n", t, j, j / t, (j <= 1.15 * t) ? "ok" : "SLOW" }'

# ---- cost proportional to the input ----------------------------------------------------
# Inputs on which an option's cost once grew faster than the input (bench/report_shapes.py),
# each option's run against a plain run of the same input: within 3x its time and peak
# memory, or within an absolute bound (2 s and 300 MB unless the case says otherwise).
# One run per round, `runs` rounds at most 3: the median time and the largest peak.
shapes=$data/shapes
[ -e "$shapes/explain-shared.txt" ] || /usr/bin/python3 bench/report_shapes.py "$shapes"
[ -e "$shapes/criteria-8k.txt" ] ||
  "$korvan" --pairs "$shapes/criteria-8k.csv" --to-hierarchy "$shapes/criteria-8k.txt" > /dev/null
# name | plain run | the option's run | seconds | MB (the absolute bound)
cost_cases=(
  "semicolons|-f $shapes/semicolons.txt --format json|-f $shapes/semicolons.txt||"
  "semicolons-check|-f $shapes/semicolons.txt|-f $shapes/semicolons.txt --check||"
  "newlines-check|-f $shapes/newlines.txt|-f $shapes/newlines.txt --check||"
  "criteria-8k|-f $shapes/criteria-8k.txt|--pairs $shapes/criteria-8k.csv||"
  "crit-8k-sens|--pairs $shapes/criteria-8k.csv|--pairs $shapes/criteria-8k.csv --sensitivity||"
  "diagnose-4000|-f $data/flat-25k.txt|-f $data/flat-25k.txt --diagnose=4000||"
  "ladder-16|-f $shapes/ladder-16.txt|-f $shapes/ladder-16.txt --print --format table||"
  "longname|-f $shapes/longname.txt --format json|-f $shapes/longname.txt||"
  "longname-tab|-f $shapes/longname.txt --format json|-f $shapes/longname.txt --format table||"
  "longname-csv|--pairs $shapes/longname.csv --format json|--pairs $shapes/longname.csv||"
  "deep-1000|-f $shapes/deep-1000.txt|-f $shapes/deep-1000.txt --sensitivity|10|"
  "badpos-check|-f $shapes/badpos.txt|-f $shapes/badpos.txt --check||"
  "typos-check|-f $shapes/typos.txt|-f $shapes/typos.txt --check||"
  "explain-own|-f $shapes/explain-own.txt|-f $shapes/explain-own.txt --explain --format csv --table explain||"
  "explain-shared|-f $shapes/explain-shared.txt|-f $shapes/explain-shared.txt --explain --format csv --table explain||"
  "shared-check|-f $shapes/explain-shared.txt|-f $shapes/explain-shared.txt --check --explain||"
)
# time_and_peak ARGS...: "SECONDS KB" of one run (its exit status is the input's business).
time_and_peak() {
  /usr/bin/time -f '%e %M' -o "$data/cost.tm" "$korvan" "$@" > /dev/null 2>&1 < /dev/null
  tail -n 1 "$data/cost.tm"
}
# measure ARGS...: "MEDIAN-SECONDS LARGEST-MB" over the rounds.
measure() {
  local t="" m=0 s k
  for _ in $(seq "$(( runs < 3 ? runs : 3 ))"); do
    read -r s k <<< "$(time_and_peak "$@")"
    t+="$s "
    [ "$k" -gt "$m" ] && m=$k
  done
  echo "$(list_median "$t") $((m / 1024))"
}
echo
echo "cost against the plain run (target: within 3x its time and memory, or the bound)"
printf '%-16s %10s %8s %10s %8s %10s %8s\n' case "plain (s)" "MB" "option (s)" "MB" bound verdict
for entry in "${cost_cases[@]}"; do
  IFS='|' read -r name plain option seconds megabytes <<< "$entry"
  # shellcheck disable=SC2086
  read -r pt pm <<< "$(measure $plain)"
  # shellcheck disable=SC2086
  read -r ot om <<< "$(measure $option)"
  awk -v n="$name" -v pt="$pt" -v pm="$pm" -v ot="$ot" -v om="$om" -v gs="${seconds:-2}" -v gm="${megabytes:-300}" 'BEGIN {
    v = ((ot <= 3 * pt && om <= 3 * pm) || (ot <= gs && om <= gm)) ? "ok" : "OVER"
    printf "%-16s %10.2f %8d %10.2f %8d %10s %8s\n", n, pt, pm, ot, om, gs "s/" gm "M", v }'
done
