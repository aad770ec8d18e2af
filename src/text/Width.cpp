/*
 * Measures UTF-8 text in terminal columns and pads cells by that measure. Characters beyond ASCII
 * are decoded one by one and tested against ranges for zero and two columns. Widening and padding
 * share the measure, so a width gathered over a column's cells fits when they are padded.
 */
#include "text/Width.h"

#include <algorithm>

namespace {

// Decodes the character at text[i]; advances i past it. An invalid byte decodes as itself.
char32_t decode(std::string_view text, std::size_t& i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    // Also catches a sequence cut off by the end of the text, which the loop below would read
    // past.
    if (length <= 1 || i + length > text.size()) {
        ++i;
        return byte;
    }
    // The mask keeps the lead byte's payload: E4 B8 AD starts with 4 and ends as 0x4E2D, two
    // columns wide.
    char32_t code = byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next >> 6) != 0x2) {
            // Only the lead byte is passed, so the byte that broke the sequence is decoded afresh.
            ++i;
            return byte;
        }
        code = (code << 6) | (next & 0x3F);
    }
    i += length;
    return code;
}

bool isCombining(char32_t c) {
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200D;
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) ||
           (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t displayWidth(std::string_view text) {
    // ASCII text, a report's numbers and most names, is one column a byte.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return text.size();
    }
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {  // ASCII, the usual case: one column, nothing to decode
            ++width;
            ++i;
            continue;
        }
        const char32_t c = decode(text, i);
        width += isCombining(c) ? 0 : isWide(c) ? 2 : 1;
    }
    return width;
}

std::string padded(const std::string& text, std::size_t width, bool alignLeft) {
    const std::size_t used = displayWidth(text);
    // Compared before subtracting, since the unsigned difference would wrap for text wider than
    // the column.
    const std::string blanks(used < width ? width - used : 0, ' ');
    return alignLeft ? text + blanks : blanks + text;
}

std::size_t widenedFor(std::size_t width, std::string_view cell) {
    // From width 10, a cell of 75 columns gives 60.
    return std::max(width, std::min(displayWidth(cell), kPaddedColumns));
}
