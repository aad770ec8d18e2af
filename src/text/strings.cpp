/*
 * Reads "L.k" positions loosely or strictly, and lists places in text order by walking decimal
 * prefixes, without sorting.
 */
#include "text/strings.h"

#include "text/numbers.h"
#include "text/texS.h"

std::pair<int, int> splitPosition(const std::string& text) {
    if (text.find('.') == std::string::npos) return {0, 0};
    std::vector<std::string> pieces = texS(text).split('.');
    int level = 0;
    int node = 0;
    // "3." gives one piece, since split drops an empty last one.
    if (pieces.size() < 2 || !leadingInt(pieces[0], level) || !leadingInt(pieces[1], node)) {
        return {0, 0};
    }
    return {level, node};
}

bool canonicalPosition(const std::string& text, int& level, int& place) {
    std::size_t dot = text.find('.');
    auto number = [&text](std::size_t from, std::size_t to, int& value) {
        // Nine digits reach at most 999999999, which fits a 32-bit int.
        if (from >= to || to - from > 9 || (text[from] == '0')) return false;
        value = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    return dot != std::string::npos && number(0, dot, level) && number(dot + 1, text.size(), place);
}

std::vector<int> placesInTextOrder(int n) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(n));
    long long k = 1;
    for (int i = 0; i < n; ++i) {
        order.push_back(static_cast<int>(k));
        // For n = 12, after 1, 10, 11, 12 the next step would pass n, so k drops to 1 and steps to
        // 2.
        if (k * 10 <= n) {
            k *= 10;
        } else {
            while (k % 10 == 9 || k + 1 > n) k /= 10;
            ++k;
        }
    }
    return order;
}
