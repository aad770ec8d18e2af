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


if __name__ == "__main__":
    main()
