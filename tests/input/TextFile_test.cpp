// Reading a text input up to its first NUL byte: the NUL's line, counted the way the readers
// count lines ("\n", "\r" or "\r\n" ends one), and the text kept before that line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/TextFile.h"

TEST(AppendUntilNul, GivesTheLineOfTheFirstNulAndKeepsTheLinesBefore) {
    struct Case { std::string text; std::size_t line; std::string kept; };
    const std::vector<Case> cases = {
        {"name:{A};\nbase:{2};\n", 0, "name:{A};\nbase:{2};\n"},
        {std::string("\0x", 2), 1, ""},
        {std::string("a\nb\0c\nd", 7), 2, "a\n"},
        {std::string("a\r\nb\rc\0", 7), 3, "a\r\nb\r"},
        {std::string("a\n\0", 3), 2, "a\n"},
        {std::string("a\r\0", 3), 2, "a\r"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::string text;
        EXPECT_EQ(c.line, appendUntilNul(in, text)) << c.text;
        EXPECT_EQ(c.kept, text) << c.text;
    }
}

TEST(AppendUntilNul, FindsANulBeyondTheFirstChunk) {
    std::string big(200000, 'x');
    big[100] = '\n';
    big[150000] = '\0';
    std::istringstream in(big);
    std::string text;
    EXPECT_EQ(2u, appendUntilNul(in, text));
    EXPECT_EQ(big.substr(0, 101), text);
}
