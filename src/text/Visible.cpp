/*
 * Escapes control characters in UTF-8 text as readable ASCII. A first scan looks for a control,
 * and text without one is copied unchanged; otherwise a second pass rebuilds it. Both passes use
 * the same test and line feed flag, so they agree on what to escape.
 */
#include "text/Visible.h"

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The length of the control character at text[i] (1 for C0 or DEL, 2 for C1 in UTF-8), or 0.
std::size_t controlAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return 1;
    // A 0xC2 that ends the text or stands before a byte outside 0x80..0x9F is no control and is
    // kept.
    if (byte == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0x9F) return 2;
    }
    return 0;
}

std::string escaped(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = controlAt(text, i);
        if (length == 0 || (keepLineFeeds && text[i] == '\n')) {
            out += text[i++];
            continue;
        }
        const auto code = static_cast<unsigned char>(length == 1 ? text[i] : text[i + 1]);
        out += length == 1 ? "\\x" : "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
        i += length;
    }
    return out;
}

bool hasControlsBut(std::string_view text, bool keepLineFeeds) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Printable ASCII and the lead bytes of other characters than C1 need no look.
        if (byte >= 0x20 && byte != 0x7F && byte != 0xC2) continue;
        if (controlAt(text, i) > 0 && !(keepLineFeeds && byte == '\n')) return true;
    }
    return false;
}

}  // namespace


std::string visible(std::string_view text) {
    return hasControlsBut(text, false) ? escaped(text, false) : std::string(text);
}

std::string visibleLines(std::string_view text) {
    return hasControlsBut(text, true) ? escaped(text, true) : std::string(text);
}
