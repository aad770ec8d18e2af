# The bench's generated inputs, made once per build folder (seeded, so always the same).
# Sourced by bench/run.sh and bench/compare.sh with $gen (korvan_generate) and $data set.
make_input() {
  local name=$1; shift
  [ -e "$data/$name" ] || "$gen" "$@"
}
make_input flat-medium.txt flat "$data/flat-medium.txt" 2000 20000
make_input flat-large.txt flat "$data/flat-large.txt" 20000 200000
make_input flat-xl.txt flat "$data/flat-xl.txt" 100000 1000000
make_input flat-xxl.txt flat "$data/flat-xxl.txt" 1000000 10000000
make_input flat-250k.txt flat "$data/flat-250k.txt" 25000 250000
make_input flat-500k.txt flat "$data/flat-500k.txt" 50000 500000
make_input flat-25k.txt flat "$data/flat-25k.txt" 25000 250000
make_input path-xl.txt path "$data/path-xl.txt" 1000000
make_input deep.txt deep "$data/deep.txt" 5 200 400
make_input ladder-40k.txt ladder "$data/ladder-40k.txt" 40000
make_input grid-500.txt grid "$data/grid-500.txt" 500
make_input star-100k.txt star "$data/star-100k.txt" 100000
make_input complete-2k.txt complete "$data/complete-2k.txt" 2000
make_input crit-10k.txt crit "$data/crit-10k.txt" 10000
make_input pairs-xl.csv pairs "$data/pairs-xl.csv" 100000 1000000
make_input pairs-home-xl.csv pairs-home "$data/pairs-home-xl.csv" 100000 1000000
make_input pairs-dated-xl.csv pairs-dated "$data/pairs-dated-xl.csv" 100000 1000000
make_input matchups-100k.csv matchups "$data/matchups-100k.csv" 100000 100000
make_input pairs-xxl.csv pairs "$data/pairs-xxl.csv" 1000000 10000000
make_input group group "$data/group" 50 500 3000
make_input group-iterate group-dual "$data/group-iterate" 50 600

