#!/usr/bin/env bash
# Writes to standard output a hierarchy of N criteria (default 10000) under one goal, each
# with two children on a level of N alternatives: criterion i judges alternatives i and i+1.
# A shape whose cost once grew with the square of N (every parent held the level's names).
n=${1:-10000}
awk -v n="$n" 'BEGIN {
  print "name: {Criteria" n "};"
  print "base: {2};"
  print "levels: {Goal, Criteria, Alternatives};"
  printf "structure: {Goal:{G}, Criteria:{"
  for (i = 1; i <= n; i++) printf "%sc%d", (i > 1 ? ", " : ""), i
  printf "}, Alternatives:{"
  for (i = 1; i <= n; i++) printf "%sa%d", (i > 1 ? ", " : ""), i
  print "}};"
  printf "children: {1.1:{"
  for (i = 1; i <= n; i++) printf "%s2.%d", (i > 1 ? ", " : ""), i
  printf "}"
  for (i = 1; i <= n; i++) printf ", 2.%d:{3.%d, 3.%d}", i, i, i % n + 1
  print "};"
  print "weight: {1.1:1};"
  printf "preferences: {1.1:{"
  for (i = 1; i < n; i++) printf "%s(2.%d,2.%d):1", (i > 1 ? ", " : ""), i, i + 1
  printf "}"
  for (i = 1; i <= n; i++) printf ", 2.%d:{(3.%d,3.%d):%d}", i, i, i % n + 1, i % 3 + 1
  print "};"
  print "aggregation: {sum};"
  print "htype: {top-down};"
}'
