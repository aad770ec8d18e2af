// Where the checker places an item in the file as written, and what it warns about in the
// raw text.
#include "input/Checker.h"
#include "reader_test_util.h"

TEST(SourceText, LocatesWholeItemsAcrossBlanksAndLines) {
    TempFile file("\xEF\xBB\xBFname: {Cities};\nstructure: {Criteria:{C1, C},\n   Cities:{ 3 . 1 ,C};\n");
    const SourceText source(file.path());
    struct Case {
        std::size_t from;
        std::string item;
        std::pair<std::size_t, std::size_t> at;
    };
    const Case cases[] = {
        {1, "name:", {1, 4}},            // after the byte-order mark
        {2, "C", {2, 27}},               // not inside "Criteria" or "C1"
        {2, "3.1", {3, 13}},             // blanks of the file skipped
        {2, "Cities:", {3, 4}},          // from the given line on
        {1, "missing", {1, 4}},          // not found: the line's first character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(source.locate(c.from, c.item), c.at);
    }
}

// Problems of one statement come in the file's order: each search goes on from the previous
// match, a repeated item is its next writing, and one out of order is found by wrapping round.
TEST(SourceText, LocatesProblemsOfAStatementInTurn) {
    TempFile file("name: {X};\npreferences: {1.1:{(2.9,2.1):1, (2.9,2.3):1},\n  2.9:{(2.9,2.1):1}};\nbase: {2.9};\n");
    const SourceText source(file.path());
    struct Case {
        std::string item;
        std::pair<std::size_t, std::size_t> at;
    };
    const Case cases[] = {
        {"2.9", {2, 21}},        // the first writing
        {"2.9", {2, 34}},        // again: the next one
        {"(2.9,2.3)", {2, 33}},  // the arc around the previous match
        {"2.9", {3, 3}},         // again: after its previous match, on the next line
        {"1.1:", {2, 15}},       // out of order: found from the statement's start
        {"(2.9,2.1)", {2, 20}},  // on from there
        {"2.9", {3, 9}},         // after its previous match still
        {"2.9", {2, 21}},        // none after it in the statement (base's is another's): round
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(source.locateNext(2, cases[k].item), cases[k].at);
    }
    EXPECT_EQ(source.locateNext(2, "missing"), source.locate(2, "missing"));
    EXPECT_EQ(source.locateNext(4, "2.9"), (std::pair<std::size_t, std::size_t>{4, 8}));
}

TEST(Checker, RawTextWarnsAboutControlCharactersAndBlanksInNames) {
    TempFile file("structure: {Cities:{S\xC3\xA3o Paulo, Rio\x01}};\n# a comment: with blanks\n");
    std::vector<Diagnostic> out;
    checkRawText(SourceText(file.path()), file.path(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].message, "control character U+0001");
    EXPECT_EQ(out[0].column, 36u);
    EXPECT_EQ(out[1].message, "'S\xC3\xA3o Paulo' is read as 'S\xC3\xA3oPaulo': blanks are removed from names");
    EXPECT_EQ(out[1].column, 21u);
}
