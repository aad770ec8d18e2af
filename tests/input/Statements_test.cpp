// Turning a description file into statements, the key and brace checks, and the split
// of one statement into key and value.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/Statements.h"
#include "input/HierarchyFile.h"
#include "input/SourceText.h"
#include "input/reader_test_util.h"

using Statements = std::vector<std::string>;

// Each row goes through a real temporary file, so reading, comment cutting and splitting are
// tested together. The expected texts hold no blanks, tabs or line ends: " na me : {Big Car}\t;"
// comes back as "name:{BigCar}". The final ';' is optional and adds no empty statement after
// itself.
TEST(PreloadText, CutsTheFileIntoStatements) {
    struct Case { std::string file; Statements expected; };
    // Only ';' separates statements, so "name:{A}\nlevels:{B}" comes back as the single text
    // "name:{A}levels:{B}". The statement that stops the cutting is itself kept, even when empty:
    // "name:{A};;levels:{B};" gives "name:{A}" and "". The later checks need that last text to
    // have something to report.
    const std::vector<Case> cases = {
        {"name:{Car};", {"name:{Car}"}},
        {"name:{Car}", {"name:{Car}"}},
        {" na me : {Big Car}\t;", {"name:{BigCar}"}},
        {"\tlevels:{A, \tB\t\t ,C}  ;", {"levels:{A,B,C}"}},
        {"levels:{A,B} # comment\n", {"levels:{A,B}"}},
        {"levels:{A,B}#!x\n", {"levels:{A,B}"}},
        {"# only a comment\n   # indented comment\nname:{A};", {"name:{A}"}},
        {"\t \n\nname:{A};\n \t\n", {"name:{A}"}},
        // A statement runs over lines; line breaks separate nothing.
        {"levels:{A,\n  B};name:\n{C}", {"levels:{A,B}", "name:{C}"}},
        {"name:{A}\nlevels:{B}", {"name:{A}levels:{B}"}},
        // "#!" lines are kept whole: no comment cut; the line end is not part of the line.
        {"#!name:{X#1};\n", {"name:{X#1}"}},
        {" # ! name:{X};\n", {"name:{X}"}},
        {"#!name:{X}\r\n", {"name:{X}"}},
        // A carriage return ends a line, alone or before a newline.
        {"name:{A};\r\n\r\nlevels:{B};\r\n", {"name:{A}", "levels:{B}"}},
        {"name:{A}\r#c\r\n", {"name:{A}"}},
        {"# c\rname:{A};# d\rlevels:{B};", {"name:{A}", "levels:{B}"}},
        // Cutting stops after the first statement without a key: nothing after it is read.
        {"name:{A};;levels:{B};", {"name:{A}", ""}},
        {"name:{A};x;levels:{B};", {"name:{A}", "x"}},
        {";;;;;;", {""}},
        {"members:{a,b};name:{X};", {"members:{a,b}", "name:{X}"}},
    };
    for (const auto& c : cases) {
        TempFile file(c.file);
        Statements texts;
        for (const Statement& statement : readStatements(InputFile(file.path()))) texts.push_back(statement.text);
        // The file text is streamed as the message because all rows share this one assertion;
        // without it a failure would not tell which row broke.
        EXPECT_EQ(texts, c.expected) << c.file;
    }
}

TEST(PreloadText, EachStatementKnowsTheLineItStartsOn) {
    TempFile file("# heading\n\nname:{A};levels:{B,\nC};\n  # note\n\n  base:{2}\n;\r\nhtype:{x};");
    std::vector<std::size_t> lines;
    for (const Statement& statement : readStatements(InputFile(file.path()))) lines.push_back(statement.line);
    EXPECT_EQ(lines, (std::vector<std::size_t>{3, 3, 7, 9}));
    TempFile returns("# heading\r\rname:{A};\r\nlevels:{B,\rC};base:{2};");
    lines.clear();
    for (const Statement& statement : readStatements(InputFile(returns.path()))) lines.push_back(statement.line);
    EXPECT_EQ(lines, (std::vector<std::size_t>{3, 4, 5}));
}

