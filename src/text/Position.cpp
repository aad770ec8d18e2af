/*
 * Converts between a level and place pair and its "L.k" text, with readers of different
 * strictness. parsePosition scans the characters itself and takes only two plain positive numbers;
 * readPosition and leadingPosition split the text with texS, the first requiring exactly two
 * pieces, the second ignoring further ones. All three return nullopt for text they refuse.
 */
#include "text/Position.h"

#include <charconv>

#include "text/numbers.h"
#include "text/texS.h"

std::string formatPosition(const Position& position) {
    // Written into one buffer: a hierarchy of a million nodes formats a million positions.
    // Either number takes at most 11 characters.
    char text[32];
    char* dot = std::to_chars(text, text + 15, position.level).ptr;
    *dot = '.';
    char* end = std::to_chars(dot + 1, text + sizeof text, position.place).ptr;
    return std::string(text, end);
}

std::optional<Position> parsePosition(std::string_view text) {
    const std::size_t dot = text.find('.');
    auto number = [&text](std::size_t from, std::size_t to, int& value) {
        // Nine digits at most keep the value within an int. Refusing a leading 0 rules out both
        // "01" and 0 itself.
        if (from >= to || to - from > 9 || text[from] == '0') return false;
        value = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    Position position;
    if (dot == std::string_view::npos || !number(0, dot, position.level) ||
        !number(dot + 1, text.size(), position.place)) {
        return std::nullopt;
    }
    return position;
}

std::optional<Position> readPosition(const std::string& text) {
    const std::vector<std::string> pieces = texS(text).split('.');
    Position position;
    if (pieces.size() != 2 || !wholeInt(pieces[0], position.level) || !wholeInt(pieces[1], position.place)) {
        return std::nullopt;
    }
    return position;
}

std::optional<Position> leadingPosition(const std::string& text) {
    if (text.find('.') == std::string::npos) return std::nullopt;
    const std::vector<std::string> pieces = texS(text).split('.');
    Position position;
    if (pieces.size() < 2 || !leadingInt(pieces[0], position.level) || !leadingInt(pieces[1], position.place)) {
        return std::nullopt;
    }
    return position;
}

// Lists 1 to n sorted as text by walking the digits: append a 0 if that fits, else step to the
// next number, dropping last digits that are exhausted. For n = 12 this gives 1, 10, 11, 12, 2, 3
// and on to 9.
std::vector<int> placesInTextOrder(int n) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    // Wider than int because k * 10 can pass the int range when n is large.
    long long k = 1;
    for (int i = 0; i < n; ++i) {
        order.push_back(static_cast<int>(k));
        if (k * 10 <= n) {
            k *= 10;
        } else {
            while (k % 10 == 9 || k + 1 > n) k /= 10;
            ++k;
        }
    }
    return order;
}
