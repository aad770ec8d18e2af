/*
 * Turns the sensitivity result into the text table and the CSV, and supplies the wording and
 * lookups that the HTML and JSON renderers also call. The text side gathers cells first and lets
 * renderAligned measure them, whereas the CSV side streams its rows directly into one fixed set of
 * columns. The shared functions return unescaped text, so the calling renderer applies visible,
 * csvField or htmlEscape itself. The result is only read, and nearestSwap returns a pointer into
 * it, so the result must outlive that pointer.
 */
#include "report/SensitivityReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <vector>

#include "report/CsvReport.h"
#include "report/Rows.h"
#include "text/Visible.h"
#include "text/Width.h"

namespace {

using Cells = std::vector<std::vector<std::string>>;

// Six significant digits, as the text report prints its figures.
std::string num(double value) {
    // Infinity is spelled out here because printf may write it as inf or infinity, depending on
    // the C library.
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", value);
    return buffer;
}

// "Price" at "2.1" gives "Price (2.1)"; an empty name, or one equal to the position, gives the
// position alone. An empty position would leave empty brackets, which is why sensitivityParent
// tests for it first.
std::string named(const std::string& name, const std::string& position) {
    return name.empty() || name == position ? position : name + " (" + position + ")";
}

// The remark appears when neither end is a swap, as in "[0, 1], no swap". With a swap at just one
// end the interval stands alone.
std::string intervalText(const StableInterval& i) {
    std::string text = "[" + num(i.lower) + ", " + num(i.upper) + "]";
    return !i.lowerSwap && !i.upperSwap ? text + ", no swap" : text;
}

void tableChildren(std::ostream& out, const ParentSensitivity& p) {
    Cells cells{{"name", "position", "weight", "ranking stays in", "top stays in", "nearest threshold", "method"}};
    for (const ChildSensitivity& c : p.children) {
        const RankSwap* nearest = nearestSwap(c);
        // A child named by its position would show the same text twice, so the position cell is
        // left blank then.
        cells.push_back({visible(c.name), c.position == c.name ? "" : visible(c.position), num(c.weight),
                         intervalText(c.ranking),
                         intervalText(c.top), nearest ? num(nearest->weight) : "none",
                         sensitivityMethodName(c.method)});
    }
    // One alignment flag per column, in the order of the header; a column added to the cells needs
    // its flag here as well.
    renderAligned(out, cells, {false, false, true, false, false, true, false}, "  ", "  ");
}

// The swaps of every child: as the child's weight grows through `at`, `rising` passes `falling`.
void tableSwaps(std::ostream& out, const SensitivityResult& r, const ParentSensitivity& p) {
    Cells cells{{"child", "at", "rising", "passes"}};
    for (const ChildSensitivity& c : p.children) {
        for (const RankSwap& s : c.swaps) {
            cells.push_back({visible(c.name), num(s.weight), visible(sensitivityAlternative(r, s.rising)),
                             visible(sensitivityAlternative(r, s.falling))});
        }
    }
    // A single line of cells is the header alone, so no child had a swap to list.
    if (cells.size() == 1) {
        out << "  swaps: none over [0, 1]\n";
        return;
    }
    out << "  swaps (as the child's weight grows through \"at\", the rising alternative passes the other)\n";
    renderAligned(out, cells, {false, true, false, false}, "  ", "  ");
    for (const ChildSensitivity& c : p.children) {
        // The list may have been cut to the nearest swaps while swapCount keeps the full number.
        // With 5 listed of 12 the note reads "the 5 nearest of 12 swaps shown"; without it a cut
        // list would pass for a complete one.
        if (c.swaps.size() < c.swapCount) {
            out << "  " << visible(c.name) << ": the " << c.swaps.size() << " nearest of " << c.swapCount << " swaps shown\n";
        }
    }
}

// The name of the swept parent at `position` ("" for a parent without position).
std::string parentName(const SensitivityResult& r, const std::string& position) {
    // A critical change stores its parent's position but not its name, so the name is looked up
    // among the swept parents.
    for (const ParentSensitivity& p : r.parents) {
        if (p.position == position) return p.name;
    }
    return "";
}

// The four most critical changes; `withParent` adds the column of the child's parent.
void tableCritical(std::ostream& out, const SensitivityResult& r, const std::string& title, const CriticalChanges& c,
                   bool withParent) {
    out << "  " << title << "\n";
    Cells cells{{"what", "parent", "child", "from", "to", "change", "relative", "method"}};
    // The pairs point at the optionals inside c, so nothing is copied and c must live until the
    // rows are made.
    const std::pair<const char*, const std::optional<CriticalChange>*> rows[] = {
        {"top, smallest change", &c.topAbsolute},
        {"top, smallest relative", &c.topRelative},
        {"a rank, smallest change", &c.rankAbsolute},
        {"a rank, smallest relative", &c.rankRelative}};
    for (const auto& [what, change] : rows) {
        if (!*change) {
            // An absent change keeps its row, with "none" as the child, so the table has four rows
            // in either case.
            cells.push_back({what, "", "none", "", "", "", "", ""});
            continue;
        }
        const CriticalChange& x = **change;
        cells.push_back({what, visible(named(parentName(r, x.parent), x.parent)), visible(named(x.name, x.child)),
                         num(x.from),
                         num(x.to), num(x.absolute), num(x.relative), sensitivityMethodName(x.method)});
    }
    // The parent column is built first and then taken out of the header, the rows and the
    // alignment flags alike. Dropping it from just one of them would shift the alignment of the
    // columns after it.
    if (!withParent) {
        for (auto& line : cells) line.erase(line.begin() + 1);
    }
    std::vector<bool> right{false, false, false, true, true, true, true, false};
    if (!withParent) right.erase(right.begin() + 1);
    renderAligned(out, cells, right, "  ", "  ");
}

// ---- CSV ------------------------------------------------------------------------------------

std::string flag(bool value) { return value ? "true" : "false"; }

// The first columns of a row: the parent's level, place and name, the child's, and the kind.
std::string csvHead(const std::string& parent, const std::string& parentName, const std::string& child,
                    const std::string& childName, const std::string& kind) {
    // Ends with a comma, so the caller goes on directly with the weight column. csvPosition has to
    // supply two cells, level and place, for the row to match the header.
    return csvPosition(parent) + "," + csvField(parentName) + "," + csvPosition(child) + "," + csvField(childName) + "," +
           kind + ",";
}

void csvInterval(std::ostream& out, const std::string& head, const ChildSensitivity& c, const StableInterval& i) {
    // The run of commas skips threshold, rising, falling, absolute and relative to reach the
    // method; the last comma leaves swaps empty. The blanks in the other row writers are counted
    // the same way against the header in renderSensitivityCsv, so a new column means changing them
    // together.
    out << head << exactNumber(c.weight) << "," << exactNumber(i.lower) << "," << exactNumber(i.upper) << ","
        << flag(i.lowerSwap) << "," << flag(i.upperSwap) << ",,,,,," << sensitivityMethodName(c.method) << ",\r\n";
}

void csvChild(std::ostream& out, const SensitivityResult& r, const ParentSensitivity& p, const ChildSensitivity& c) {
    auto head = [&](const char* kind) { return csvHead(p.position, p.name, c.position, c.name, kind); };
    const RankSwap* nearest = nearestSwap(c);
    // The threshold column holds the nearest swap here and is blank for a child without one. The
    // swaps column gets the full count, which can exceed the number of swap rows that follow.
    out << head("child") << exactNumber(c.weight) << ",,,,," << (nearest ? exactNumber(nearest->weight) : "")
        << ",,,,," << sensitivityMethodName(c.method) << "," << c.swapCount << "\r\n";
    csvInterval(out, head("ranking"), c, c.ranking);
    csvInterval(out, head("top"), c, c.top);
    for (const RankSwap& s : c.swaps) {
        // The weight column repeats the child's current weight, and the weight at which the two
        // alternatives trade places goes under threshold.
        out << head("swap") << exactNumber(c.weight) << ",,,,," << exactNumber(s.weight) << ","
            << csvField(sensitivityAlternative(r, s.rising)) << "," << csvField(sensitivityAlternative(r, s.falling))
            << ",,," << sensitivityMethodName(c.method) << ",\r\n";
    }
}

// The critical changes as rows of kind `prefix` + top, top_relative, rank, rank_relative.
void csvCritical(std::ostream& out, const SensitivityResult& r, const CriticalChanges& c, const std::string& prefix) {
    const std::pair<const char*, const std::optional<CriticalChange>*> rows[] = {
        {"top", &c.topAbsolute}, {"top_relative", &c.topRelative}, {"rank", &c.rankAbsolute},
        {"rank_relative", &c.rankRelative}};
    for (const auto& [what, change] : rows) {
        // Unlike the text table, the CSV has no row for an absent change.
        if (!*change) continue;
        const CriticalChange& x = **change;
        // The columns are reused: the weight before the change stands under weight and the weight
        // after it under threshold. With the prefix "critical_" the kinds become critical_top,
        // critical_top_relative and so on.
        out << csvHead(x.parent, parentName(r, x.parent), x.child, x.name, prefix + what) << exactNumber(x.from)
            << ",,,,," << exactNumber(x.to) << ",,," << exactNumber(x.absolute) << "," << exactNumber(x.relative) << ","
            << sensitivityMethodName(x.method) << ",\r\n";
    }
}

}  // namespace

