#include "text/strings.h"

#include "text/numbers.h"
#include "text/texS.h"

std::pair<int, int> splitPosition(const std::string& text) {
    if (text.find('.') == std::string::npos) return {0, 0};
    std::vector<std::string> pieces = texS(text).split('.');
    int level = 0;
    int node = 0;
    if (pieces.size() < 2 || !leadingInt(pieces[0], level) || !leadingInt(pieces[1], node)) {
        return {0, 0};
    }
    return {level, node};
}
