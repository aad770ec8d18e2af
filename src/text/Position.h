// Position: where a node stands in a hierarchy, written "L.k": level L and place k within
// the level, both from 1. The readers, the hierarchy and the reports read and write
// positions only through these functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Position {
    int level = 0;
    int place = 0;

    bool operator==(const Position& other) const { return level == other.level && place == other.place; }
};

// "L.k".
std::string formatPosition(const Position& position);

// A position written exactly as the structure writes it: "L.k" with decimal numbers without
// sign or leading zero. Nothing for any other text.
std::optional<Position> parsePosition(std::string_view text);

// A position as the input checks read it: two pieces joined by "." (a final "." is dropped),
// each a whole integer ("02.3" and "+2.3" read as 2.3). Nothing for any other text.
std::optional<Position> readPosition(const std::string& text);

// A position as the report's labels read it: the leading decimal integer of each of the first
// two "."-pieces ("12.4x" gives 12.4, "1.2.3" gives 1.2). Nothing where either piece does not
// begin with a number.
std::optional<Position> leadingPosition(const std::string& text);

// The places 1 .. n in the order of their decimal texts (1, 10, 11, ..., 2, 3, ...): the
// order in which the positions "L.k" of one level sort as texts.
std::vector<int> placesInTextOrder(int n);