// Any method other than exact reads "sweep", so a new enumerator would need its own case. The word
// is also a value in the JSON and CSV output.
const char* sensitivityMethodName(SensitivityMethod method) {
    return method == SensitivityMethod::exact ? "exact" : "sweep";
}

// The strict comparison keeps the first of two equally near swaps, which is the lower one as long
// as the swaps are in ascending order. At weight 0.3 with swaps at 0.1, 0.25 and 0.6 the distances
// are 0.2, 0.05 and 0.3, so 0.25 is returned. The pointer is valid while child.swaps stays
// unchanged.
const RankSwap* nearestSwap(const ChildSensitivity& child) {
    const RankSwap* nearest = nullptr;
    for (const RankSwap& s : child.swaps) {
        if (!nearest || std::abs(s.weight - child.weight) < std::abs(nearest->weight - child.weight)) nearest = &s;
    }
    return nearest;
}

std::string sensitivityAlternative(const SensitivityResult& r, const std::string& vertex) {
    auto found = r.alternatives.find(vertex);
    return found == r.alternatives.end() ? vertex : named(found->second, vertex);
}

std::string sensitivityParent(const ParentSensitivity& parent) {
    return parent.position.empty() ? parent.name : named(parent.name, parent.position);
}

std::vector<std::string> sensitivityNotSwept(const SensitivityResult& r) {
    // Gives "1 parent" but "3 parents".
    const auto parents = [](std::size_t n) { return std::to_string(n) + " parent" + (n == 1 ? "" : "s"); };
    std::vector<std::string> lines;
    if (r.deeperParents > 0) {
        lines.push_back("not swept: " + parents(r.deeperParents) + " whose children lie more than " +
                        std::to_string(r.sweptLevels) + " levels above the last (--sensitivity POSITION sweeps one at any depth)");
    }
    if (r.largerParents > 0) {
        lines.push_back("not swept: " + parents(r.largerParents) + " whose sweeps would hold more than " +
                        std::to_string(r.sweptNumbers) +
                        " numbers (each level's vertices times its parents, and the last level's per child)");
    }
    return lines;
}

