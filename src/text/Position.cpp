#include "text/Position.h"

#include <charconv>

#include "text/numbers.h"
#include "text/strings.h"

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
    // One pass: the level's digits up to the dot, then the place's up to the end (a loop
    // rather than a search for the dot: a position is a few bytes long).
    std::size_t at = 0;
    auto number = [&text, &at](int& value) {
        const std::size_t from = at;
        value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            if (at - from == 9) return false;
            value = value * 10 + (text[at] - '0');
        }
        return at > from && text[from] != '0';
    };
    Position position;
    if (!number(position.level) || at == text.size() || text[at] != '.') return std::nullopt;
    ++at;
    if (!number(position.place) || at != text.size()) return std::nullopt;
    return position;
}

std::optional<Position> readPosition(const std::string& text) {
    const std::vector<std::string> pieces = splitAt(text, '.');
    Position position;
    if (pieces.size() != 2 || !wholeInt(pieces[0], position.level) || !wholeInt(pieces[1], position.place)) {
        return std::nullopt;
    }
    return position;
}

std::optional<Position> leadingPosition(const std::string& text) {
    if (text.find('.') == std::string::npos) return std::nullopt;
    const std::vector<std::string> pieces = splitAt(text, '.');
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
