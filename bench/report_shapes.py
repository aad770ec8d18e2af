#!/usr/bin/env python3
"""Inputs on which a report's cost once grew faster than the file: writes them to a folder.

  ladder-L.txt   L levels of two nodes, each a child of both nodes above (--print --format
                 table once printed every path: 2^L lines)
  longname.txt   one alternative named by N characters among many short ones (the text and
                 table reports padded every row to the longest name)
  longname.csv   the same as a table of comparisons (--pairs), its names padded likewise
  deep-L.txt     L levels of two nodes as the ladder (--sensitivity on every parent)
  semicolons.txt 20 MB of ';' (the search for a missing separator read the rest of the file
                 for each empty statement)
  newlines.txt   20 MB of newlines (--check held a string per line)
  criteria-8k.csv  8,000 criteria, criterion k comparing items k and k + 1 (a criterion
                 column once cost criteria x items)
  badpos.txt     100,000 bad positions in children and as many in preferences (--check
                 searched each one's place from its statement's start)
  typos.txt      2,000 unknown names among 100,000 nodes (--check computed the nearest names
                 of each over every node)
  explain-own.txt    3,000 criteria each judging 3 items of its own (--explain split every
                 item by every criterion)
  explain-shared.txt 10,000 criteria along one chain of 10,000 items: one component that
                 every criterion reaches (a part per criterion and item)

usage: report_shapes.py FOLDER [LADDER_LEVELS] [NAME_LENGTH] [DEEP_LEVELS]
"""
import os
import sys


def ladder(levels, path):
    names = ", ".join(f"L{l}" for l in range(1, levels + 1))
    structure = ", ".join(
        f"L1:{{G}}" if l == 1 else f"L{l}:{{a{l}, b{l}}}" for l in range(1, levels + 1))
    children = [f"1.1:{{2.1, 2.2}}"]
    preferences = [f"1.1:{{(2.1,2.2):1}}"]
    for l in range(2, levels):
        for k in (1, 2):
            children.append(f"{l}.{k}:{{{l + 1}.1, {l + 1}.2}}")
            value = 1 + ((l * 7 + k * 3) % 5) * 0.25
            pair = f"({l + 1}.1,{l + 1}.2)" if (l + k) % 2 else f"({l + 1}.2,{l + 1}.1)"
            preferences.append(f"{l}.{k}:{{{pair}:{value}}}")
    with open(path, "w") as out:
        out.write(f"name: {{Ladder}}; base: {{2}}; levels: {{{names}}};\n")
        out.write(f"structure: {{{structure}}};\n")
        out.write("children: {" + ", ".join(children) + "};\n")
        out.write("weight: {1.1:1};\n")
        out.write("preferences: {" + ", ".join(preferences) + "};\n")
        out.write("aggregation: {sum}; htype: {top-down};\n")


def long_name(length, path, alternatives=2000):
    names = ["x" * length] + [f"alt{k}" for k in range(2, alternatives + 1)]
    arcs = ", ".join(f"(2.{k},2.{k + 1}):1" for k in range(1, alternatives))
    with open(path, "w") as out:
        out.write("name: {Long}; base: {2}; levels: {Goal, Alternatives};\n")
        out.write("structure: {Goal:{G}, Alternatives:{" + ", ".join(names) + "}};\n")
        out.write("children: {1.1:{" + ", ".join(f"2.{k}" for k in range(1, alternatives + 1)) + "}};\n")
        out.write("weight: {1.1:1};\n")
        out.write("preferences: {1.1:{" + arcs + "}};\n")
        out.write("aggregation: {sum}; htype: {top-down};\n")


def long_name_table(length, path, items=2000):
    names = ["x" * length] + [f"item{k}" for k in range(2, items + 1)]
    with open(path, "w") as out:
        out.write("First,Second,Intensity\n")
        for k in range(items - 1):
            out.write(f"{names[k]},{names[k + 1]},1\n")


