#include "text/strings.h"

std::vector<std::string> splitAt(std::string text, char sep) {
    std::vector<std::string> pieces;
    pieces.reserve(countOf(text, sep) + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            // The last piece takes the text's storage when it is the whole text.
            pieces.push_back(start == 0 ? std::move(text) : text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    return pieces;
}
