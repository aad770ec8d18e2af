// ArcText: the arc texts of a preference list, "(first,second):intensity", cut and read.
// arcOf reads one arc; forEachArc walks a whole list, reading arcs as written in one pass.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/numbers.h"

namespace arcText {

// Reads "(first,second):intensity" into ((first, second), intensity), without taking a
// copy of the text.
std::pair<std::pair<std::string, std::string>, double> arcOf(std::string_view text);
// An arc's ends as views into its text, and its intensity.
struct ArcView {
    std::string_view first;
    std::string_view second;
    double intensity = 0.0;
};
// What arcOf reads, without a string built, for an arc whose first end holds no "("
// but at its start and whose second end no ")" but at its end (every arc as written);
// nothing for any other arc.
std::optional<ArcView> plainArcOf(std::string_view text);
// Whether an arc's number is a whole number or a fraction "a/b" of two (a ratio as written):
// what may end an arc text before a comma, on either scale.
bool isArcNumber(std::string_view text);
// Where the arc text that starts at list[start] of one parent's arc list
// "(a,b):1,(b,c):2" ends: at the comma that separates it from the next arc, or at the
// list's end. A comma separates two arcs when the text between it and the ":" before it
// (holding no "," or ":") is an arc number; any other comma belongs to an arc text.
std::size_t arcTextEnd(std::string_view list, std::size_t start);
// An arc as written, "(first,second):number": ends that are not empty and hold none of
// "(),:", and a plain decimal number (isPlainDecimal) up to the next "," or the list's
// end. Its arc text is list[start, end), and plainArcOf reads these ends from it.
struct WrittenArc {
    std::string_view first;
    std::string_view second;
    std::string_view number;
    std::size_t end = 0;
};
// The arc as written that starts at list[start], read in one pass; nothing when the
// text there is any other arc text.
std::optional<WrittenArc> writtenArcAt(std::string_view list, std::size_t start);
// The arcs of the list in order, as arcTextEnd cuts them: each arc as written goes
// to written(WrittenArc) without being cut and read again, any other arc text to
// other(text). Stops early once either returns false.
template <typename Written, typename Other>
void forEachArc(std::string_view list, const Written& written, const Other& other);
// The list cut at arc boundaries into at most `count` pieces of about equal length,
// so that the arc texts of the pieces, in order, are those of the whole list.
std::vector<std::string_view> arcListPieces(std::string_view list, std::size_t count);

}  // namespace arcText

inline bool arcText::isArcNumber(std::string_view text) {
    if (isWholeDouble(text)) return true;
    const std::size_t slash = text.find('/');
    return slash != std::string_view::npos && isWholeDouble(text.substr(0, slash)) && isWholeDouble(text.substr(slash + 1));
}

inline std::size_t arcText::arcTextEnd(std::string_view list, std::size_t start) {
    std::size_t colon = std::string_view::npos;  // the last ":" with no "," after it
    for (std::size_t i = start; i < list.size(); ++i) {
        if (list[i] == ':') {
            colon = i;
        } else if (list[i] == ',') {
            if (colon != std::string_view::npos && isArcNumber(list.substr(colon + 1, i - colon - 1))) return i;
            colon = std::string_view::npos;
        }
    }
    return list.size();
}

inline std::optional<arcText::WrittenArc> arcText::writtenArcAt(std::string_view list, std::size_t start) {
    const std::size_t size = list.size();
    auto endOfEnd = [list, size](std::size_t at) {  // the first of "(),:" from `at`
        while (at < size && list[at] != '(' && list[at] != ')' && list[at] != ',' && list[at] != ':') ++at;
        return at;
    };
    if (start >= size || list[start] != '(') return std::nullopt;
    const std::size_t comma = endOfEnd(start + 1);
    if (comma == start + 1 || comma == size || list[comma] != ',') return std::nullopt;
    const std::size_t close = endOfEnd(comma + 1);
    if (close == comma + 1 || close + 1 >= size || list[close] != ')' || list[close + 1] != ':') return std::nullopt;
    const std::size_t number = close + 2;
    std::size_t end = number;
    while (end < size && ((list[end] >= '0' && list[end] <= '9') || list[end] == '.' || list[end] == '-')) ++end;
    if (end < size && list[end] != ',') return std::nullopt;
    const std::string_view digits = list.substr(number, end - number);
    if (!isPlainDecimal(digits)) return std::nullopt;
    return WrittenArc{list.substr(start + 1, comma - start - 1), list.substr(comma + 1, close - comma - 1), digits, end};
}

template <typename Written, typename Other>
void arcText::forEachArc(std::string_view list, const Written& written, const Other& other) {
    for (std::size_t start = 0; start < list.size();) {
        if (const std::optional<WrittenArc> arc = writtenArcAt(list, start)) {
            if (!written(*arc)) return;
            start = arc->end + 1;
            continue;
        }
        const std::size_t end = arcTextEnd(list, start);
        if (!other(list.substr(start, end - start))) return;
        start = end + 1;
    }
}