def repeated(byte, size, path):
    with open(path, "w") as out:
        out.write(byte * size)


def criteria_table(criteria, path):
    with open(path, "w") as out:
        out.write("criterion,first,second,intensity\n")
        for k in range(1, criteria + 1):
            out.write(f"c{k},a{k},a{k % criteria + 1},{k % 3 + 1}\n")


def statements(levels, structure, children, weight, preferences, path):
    with open(path, "w") as out:
        out.write(f"name: {{Shape}};\nbase: {{2}};\nlevels: {{{levels}}};\nstructure: {{{structure}}};\n")
        out.write(f"children: {{{children}}};\nweight: {{{weight}}};\npreferences: {{{preferences}}};\n")
        out.write("aggregation: {sum};\nhtype: {top-down};\n")


def bad_positions(count, path):
    children = "1.1:{2.1, 2.2, 2.3, " + ", ".join(f"2.{k}" for k in range(10, count + 10)) + "}"
    arcs = "(2.1,2.2):1, " + ", ".join(f"(2.{k},2.1):1" for k in range(10, count + 10))
    statements("Goal, Items", "Goal:{G}, Items:{a, b, c}", children, "1.1:1", "1.1:{" + arcs + "}", path)


def typos(nodes, unknown, path):
    names = [f"n{k}" for k in range(nodes)]
    arcs = [f"(m{k}x,n{k + 1}):1" for k in range(unknown)] + [f"(n{k},n{k + 1}):1" for k in range(unknown, nodes - 1)]
    statements("Goal, Items", "Goal:{G}, Items:{" + ", ".join(names) + "}", "G:{" + ", ".join(names) + "}", "G:1",
               "G:{" + ", ".join(arcs) + "}", path)


def explain_shape(criteria, items, judged, path):
    crit = [f"c{k}" for k in range(criteria)]
    children = ["G:{" + ", ".join(crit) + "}"]
    preferences = ["G:{" + ", ".join(f"(c{k},c{k + 1}):{0.001 * (k % 5 + 1):g}" for k in range(criteria - 1)) + "}"]
    for k in range(criteria):
        own = judged(k)
        children.append(f"c{k}:{{" + ", ".join(f"i{a}" for a in own) + "}")
        preferences.append(f"c{k}:{{" + ", ".join(f"(i{a},i{b}):{1 + (k + a) % 4}" for a, b in zip(own, own[1:])) + "}")
    statements("Goal, Crit, Items", "Goal:{G}, Crit:{" + ", ".join(crit) + "}, Items:{" +
               ", ".join(f"i{a}" for a in range(items)) + "}", ", ".join(children), "G:1", ", ".join(preferences), path)


def main():
    folder = sys.argv[1]
    levels = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 200000
    deep = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    os.makedirs(folder, exist_ok=True)
    ladder(levels, os.path.join(folder, f"ladder-{levels}.txt"))
    ladder(25, os.path.join(folder, "ladder-25.txt"))
    long_name(length, os.path.join(folder, "longname.txt"))
    long_name_table(length, os.path.join(folder, "longname.csv"))
    ladder(deep, os.path.join(folder, f"deep-{deep}.txt"))
    repeated(";", 20_000_000, os.path.join(folder, "semicolons.txt"))
    repeated("\n", 20_000_000, os.path.join(folder, "newlines.txt"))
    criteria_table(8000, os.path.join(folder, "criteria-8k.csv"))
    bad_positions(100_000, os.path.join(folder, "badpos.txt"))
    typos(100_000, 2000, os.path.join(folder, "typos.txt"))
    explain_shape(3000, 9000, lambda k: [3 * k, 3 * k + 1, 3 * k + 2], os.path.join(folder, "explain-own.txt"))
    explain_shape(10_000, 10_000, lambda k: [k, (k + 1) % 10_000], os.path.join(folder, "explain-shared.txt"))


if __name__ == "__main__":
    main()
