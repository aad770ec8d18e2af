# 500 criteria judging the pairs of one chain through 501 laptops: one component that 500
# parents reach, more than the split keeps a column for (200,000 parts over the level).
n=500
{
  printf 'name: {Chain};\nbase: {2};\nlevels: {Goal, Criteria, Laptops};\nstructure: {Goal:{G}, Criteria:{'
  for k in $(seq 1 $n); do printf '%sc%d' "$([ "$k" -gt 1 ] && echo ,)" "$k"; done
  printf '}, Laptops:{'
  for a in $(seq 1 $((n + 1))); do printf '%sa%d' "$([ "$a" -gt 1 ] && echo ,)" "$a"; done
  printf '}};\nchildren: {1.1:{'
  for k in $(seq 1 $n); do printf '%s2.%d' "$([ "$k" -gt 1 ] && echo ,)" "$k"; done
  printf '}'
  for k in $(seq 1 $n); do printf ', 2.%d:{3.%d,3.%d}' "$k" "$k" $((k + 1)); done
  printf '};\nweight: {1.1:1};\npreferences: {1.1:{'
  for k in $(seq 1 $((n - 1))); do printf '%s(2.%d,2.%d):0.0%d' "$([ "$k" -gt 1 ] && echo ,)" "$k" $((k + 1)) $((k % 7)); done
  printf '}'
  for k in $(seq 1 $n); do printf ', 2.%d:{(3.%d,3.%d):%d}' "$k" "$k" $((k + 1)) $((1 + k % 3)); done
  printf '};\naggregation: {sum};\nhtype: {top-down};\n'
} > chain.txt
