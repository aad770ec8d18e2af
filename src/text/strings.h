// String helpers used across korvan: splitting text, joining containers into text and
// counting a character.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How many times `c` stands in the text. Counted in runs of at most 255 characters into a
// byte, which the compiler turns into many comparisons at a time: several times faster than
// std::count on the megabytes of a large file.
inline std::size_t countOf(std::string_view text, char c) {
    std::size_t count = 0;
    for (std::size_t run = 0; run < text.size(); run += 255) {
        unsigned char inRun = 0;
        for (const char x : text.substr(run, 255)) inRun += x == c;
        count += inRun;
    }
    return count;
}

// Cuts the text at every `sep` and returns the pieces in order, consuming the text.
// Adjacent or leading separators give empty pieces; a final separator gives none. Every
// split of a description file at ";", ",", ":" or "." goes through here.
std::vector<std::string> splitAt(std::string text, char sep);

// Joins the elements with `sep` between them, in the container's order, written with
// the stream's default formatting (doubles with 6 significant digits).
template <typename Container>
std::string sjoin(const Container& items, char sep) {
    std::ostringstream out;
    bool first = true;
    for (const auto& item : items) {
        if (!first) out << sep;
        out << item;
        first = false;
    }
    return out.str();
}
