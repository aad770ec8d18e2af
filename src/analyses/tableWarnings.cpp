/*
 * Turns the rows of a comparison table into warnings about weakly supported ratings. tableWarnings
 * builds a graph with one edge per row, collects vertices of degree one and then the bridges worth
 * naming, both capped at `listed`. gameLines then walks the rows once to find the lines, opponents
 * and game counts of what was collected, so it has to run after both lists are final. Its result
 * vectors run parallel to those lists, and the messages are put together by index from the two.
 * warningText adds the program name and the place.
 */
#include "analyses/tableWarnings.h"

#include <utility>

#include "flow/Bridges.h"
#include "text/Visible.h"

namespace {

// An item's name in quotes, its control characters escaped so that a warning stays one line.
std::string named(const PairsTable& table, int item) {
    return "\"" + visible(table.items[static_cast<std::size_t>(item)]) + "\"";
}

// Only a count of exactly 1 takes the singular: 1 gives "1 item", while 0 and 2 give "0 items" and
// "2 items".
std::string counted(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A bridge with its sides told apart: `near` is its end on the smaller side.
struct Join {
    Bridges::Bridge bridge;
    bool childSmaller = true;
    std::size_t smaller = 0;
    int near = 0;
    int far = 0;
};

Join joinOf(const Bridges::Bridge& bridge) {
    // With 10 items in the component and 7 on the child's side, the other side is smaller: smaller
    // is 3 and near is the parent. An even split, 5 and 5, goes to the child's side.
    const bool child = bridge.childSide <= bridge.component - bridge.childSide;
    return {bridge, child, child ? bridge.childSide : bridge.component - bridge.childSide,
            child ? bridge.child : bridge.parent, child ? bridge.parent : bridge.child};
}

std::string joinMessage(const PairsTable& table, const Bridges& bridges, const Join& join, std::size_t count) {
    const std::size_t rest = join.bridge.component - join.smaller;
    const std::string games = count == 1 ? "game" : std::to_string(count) + " games";
    // One item alone on its side gets here only with a degree other than one, as tableWarnings
    // skips the rest: it has met the same opponent in several rows, which the graph search treats
    // as one bridge.
    if (join.smaller == 1) {
        return named(table, join.near) + " is joined to the other " + counted(rest, "item", "items") + " only by its " +
               games + " with " + named(table, join.far);
    }
    constexpr std::size_t kNamed = 3;
    const std::vector<int> side = bridges.side(join.bridge, join.childSmaller, kNamed);
    std::string names;
    for (std::size_t i = 0; i < side.size(); ++i) names += (i == 0 ? "" : ", ") + named(table, side[i]);
    // The remainder is taken from the names actually returned: a side of 5 with 3 names listed
    // ends in "and 2 more".
    if (join.smaller > side.size()) names += " and " + std::to_string(join.smaller - side.size()) + " more";
    return std::to_string(join.smaller) + " items (" + names + ") are joined to the other " + std::to_string(rest) +
           " only by the " + games + " between " + named(table, join.near) + " and " + named(table, join.far);
}

// The line of the first row of each listed single game and bridge, the single games' other
// ends and the bridges' games: one pass over the rows.
struct GameLines {
    std::vector<std::uint32_t> single;
    std::vector<int> opponent;
    std::vector<std::uint32_t> joins;
    std::vector<std::size_t> games;
};

GameLines gameLines(const PairsTable& table, const std::vector<int>& single, const std::vector<Join>& joins) {
    GameLines lines{std::vector<std::uint32_t>(single.size(), 0), std::vector<int>(single.size(), -1),
                    std::vector<std::uint32_t>(joins.size(), 0), std::vector<std::size_t>(joins.size(), 0)};
    // Per item: the listed single game it has (its index), and the listed bridge whose child
    // it is (a vertex is the child of one tree edge at most).
    std::vector<std::pair<int, int>> marks(table.items.size(), {-1, -1});
    for (std::size_t i = 0; i < single.size(); ++i) marks[static_cast<std::size_t>(single[i])].first = static_cast<int>(i);
    for (std::size_t j = 0; j < joins.size(); ++j) marks[static_cast<std::size_t>(joins[j].bridge.child)].second = static_cast<int>(j);
    // Gives the index in `joins` of the bridge from this child to this parent, or -1. The mark
    // alone is not enough: the child may have games with other items too, and only those with the
    // bridge's parent belong to it.
    const auto bridgeOf = [&](int child, int other) -> int {
        const int j = marks[static_cast<std::size_t>(child)].second;
        return j >= 0 && joins[static_cast<std::size_t>(j)].bridge.parent == other ? j : -1;
    };
    for (const PairsTable::Row& row : table.rows) {
        // The row is tried both ways round, since either item may be the listed single or the
        // bridge's child. A bridge matches in one direction only, so its game is counted once.
        for (const auto& [item, other] : {std::pair{row.first, row.second}, std::pair{row.second, row.first}}) {
            const int s = marks[static_cast<std::size_t>(item)].first;
            if (s >= 0) {
                lines.single[static_cast<std::size_t>(s)] = row.line;
                lines.opponent[static_cast<std::size_t>(s)] = other;
            }
            const int j = bridgeOf(item, other);
            if (j < 0) continue;
            if (lines.games[static_cast<std::size_t>(j)]++ == 0) lines.joins[static_cast<std::size_t>(j)] = row.line;
        }
    }
    return lines;
}

}  // namespace

std::vector<TableWarning> tableWarnings(const PairsTable& table, std::size_t listed) {
    const std::vector<PairsTable::Row>& rows = table.rows;
    const EdgeGraph graph(static_cast<int>(table.items.size()), rows.size(),
                          [&rows](std::size_t i) { return std::pair<int, int>{rows[i].first, rows[i].second}; });
    std::vector<int> single;
    std::size_t singles = 0;
    for (int v = 0; v < graph.vertexCount(); ++v) {
        if (graph.degree(v) != 1) continue;
        // The list stops at `listed` but the count goes on, so with 13 such items and a limit of
        // 10 the closing warning speaks of 3 more.
        if (single.size() < listed) single.push_back(v);
        ++singles;
    }
    const Bridges bridges(graph);
    std::vector<Join> joins;
    std::size_t joined = 0;
    for (const Bridges::Bridge& bridge : bridges.list()) {
        const Join join = joinOf(bridge);
        // A lone item's one game is a single game, and two items joined to nothing else
        // have no rest to be joined to.
        if ((join.smaller == 1 && graph.degree(join.near) == 1) || bridge.component == 2) continue;
        if (joins.size() < listed) joins.push_back(join);
        ++joined;
    }
    const GameLines lines = gameLines(table, single, joins);
    std::vector<TableWarning> warnings;
    for (std::size_t i = 0; i < single.size(); ++i) {
        warnings.push_back({lines.single[i], named(table, single[i]) + " has a single game (with " +
                                                 named(table, lines.opponent[i]) + "): its rating rests on it alone"});
    }
    if (singles > single.size()) {
        warnings.push_back({0, counted(singles - single.size(), "more item has", "more items have") + " a single game"});
    }
    for (std::size_t j = 0; j < joins.size(); ++j) {
        warnings.push_back({lines.joins[j], joinMessage(table, bridges, joins[j], lines.games[j])});
    }
    if (joined > joins.size()) {
        warnings.push_back({0, counted(joined - joins.size(), "more part of the table is", "more parts of the table are") +
                                   " joined to the rest only by the games of one pair"});
    }
    return warnings;
}

std::string warningText(const std::string& file, const TableWarning& warning) {
    const std::string place = warning.line > 0 ? file + ":" + std::to_string(warning.line) : file;
    return "korvan: " + place + ": warning: " + warning.message + "\n";
}