// Parents left out for size do have enough children, so they rule out the message that there is no
// such parent.
bool noSweepableParent(const SensitivityResult& r) { return r.parents.empty() && r.largerParents == 0; }

void renderSensitivityTable(std::ostream& out, const RunResult& run) {
    const SensitivityResult& r = run.sensitivity;
    if (!r.requested) return;
    out << "\nsensitivity (one weight swept over [0, 1], its siblings rescaled in proportion)\n";
    if (noSweepableParent(r)) out << "  no parent with two or more children above the last level\n";
    for (const std::string& line : sensitivityNotSwept(r)) out << "  " << line << "\n";
    for (const ParentSensitivity& p : r.parents) {
        out << "\nparent " << visible(sensitivityParent(p)) << "\n";
        tableChildren(out, p);
        tableSwaps(out, r, p);
        tableCritical(out, r, "most critical", p.critical, false);
    }
    // With one parent this table would repeat the one just printed. From two on, the parent column
    // is needed to tell whose child is meant.
    if (r.parents.size() > 1) {
        out << "\n";
        tableCritical(out, r, "most critical over every parent", r.critical, true);
    }
}

// True as well when nothing was swept but some parents were too large, so that the CSV can still
// report their number.
bool hasSensitivityCsv(const RunResult& run) {
    return run.sensitivity.requested && (!run.sensitivity.parents.empty() || run.sensitivity.largerParents > 0);
}

void renderSensitivityCsv(std::ostream& out, const RunResult& run) {
    const SensitivityResult& r = run.sensitivity;
    // The header is written without testing requested; hasSensitivityCsv answers whether there is
    // a table to ask for.
    out << "parent_level,parent_place,parent_name,child_level,child_place,child_name,kind,weight,lower,upper,lower_swap,upper_swap,threshold,rising,"
           "falling,absolute,relative,method,swaps\r\n";
    for (const ParentSensitivity& p : r.parents) {
        for (const ChildSensitivity& c : p.children) csvChild(out, r, p, c);
        csvCritical(out, r, p.critical, "critical_");
    }
    // These rows are written even for a single parent, where the text table and the HTML leave the
    // overall changes out.
    csvCritical(out, r, r.critical, "overall_");
    // The kind column carries the reason and the last column, swaps, the number of parents left
    // out.
    if (r.deeperParents > 0) out << ",,,,,,not_swept,,,,,,,,,,,," << r.deeperParents << "\r\n";
    if (r.largerParents > 0) out << ",,,,,,not_swept_large,,,,,,,,,,,," << r.largerParents << "\r\n";
}