// With the keys given, cutting stops after the first statement whose key is not one of
// them; special files are refused by name without being opened.
TEST(PreloadText, StopsAtAnUnknownKeyAndReadsRegularFilesOnly) {
    // The statement nope:{B} has a colon, so it is the key list passed below that ends the cutting
    // here. It stays in the result as the last statement, and levels:{C} is dropped.
    TempFile file("name:{A};nope:{B};levels:{C};");
    std::vector<std::string> texts;
    for (const Statement& statement : readStatements(InputFile(file.path()), HierarchyFile::reservedWords())) texts.push_back(statement.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"name:{A}", "nope:{B}"}));
    // The wording separates two cases: a path that exists but is of the wrong kind gives "Problem
    // reading file" with the kind named, while a path that cannot be opened gives "Problem opening
    // file" alone.
    EXPECT_EQ(failureText([] { readStatements(InputFile("/dev/null")); }),
              "Problem reading file: /dev/null\n  The file is a device, not a regular file.\n\n");
    EXPECT_EQ(failureText([] { readStatements(InputFile("/")); }),
              "Problem reading file: /\n  The file is a directory, not a regular file.\n\n");
    EXPECT_EQ(failureText([] { readStatements(InputFile("/no/such/file")); }), "Problem opening file: /no/such/file\n\n");
}

TEST(HierarchyFile, ReservedWordsAreExactAndCaseSensitive) {
    TempFile file("");
    const std::string content = "name:{X};";
    // Near misses of reserved words: another case, a letter too many, an added colon (the
    // statement becomes name::{x}) and a bare prefix. A comparison that ignores case or matches
    // prefixes would let some of them through.
    for (const char* word : {"Name", "weights", "name:", "nam"}) {
        const std::vector<Statement> statements{{std::string(word) + ":{x}", 1}};
        // failureText gives "(no failure)" when the call throws nothing, so this asks only that
        // some failure occurs. The exact message is pinned in the LoadText tests.
        EXPECT_NE(failureText([&] { checkKeys(statements, HierarchyFile::reservedWords(), "f", "f"); }), "(no failure)") << word;
    }
    for (const char* word : {"name", "weight", "preferences", "htype", "members", "method"}) {
        const std::vector<Statement> statements{{std::string(word) + ":{x}", 1}};
        EXPECT_EQ(failureText([&] { checkKeys(statements, HierarchyFile::reservedWords(), "f", "f"); }), "(no failure)") << word;
    }
}

TEST(HierarchyFile, CheckParenthesesCountsBraces) {
    struct Case { std::string statement; const char* thrown; };
    // A null thrown means the check must pass. The failing rows cover two messages:
    // "children:{1.1:{2.1}" opens two braces and closes one, so the counts differ, while "name:"
    // has no brace at all and gets the other text.
    const std::vector<Case> cases = {
        {"levels:{A,B}", nullptr},
        {"children:{1.1:{2.1}}", nullptr},
        {"name:}X{", nullptr},  // only the counts matter
        {"levels:{A,B", " Parentheses '{}' are not balanced."},
        {"children:{1.1:{2.1}", " Parentheses '{}' are not balanced."},
        {"name:", " Parentheses '{}' should be present"},
    };
    const std::string file = "h.txt";
    for (const auto& c : cases) {
        // The two line numbers differ on purpose: 4 is the one printed in the message, 7 the one
        // carried in the failure's source. With equal numbers, a mix-up of the two would go
        // unnoticed.
        std::optional<Failure> failure = failureOf([&] { checkBraces(c.statement, 4, StatementPlace{file, 7, "", true}); });
        if (c.thrown == nullptr) {
            EXPECT_FALSE(failure.has_value()) << c.statement;
        } else {
            // ASSERT rather than EXPECT, because the lines below dereference the optional.
            ASSERT_TRUE(failure.has_value()) << c.statement;
            EXPECT_EQ(failure->message(), "\n" + std::string(c.thrown) + " in\n   line 4 -->  " + c.statement + "\n\n");
            EXPECT_EQ(failure->channel(), Channel::err);
            // Located at the statement's place: the file and the line where it starts.
            EXPECT_EQ(failure->source().file, file);
            EXPECT_EQ(failure->source().line, 7u);
        }
    }
}

