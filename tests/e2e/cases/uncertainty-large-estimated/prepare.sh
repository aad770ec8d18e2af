# One goal over 2,500 items (past the 2,000 of exact figures): a chain and a second arc from
# every item, valued by a fixed rule.
awk 'BEGIN {
  n = 2500
  printf "name: {Large};\nbase: {2};\nlevels: {Goal, Items};\nstructure: {Goal:{G}, Items:{"
  for (i = 1; i <= n; i++) printf "%sI%d", (i > 1 ? ", " : ""), i
  printf "}};\nchildren: {1.1:{"
  for (i = 1; i <= n; i++) printf "%s2.%d", (i > 1 ? ", " : ""), i
  printf "}};\nweight: {1.1:1};\npreferences: {1.1:{"
  for (i = 1; i < n; i++) printf "%s(2.%d,2.%d):%d", (i > 1 ? ", " : ""), i, i + 1, (i % 5) - 1
  for (i = 1; i <= n; i++) { j = (i * 37 + 11) % n + 1; if (j != i) printf ", (2.%d,2.%d):%d", i, j, (i % 3) }
  printf "}};\naggregation: {undef};\nhtype: {top-down};\n"
}' > large.txt
