#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/Visible.h"
#include "text/Width.h"

namespace {

using namespace std::string_literals;

struct Case {
    std::string text;
    std::string shown;       // by visible()
    std::string shownLines;  // by visibleLines()
};

}  // namespace

// Control characters become escapes that a reader sees and a terminal does not act on;
// everything else, valid UTF-8 or not, stays byte for byte.
TEST(Visible, EscapesControlCharactersOnly) {
    const std::vector<Case> cases = {
        {"Price", "Price", "Price"},
        {"", "", ""},
        {"Ni\xC3\xB1o \xE4\xB8\xAD \xF0\x9F\x98\x80", "Ni\xC3\xB1o \xE4\xB8\xAD \xF0\x9F\x98\x80",
         "Ni\xC3\xB1o \xE4\xB8\xAD \xF0\x9F\x98\x80"},
        {"a\\x1b", "a\\x1b", "a\\x1b"},                          // a backslash is kept
        {"\xFF\xFE" "A \xC0\x9B", "\xFF\xFE" "A \xC0\x9B", "\xFF\xFE" "A \xC0\x9B"},  // not UTF-8: kept
        {"\x1b]0;title\x07", "\\x1b]0;title\\x07", "\\x1b]0;title\\x07"},  // sets a window title
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H", "\\x1b[2J\\x1b[H"},            // clears the screen
        {"Nul\0Name"s, "Nul\\x00Name", "Nul\\x00Name"},
        {"a\tb\rc\x7f", "a\\x09b\\x0dc\\x7f", "a\\x09b\\x0dc\\x7f"},
        {"two\nlines\n", "two\\x0alines\\x0a", "two\nlines\n"},
        {"csi\xC2\x9B" "2J \xC2\x85 \xC2\xA0", "csi\\u009b2J \\u0085 \xC2\xA0", "csi\\u009b2J \\u0085 \xC2\xA0"},
        {"\xC2", "\xC2", "\xC2"},  // a lead byte at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visible(c.text), c.shown) << c.shown;
        EXPECT_EQ(visibleLines(c.text), c.shownLines) << c.shown;
    }
}

// An escaped name pads as wide as it prints: the escapes are ASCII.
TEST(Visible, EscapesPadToTheirPrintedWidth) {
    const std::string shown = visible("\x1b[31mred\xC2\x9B");
    EXPECT_EQ(shown, "\\x1b[31mred\\u009b");
    EXPECT_EQ(displayWidth(shown), shown.size());
    EXPECT_EQ(padded(shown, 20, true), shown + std::string(20 - shown.size(), ' '));
}
