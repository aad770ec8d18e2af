// tableWarnings: where a table of comparisons says little about a rating, for the warnings
// of a --pairs run and of --check: items with a single game, and parts of the table joined
// to the rest by the games of one pair alone (a bridge of the comparison graph, the rows on
// one pair merged), so that their ratings against the rest rest on those games.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/PairsCsv.h"

struct TableWarning {
    std::uint32_t line = 0;  // the line of the game it names (0: it names none)
    std::string message;     // one line, no "warning:" and no place
};

// The warnings of `table` over all its rows (criteria make no difference: the items' ratings
// are one level's): each item with a single game, in item order, then each bridge other than
// a single game's, in the order of a depth-first search from the first item; at most `listed`
// of each, and then one warning counting the others. O(rows + items): one pass to build the
// graph, one search, one pass for the lines; 8 bytes per row while it runs.
std::vector<TableWarning> tableWarnings(const PairsTable& table, std::size_t listed = 10);

// A warning as a run prints it on standard error: "korvan: FILE:LINE: warning: MESSAGE" (no
// ":LINE" for one that names no game), with its line end.
std::string warningText(const std::string& file, const TableWarning& warning);