TEST(HierarchyFile, SplitDictPairDropsTheOuterCharacters) {
    using Pair = std::pair<std::string, std::string>;
    struct Case { std::string text; Pair expected; };
    // Blanks go first, then the text is split at its first ':', so colons nested in the value
    // stay. The value loses its first and last character whatever they are: "(X)" gives "X" just
    // as braces would. Without a colon the whole text serves as both parts, so "name" gives the
    // key "name" and the value "am". A rest of fewer than two characters gives an empty value.
    const std::vector<Case> cases = {
        {"levels:{A,B}", {"levels", "A,B"}},
        {"children:{1.1:{2.1,2.2},2.1:{3.1,3.2}}", {"children", "1.1:{2.1,2.2},2.1:{3.1,3.2}"}},
        {" na me : { A B } ", {"name", "AB"}},
        {"name:(X)", {"name", "X"}},
        {"name", {"name", "am"}},
        {"2.1:", {"2.1", ""}},
        {"2.1:{", {"2.1", ""}},
        {"2.1:{}", {"2.1", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitStatement(c.text), c.expected) << c.text;
}

// ---------------------------------------------------------------- errors that end the run

TEST(LoadText, StatementErrorsFailWithTheirMessage) {
    // The key errors print this list as it stands, so a reserved word added, removed or moved
    // changes the expected text of those rows.
    const std::string reserved =
        "name,base,scale,levels,structure,weight,flownorm,children,preferences,aggregation,htype,"
        "members,interface,gtype,method";
    const std::string empty =
        "\nInput file error!\n  It seems that $PATH is empty.\n"
        "  May be you forgot '-m' or '--members' option on the command line.\n\n";
    const std::vector<FileError> cases = {
        {"empty file", "", Stream::Out, empty},
        {"comments and blanks only", "# a\n\n  \t\n#b;\n", Stream::Out, empty},
        {"empty statement", "name:{Car};;levels:{A}", Stream::Out, " Missing  ':' after '' in line:\n   -\n"},
        {"no colon", "name:{Car};levels{A};", Stream::Out,
         " Missing  ':' after 'levels' in line:\n   -levels{A}\n"},
        {"mis-cased key", "Name:{X};", Stream::Out,
         "\n Termin     ---Name---   in input file is not correct.\n\n Should be one of:\n   " + reserved +
             "\n\n"},
        {"unknown key", "name:{X};weights:{1.1:1};", Stream::Out,
         "\n Termin     ---weights---   in input file is not correct.\n\n Should be one of:\n   " +
             reserved + "\n\n"},
        {"no braces at all", "name:X;", Stream::Out,
         "\n Termin     ---name:---   in input file is not correct.\n\n Should be one of:\n   " + reserved +
             "\n\n"},
        {"unbalanced braces", "name:{X};\nbase:{2};\nlevels:{A,B;\naggregation:{sum};", Stream::Err,
         "\n Parentheses '{}' are not balanced. in\n   line 3 -->  levels:{A,B\n\n"},
        {"unbalanced over two lines", "name:{X};levels:{A,\nB}};aggregation:{sum};", Stream::Err,
         "\n Parentheses '{}' are not balanced. in\n   line 2 -->  levels:{A,B}}\n\n"},
        {"missing braces", "name:;aggregation:{sum};", Stream::Err,
         "\n Parentheses '{}' should be present in\n   line 1 -->  name:\n\n"},
    };
    for (const auto& c : cases) expectLoadFails(c);
}

TEST(LoadText, UnreadableFileFails) {
    // Building the reader for a path that does not exist must not fail. The error is expected from
    // load(), and a throw from this line would end the test before the check.
    HierarchyFile reader{InputFile("/nonexistent/korvan/hier.txt")};
    EXPECT_FAILS_WITH(reader.load(), "Problem opening file: /nonexistent/korvan/hier.txt\n\n");
}

// Every missing separator of a file in one pass, each where the statement or item that lacks
// it starts (line and column of the file as written); the error line's search gives the first.
TEST(SeparatorGaps, FoundInOnePassWhereTheyAreMissing) {
    const std::string file =
        "name: {Car}\n"                                        // 1: lacks ';'
        "base: {2};\n"                                         // 2
        "structure: {Goal:{G} Cars:{A, B}};\n"                 // 3: the group Goal:{G} lacks ','
        "preferences: {1.1:{(2.1,2.2):1\n"                     // 4: the arc (2.1,2.2):1 lacks ','
        "   (2.2,2.1):2}};\n";
    TempFile written(file);
    const InputFile input(written.path());
    // The missing ';' does not split anything, so the first text is "name:{Car}base:{2}" and its
    // gap lies inside one statement. The three statements hold one gap each.
    const std::vector<Statement> statements = readStatements(input);
    struct Gap {
        char separator;
        std::size_t line;
        std::size_t column;
    };
    std::vector<Gap> gaps;
    const SourceText source(input);
    for (const Statement& statement : statements) {
        const std::string& text = statement.text;
        forEachSeparatorGap(text, 0, text.size(), HierarchyFile::reservedWords(), [&](const SeparatorGap& gap) {
            const auto [line, column] = source.locate(statement.line, gapContext(text, gap, text.size()));
            gaps.push_back({gap.separator, line, column});
            return true;
        });
    }
    // The count must hold before the elements are indexed, hence ASSERT.
    ASSERT_EQ(gaps.size(), 3u);
    EXPECT_EQ(gaps[0].separator, ';');
    EXPECT_EQ(std::make_pair(gaps[0].line, gaps[0].column), std::make_pair(std::size_t{1}, std::size_t{1}));
    EXPECT_EQ(gaps[1].separator, ',');
    EXPECT_EQ(std::make_pair(gaps[1].line, gaps[1].column), std::make_pair(std::size_t{3}, std::size_t{13}));
    EXPECT_EQ(gaps[2].separator, ',');
    EXPECT_EQ(std::make_pair(gaps[2].line, gaps[2].column), std::make_pair(std::size_t{4}, std::size_t{20}));

    const std::optional<MissingSeparator> first = findMissingSeparator(input, HierarchyFile::reservedWords());
    ASSERT_TRUE(first);
    EXPECT_EQ(std::make_pair(first->line, first->column), std::make_pair(std::size_t{1}, std::size_t{1}));
    EXPECT_EQ(first->reason, "missing ';' after the name statement");
}

// Standard input is read once and held: every reader of it, and the searches of the error
// line, read the held text (the stream is empty after the first read).
TEST(InputFile, StandardInputIsHeldForEveryReader) {
    std::istringstream in("name: {N};\nbase: {x};\nlevels: {A};\n");
    const InputFile input = InputFile::standardInput(in);
    EXPECT_EQ(input.name(), "-");
    EXPECT_EQ(readStatements(input).size(), 3u);
    // The same call again: if it went back to the stream, it would find nothing left and the count
    // would be 0.
    EXPECT_EQ(readStatements(input).size(), 3u);
    EXPECT_EQ(lineOfItem(input, 1, "x"), 2u);
    EXPECT_EQ(SourceText(input).locate(1, "levels:"), std::make_pair(std::size_t{3}, std::size_t{1}));

    const char withNul[] = "name: {N};\nbase: {2\0};\n";
    // The length is passed because a string built from the pointer alone would end at the embedded
    // NUL. The 1 taken off is the literal's own terminator, which must not count as input.
    std::istringstream nul(std::string(withNul, sizeof withNul - 1));
    const std::optional<Failure> failure = failureOf([&] { InputFile::standardInput(nul); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->source().line, 2u);
    EXPECT_EQ(failure->source().file, "-");
}
