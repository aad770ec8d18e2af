/*
 * Keeps a file's raw text beside an index of line starts, so that an item known only in blank-free
 * form can be traced back to a line and column. The constructor fills both once, and the lookups
 * only read them. The search tries each occurrence of the item's first character and lets the
 * matcher decide.
 */
#include "input/SourceText.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "input/Statements.h"
#include "input/TextFile.h"
#include "text/strings.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Bytes with the high bit set count as name characters, so a UTF-8 letter is not taken for a
// token's end.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); }

}  // namespace

SourceText::SourceText(const std::string& path) : SourceText(InputFile(path)) {}

SourceText::SourceText(const InputFile& input) {
    // What the reader refuses to open stays unread here too (the reader reports why); a
    // text is kept up to the line of its first NUL byte, where the reader stops.
    std::size_t size = 0;
    if (input.held() != nullptr) {
        text_ = *input.held();
    } else if (unreadableReason(input.name(), size).empty()) {
        std::ifstream in(input.name(), std::ios::binary);
        appendUntilNul(in, text_, size);
    }
    // Three spaces replace the three bytes, so no offset shifts.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) text_.replace(0, 3, "   ");
    // One offset per line, reserved at once: the index is the only per-line cost.
    starts_.reserve(countOf(text_, '\n') + 1);
    // A final newline opens no further line: "a\nb\n" gives starts 0 and 2, and an empty text
    // gives none.
    for (std::size_t begin = 0; begin < text_.size();) {
        starts_.push_back(begin);
        begin = std::min(text_.find('\n', begin), text_.size()) + 1;
    }
}

std::string_view SourceText::line(std::size_t index) const {
    const std::size_t begin = starts_[index];
    const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : std::min(text_.find('\n', begin), text_.size());
    return std::string_view(text_).substr(begin, end - begin);
}

bool SourceText::matchesAt(std::size_t at, const std::string& item) const {
    const bool lineStart = at == 0 || text_[at - 1] == '\n';
    if (!lineStart && isNameChar(text_[at - 1]) && isNameChar(item[0])) return false;
    std::size_t k = 0;
    for (std::size_t i = at; i < text_.size(); ++i) {
        const char c = text_[i];
        if (c == '\n') {
            if (k == item.size()) return true;
            continue;
        }
        // The item is complete, so the next character decides: "12" is refused in "123" but
        // accepted in "12,".
        if (k == item.size()) return !(isNameChar(c) && isNameChar(item.back()));
        if (c == item[k]) {
            ++k;
        } else if (!isBlank(c) || k == 0) {
            return false;
        }
    }
    return k == item.size();
}

std::pair<std::size_t, std::size_t> SourceText::locate(std::size_t line, const std::string& item) const {
    const std::size_t from = line == 0 ? 0 : line - 1;
    if (from >= starts_.size()) return {std::max<std::size_t>(line, 1), 1};
    if (!item.empty()) {
        // `l` follows `at` across newlines, keeping starts_[l] the start of the current line. In
        // "ab\n cd", "cd" is met at offset 4 with l = 1 and starts_[1] = 3, giving (2, 2).
        for (std::size_t at = starts_[from], l = from; at < text_.size(); ++at) {
            if (text_[at] == '\n') {
                ++l;
            } else if (text_[at] == item[0] && matchesAt(at, item)) {
                return {l + 1, at - starts_[l] + 1};
            }
        }
    }
    const std::size_t first = this->line(from).find_first_not_of(" \t");
    return {from + 1, first == std::string_view::npos ? 1 : first + 1};
}
