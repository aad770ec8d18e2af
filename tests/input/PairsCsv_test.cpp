// The CSV reader of pairwise comparisons (quoting, line ends, header aliases, weights,
// criteria, every error with its position, chunk boundaries) and the hierarchy file it
// writes (exact text, renamed names, option errors, and the weights korvan solves from it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "input/PairsCsv.h"
#include "test_support.h"

namespace {

// The second argument is only a label for messages, which is why the errors expected below begin
// with "korvan: t.csv:". No file of that name is opened.
PairsTable read(const std::string& text) {
    std::istringstream in(text);
    return readPairs(in, "t.csv");
}

// A row as names and value, for comparing tables.
using NamedRow = std::tuple<std::string, std::string, std::string, double>;  // criterion, first, second, value

// Rows hold indices into the table's name lists. Resolving them lets a case state names, and at()
// turns an index out of range into an exception instead of a stray read. Weights, home sides and
// lines are not part of the result and need checks of their own.
std::vector<NamedRow> named(const PairsTable& table) {
    std::vector<NamedRow> rows;
    for (const PairsTable::Row& r : table.rows) {
        rows.emplace_back(table.criteria.at(static_cast<std::size_t>(r.criterion)),
                          table.items.at(static_cast<std::size_t>(r.first)),
                          table.items.at(static_cast<std::size_t>(r.second)), r.intensity);
    }
    return rows;
}

struct ReadCase {
    const char* what;
    std::string csv;
    std::vector<NamedRow> rows;
};

}  // namespace

TEST(PairsCsvRead, CellsLineEndsAndHeaders) {
    // The byte-order mark is a separate literal because a hex escape takes in every hex digit that
    // follows, so "\xBF" would swallow the f of "first". In the last case the intensity of a row
    // with weight 3 stays 2: the two are not multiplied on reading.
    const std::vector<ReadCase> cases = {
        {"LF", "first,second,intensity\na,b,1\nb,c,2\n", {{"", "a", "b", 1}, {"", "b", "c", 2}}},
        {"CRLF, no final line end", "first,second,intensity\r\na,b,1\r\nb,c,2", {{"", "a", "b", 1}, {"", "b", "c", 2}}},
        {"lone CR", "first,second,intensity\ra,b,1\rb,c,2\r", {{"", "a", "b", 1}, {"", "b", "c", 2}}},
        {"byte-order mark", "\xEF\xBB\xBF" "first,second,intensity\na,b,1\n", {{"", "a", "b", 1}}},
        {"blank lines anywhere", "\n  \n\r\nfirst,second,intensity\n\na,b,1\n \t\n\nb,c,2\n\n",
         {{"", "a", "b", 1}, {"", "b", "c", 2}}},
        {"blanks trimmed outside quotes, kept inside and between words",
         "first,second,intensity\n  New York \t, \" a \"  , 1 \n", {{"", "New York", " a ", 1}}},
        {"quoted separators, escaped quotes, line breaks kept as written",
         "first,second,intensity\n\"x,y\",\"say \"\"hi\"\"\",1\n\"two\nlines\",\"cr\r\nlf\",2\n",
         {{"", "x,y", "say \"hi\"", 1}, {"", "two\nlines", "cr\r\nlf", 2}}},
        {"a quote inside an unquoted cell is a character", "first,second,intensity\n6\" pipe,b,1\n",
         {{"", "6\" pipe", "b", 1}}},
        {"UTF-8 names", "first,second,intensity\nčaj,\xE6\x97\xA5\xE6\x9C\xAC,1\n",
         {{"", "čaj", "\xE6\x97\xA5\xE6\x9C\xAC", 1}}},
        {"aliases in any case and order, other columns ignored",
         " Margin ,note,LOSER,Winner\n2,anything,b,a\n", {{"", "a", "b", 2}}},
        {"number forms", "first,second,intensity\na,b,-2\na,c,+.5\nb,c,1e-3\nc,a,\" 4 \"\n",
         {{"", "a", "b", -2}, {"", "a", "c", 0.5}, {"", "b", "c", 1e-3}, {"", "c", "a", 4}}},
        {"weights kept apart from the intensities",
         "first,second,intensity,weight\na,b,2,3\na,c,2,\nb,c,-1,0.5\nc,a,5,0\n",
         {{"", "a", "b", 2}, {"", "a", "c", 2}, {"", "b", "c", -1}, {"", "c", "a", 5}}},
    };
    for (const ReadCase& c : cases) {
        PairsTable table;
        // failureText gives "(no failure)" when the call returns normally, so if a read fails its
        // message shows up in the assertion's output.
        ASSERT_EQ(failureText([&] { table = read(c.csv); }), "(no failure)") << c.what;
        EXPECT_EQ(named(table), c.rows) << c.what;
        EXPECT_FALSE(table.hasCriterion) << c.what;
        // Without a criterion column there is still one criterion, with an empty name, and the
        // rows point to it. Code that walks the criteria needs no special case for such tables.
        EXPECT_EQ(table.criteria, std::vector<std::string>{""}) << c.what;
    }
}

// The optional columns: each read into its own vector only where the table has it, weights
// all 1 and home cells all empty counting as none, dates only when asked for.
TEST(PairsCsvRead, OptionalColumnsByRow) {
    const PairsTable weighted = read("first,second,intensity,weight\na,b,2,3\na,c,2,\nb,c,-1,0.5\nc,a,5,0\n");
    // An empty weight cell counts as 1, and a weight of 0 is kept along with its row.
    EXPECT_EQ(weighted.weights, (std::vector<double>{3, 1, 0.5, 0}));
    // An empty vector stands for a weight of 1 on every row, so users of the table must test for
    // it before indexing by row.
    EXPECT_TRUE(read("first,second,intensity,weight\na,b,2,1\na,c,2,\n").weights.empty());
    EXPECT_TRUE(read("first,second,intensity\na,b,2\n").home.empty());
    const PairsTable home = read("first,second,intensity,Home\na,b,2,first\na,c,2,\nb,c,1,SECOND\nc,a,5,1\nb,a,1,0\n"
                                 "a,b,1,true\na,b,1,False\n");
    // The words first, 1 and true give 1, second, 0 and false give -1, in any case of letters.
    // Only an empty cell gives 0, the value for no home side; a written 0 does not.
    EXPECT_EQ(home.home, (std::vector<std::int8_t>{1, 0, -1, 1, -1, 1, -1}));
    EXPECT_TRUE(read("first,second,intensity,home\na,b,2,\n").home.empty());
    const std::string dated = "first,second,intensity,date\na,b,2,2024-02-29\nb,c,1,1970-01-01\nc,a,1,1969-12-31\n";
    // The column is present but was not asked for, so it is passed over like any other extra
    // column.
    EXPECT_TRUE(read(dated).days.empty());
    std::istringstream in(dated);
    TableFormat reading;
    reading.dates = true;
    // Dates become days counted from 1970-01-01, so earlier ones are negative. For 2024-02-29 that
    // is 19723 days to the start of 2024 plus 31 for January and 28 for February, 19782.
    EXPECT_EQ(readPairs(in, "t.csv", reading).days, (std::vector<std::int32_t>{19782, 0, -1}));
}

// --half-life: each weight times 2^(-age / half-life), age in days from the latest date.
TEST(PairsCsvRead, DecayedWeights) {
    PairsTable table = read("first,second,intensity,weight\na,b,1,2\nb,c,1,\nc,a,1,1\n");
    // The days are set by hand, one per row, since a plain read leaves them empty. The latest is
    // 30, so the ages are 30, 20 and 0 and the factors for a half-life of 10 are 1/8, 1/4 and 1.
    // The row without a written weight starts from 1.
    table.days = {0, 10, 30};
    decayWeights(table, 10);
    ASSERT_EQ(table.weights.size(), 3u);
    EXPECT_DOUBLE_EQ(table.weights[0], 2 * std::pow(2.0, -3));
    EXPECT_DOUBLE_EQ(table.weights[1], 0.25);
    EXPECT_DOUBLE_EQ(table.weights[2], 1);
}

// With dates asked for, a missing column, a missing or unreadable date fail at their place;
// a match-up naming an item the table lacks fails at its line and field.
TEST(PairsCsvRead, DateAndMatchUpErrors) {
    // The same reading as read() above, but with dates required.
    const auto dated = [](const std::string& text) {
        std::istringstream in(text);
        TableFormat reading;
        reading.dates = true;
        return readPairs(in, "t.csv", reading);
    };
    const std::string head = "first,second,intensity,date\n";
    // A missing column is placed at the header line without a field, a bad cell at line and field.
    // 2023-02-29 has the right form but 2023 is no leap year, so the calendar is checked and not
    // just the pattern.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"first,second,intensity\na,b,1\n", "korvan: t.csv:1: error: ", "needs a column 'date'"},
        {head + "a,b,1,2024-01-01\nb,c,1,\n", "korvan: t.csv:3:4: error: ", "the row has no date"},
        {head + "a,b,1,2023-02-29\n", "korvan: t.csv:2:4: error: ", "date \"2023-02-29\" is not a date YYYY-MM-DD"},
        {head + "a,b,1,1/2/2024\n", "korvan: t.csv:2:4: error: ", "is not a date"},
        {head + "a,b,1,2024-13-01\n", "korvan: t.csv:2:4: error: ", "is not a date"},
    };
    for (const auto& [csv, place, message] : cases) {
        const std::optional<Failure> failure = failureOf([&] { dated(csv); });
        ASSERT_TRUE(failure) << csv;
        // The place must open the message, while the wording may follow anywhere, so a case can
        // quote just the telling part of it.
        EXPECT_EQ(failure->message().substr(0, place.size()), place) << failure->message();
        EXPECT_NE(failure->message().find(message), std::string::npos) << failure->message();
    }
    const std::vector<std::string> items{"a", "b", "c"};
    std::istringstream good("Second,first,home,note\nb,a,second,x\n\nc,b,,y\n");
    const std::vector<MatchUp> matchUps = readMatchUps(good, "p.csv", items);
    ASSERT_EQ(matchUps.size(), 2u);
    EXPECT_EQ((std::vector<int>{matchUps[0].first, matchUps[0].second, matchUps[0].home, static_cast<int>(matchUps[0].line)}),
              (std::vector<int>{0, 1, -1, 2}));
    EXPECT_EQ((std::vector<int>{matchUps[1].first, matchUps[1].second, matchUps[1].home, static_cast<int>(matchUps[1].line)}),
              (std::vector<int>{1, 2, 0, 4}));
    // A match-up file needs no home column. Items must already be known: "zed" is refused rather
    // than added, as it would be when reading a table.
    std::istringstream unknown("first,second\na,b\nb,zed\n");
    const std::optional<Failure> failure = failureOf([&] { readMatchUps(unknown, "p.csv", items); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "korvan: p.csv:3:2: error: item \"zed\" is not in the table\n");
}

TEST(PairsCsvRead, ItemsAndCriteriaInFirstSeenOrder) {
    const PairsTable t = read(
        "criterion,first,second,intensity\n"
        "price,b,a,1\n"
        "comfort,c,b,2\n"
        "price,a,c,3\n"
        "Price,a,b,4\n");
    EXPECT_TRUE(t.hasCriterion);
    EXPECT_EQ(t.items, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(t.criteria, (std::vector<std::string>{"price", "comfort", "Price"}));
    ASSERT_EQ(t.rows.size(), 4u);
    // Each entry is criterion, first, second. Reading b,a and then c,b numbers the items b 0, a 1,
    // c 2, so "price,a,c" becomes 0, 1, 2. Criterion names are compared with their case, which
    // makes "Price" a third criterion.
    const std::vector<std::vector<int>> indices = {{0, 0, 1}, {1, 2, 0}, {0, 1, 2}, {2, 1, 0}};
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        EXPECT_EQ((std::vector<int>{t.rows[r].criterion, t.rows[r].first, t.rows[r].second}), indices[r]) << r;
    }
}

// Enough names that the name index grows many times: each keeps its first index.
TEST(PairsCsvRead, ManyItemsKeepTheirIndices) {
    const int n = 5000;
    std::string csv = "first,second,intensity\n";
    std::vector<std::string> names;
    // 7919 and 5000 share no factor, so i * 7919 % 5000 runs through every number below 5000 once:
    // the names are distinct but come in a scattered order, n0, n2919, n838 and so on.
    for (int i = 0; i < n; ++i) names.push_back("n" + std::to_string(i * 7919 % n));
    // The forward pass introduces the names in the order of the vector; the backward pass then
    // looks each of them up again, after the index has reached its full size.
    for (int i = 0; i + 1 < n; ++i) csv += names[i] + "," + names[i + 1] + ",1\n";
    for (int i = n - 1; i > 0; --i) csv += names[i] + "," + names[i - 1] + ",2\n";
    const PairsTable t = read(csv);
    EXPECT_EQ(t.items, names);
    ASSERT_EQ(t.rows.size(), 2u * (n - 1));
    for (int i = 0; i + 1 < n; ++i) {
        const PairsTable::Row& forward = t.rows[static_cast<std::size_t>(i)];
        // The backward rows follow the n - 1 forward ones and run from the last pair to the first,
        // so the pair (i, i + 1) is mirrored at 2(n - 1) - 1 - i. For i = 0 and n = 5000 that is
        // row 9997, the last of 9998.
        const PairsTable::Row& back = t.rows[static_cast<std::size_t>(2 * (n - 1) - 1 - i)];
        ASSERT_TRUE(forward.first == i && forward.second == i + 1) << i;
        ASSERT_TRUE(back.first == i + 1 && back.second == i) << i;
    }
}

TEST(PairsCsvRead, ErrorsNameLineAndField) {
    struct ErrorCase {
        std::string csv;
        std::size_t line;
        std::size_t column;
        std::string message;
    };
    const std::string head = "first,second,intensity\n";
    // A column here is a field number counted from 1, and 0 means that the message names no field.
    // A row too short is placed at its first missing field, one too long at its first extra. The
    // decimal point is suggested only for a single comma: "1,000,5" gets no advice. Two values of
    // 1e300 are finite, but their product is not.
    const std::vector<ErrorCase> cases = {
        {"", 1, 0, "no header row"},
        {"\n \r\n\n", 1, 0, "no header row"},
        {"\n" + head + "\n", 2, 0, "no data row"},
        {"winner,margin\na,1\n", 1, 0, "missing column 'second' (or 'loser')"},
        {"first,loser,intensity,Winner\n", 1, 4, "column 'first' is named twice (fields 1 and 4)"},
        {head + "a,b,x\n", 2, 3, "intensity \"x\" is not a finite number"},
        {head + "a,b,1\n\na,b,\n", 4, 3, "intensity \"\" is not"},
        {head + "a,b,nan\n", 2, 3, "not a finite number"},
        {head + "a,b,-inf\n", 2, 3, "not a finite number"},
        {head + "a,b,1e999\n", 2, 3, "not a finite number"},
        {head + "a,b,0x10\n", 2, 3, "not a finite number"},
        {head + "a,b,+-1\n", 2, 3, "not a finite number"},
        {head + "a,b,\"1,5\"\n", 2, 3, "not a finite number: write 1.5, with a decimal point"},
        {"first;second;intensity;weight\na;b;-2,5;\n", 2, 3, "\"-2,5\" is not a finite number: write -2.5,"},
        {"first;second;intensity;weight\na;b;1;0,25\n", 2, 4, "weight \"0,25\" is not a finite number: write 0.25"},
        {"first;second;intensity\na;b;1,000,5\n", 2, 3, "\"1,000,5\" is not a finite number\n"},
        {"first,second,intensity,weight\na,b,1,two\n", 2, 4, "weight \"two\" is not a finite number"},
        {"first,second,intensity,weight\na,b,1,-1\n", 2, 4, "weight \"-1\" is negative"},
        {"first,second,intensity,weight\na,b,1e300,1e300\n", 2, 4, "intensity times weight is not a finite"},
        {"first,second,intensity,home\na,b,1,away\n", 2, 4, "home \"away\" is none of first, second"},
        {head + " ,b,1\n", 2, 1, "empty first name"},
        {head + "a,\"\",1\n", 2, 2, "empty second name"},
        {"first,second,intensity,criterion\na,b,1,\n", 2, 4, "empty criterion name"},
        {head + "a, a ,1\n", 2, 2, "compares an item with itself"},
        {head + "a,b\n", 2, 3, "the row has 2 fields, the header 3"},
        {head + "a,b,1,\n", 2, 4, "the row has 4 fields, the header 3"},
        {head + "a,b,1\n\"c,d,1\n", 3, 1, "the quote opened here is not closed"},
        {head + "a,\"b\"x,1\n", 2, 2, "unexpected text after the closing quote"},
        // Lines are counted through quoted line breaks and CRLF pairs.
        {head + "\"x\r\ny\rz\",b,1\r\na,b,?\r\n", 5, 3, "not a finite number"},
        {head + "a,\"one\ntwo\",1\n\"b\nc\",d,\"e\n\n", 5, 3, "the quote opened here is not closed"},
    };
    for (const ErrorCase& c : cases) {
        // A failed read returns no table: the message names the table, the line and the field.
        const std::optional<Failure> failure = failureOf([&] { read(c.csv); });
        ASSERT_TRUE(failure) << c.csv;
        // The field and its colon are left out for column 0, so the place reads "t.csv:1: error: "
        // there and "t.csv:2:3: error: " with a field.
        const std::string place =
            "korvan: t.csv:" + std::to_string(c.line) + (c.column > 0 ? ":" + std::to_string(c.column) : "") + ": error: ";
        EXPECT_EQ(failure->message().substr(0, place.size()), place) << c.csv << "\n" << failure->message();
        // The search starts behind the place, so the expected wording cannot be satisfied by the
        // prefix.
        EXPECT_NE(failure->message().find(c.message, place.size()), std::string::npos) << c.csv << "\n" << failure->message();
        EXPECT_EQ(failure->message().back(), '\n') << c.csv;
        EXPECT_EQ(failure->channel(), Channel::err) << c.csv;
        EXPECT_EQ(failure->source().file, "t.csv") << c.csv;
        EXPECT_EQ(failure->source().line, c.line) << c.csv;
    }
}

// The delimiter of the header's first line that is not blank, or the one given; blanks
// around a field are trimmed, but a tab only where it is not the delimiter.
TEST(PairsCsvRead, DelimitersFoundOnTheHeaderOrGiven) {
    // A `given` of 0 asks the reader to find the delimiter itself; any other character is used
    // without looking at the header's counts.
    struct DelimiterCase {
        const char* what;
        std::string csv;
        char given;
        std::vector<NamedRow> rows;  // none: the read fails with `failure`
        std::string failure = "";
    };
    // The count decides by the larger number: "first,second,intensity,note;x" has three commas
    // against one semicolon. With three of each the comma wins, which splits the header into
    // "first;second;intensity;note", x, y and z, so no column 'first' is found. With tabs as
    // delimiter, trimming one as a blank would make an empty field disappear; the empty second
    // name shows that it survives.
    const std::vector<DelimiterCase> cases = {
        {"semicolons", "first;second;intensity\na;b;1.5\n", 0, {{"", "a", "b", 1.5}}},
        {"semicolons, a comma inside quotes and a name with commas", "\n \n\"x,y\";first;second;intensity\n1;a,b;c;2\n", 0,
         {{"", "a,b", "c", 2}}},
        {"tabs, blanks trimmed", "first\tsecond\tintensity\tnote\n a \t b\t1\t\n", 0, {{"", "a", "b", 1}}},
        {"tabs given, empty fields kept", "first\tsecond\tintensity\n a \t\tb\n", '\t', {}, "empty second name"},
        {"more commas than semicolons", "first,second,intensity,note;x\na,b,1,y;z\n", 0, {{"", "a", "b", 1}}},
        {"a tie goes to the comma", "first;second;intensity;note,x,y,z\na;b;1;p,q,r,s\n", 0, {},
         "missing column 'first'"},
        {"given against the header's count", "first;second;intensity;note,x,y,z\na;b;1;p,q,r,s\n", ';',
         {{"", "a", "b", 1}}},
    };
    for (const DelimiterCase& c : cases) {
        std::istringstream in(c.csv);
        PairsTable table;
        const std::string failure = failureText([&] { table = readPairs(in, "t.csv", TableFormat{c.given}); });
        // No expected rows marks a case that must fail; its table was never assigned, so the
        // comparison of rows is skipped.
        if (c.rows.empty()) {
            EXPECT_NE(failure.find(c.failure), std::string::npos) << c.what << ": " << failure;
            continue;
        }
        ASSERT_EQ(failure, "(no failure)") << c.what;
        EXPECT_EQ(named(table), c.rows) << c.what;
    }
    // A ratio with a decimal comma says how to write it too.
    std::istringstream ratio("first;second;intensity\na;b;0,5\n");
    // On the ratio scale the cell must also be positive, so the message starts differently from
    // the one for intensities, yet carries the same advice on the decimal point.
    EXPECT_EQ(failureText([&] { readPairs(ratio, "t.csv", TableFormat{0, Scale::ratio, 2}); }),
              "korvan: t.csv:2:3: error: ratio \"0,5\" is not a positive finite number: write 0.5, with a decimal point "
              "(a decimal comma is not read)\n");
    // A header that is one field holding another delimiter says so.
    std::istringstream in("first;second;intensity\na;b;1\n");
    // The given comma is obeyed even though it leaves the header as one field. The error then
    // names the semicolon it found inside that field.
    EXPECT_EQ(failureText([&] { readPairs(in, "t.csv", TableFormat{','}); }),
              "korvan: t.csv:1: error: missing column 'first' (or 'winner'); the header is one field: are its columns "
              "separated by ';'? (--delimiter)\n");
}

// Each row keeps the line it begins on, through blank lines, quoted line breaks and CRLF.
TEST(PairsCsvRead, RowsKeepTheLineTheyBeginOn) {
    const PairsTable t = read("\nfirst,second,intensity\r\n\r\na,b,1\n\"x\ny\",b,2\r\nc,\"d\r\n\re\",3\rf,g,4\n");
    std::vector<std::uint32_t> lines;
    for (const PairsTable::Row& row : t.rows) lines.push_back(row.line);
    EXPECT_EQ(lines, (std::vector<std::uint32_t>{4, 5, 7, 10}));
    // A table keeps one such record per comparison, so a change that makes the record bigger
    // raises the memory of large tables and fails here.
    EXPECT_EQ(sizeof(PairsTable::Row), 24u);
}

// --check's reading: every bad row, each worded as a run fails on it once the rows before it
// are mended; the good rows kept; a fault that leaves nothing readable ends it.
TEST(PairsCsvCheck, ReportsEveryBadRowAsARunWould) {
    const std::vector<std::string> lines = {
        "first;second;intensity;weight", "a;b;1;", "b;c;2,5;", "", ";c;1;1", "c;c;1;", "a;\"b\"x;1;", "a;b;1",
        "b;a;1;-1", "c;a;3;2", "a;b;nan;"};
    const std::vector<std::size_t> bad = {3, 5, 6, 7, 8, 9, 11};  // 1-based lines
    const auto joined = [](const std::vector<std::string>& text) {
        std::string out;
        for (const std::string& line : text) out += line + "\n";
        return out;
    };
    std::istringstream in(joined(lines));
    const CheckedPairs checked = checkPairs(in, "t.csv");
    ASSERT_EQ(checked.problems.size(), bad.size());
    EXPECT_EQ(checked.table.rows.size(), 2u);
    std::vector<std::string> mended = lines;
    for (std::size_t k = 0; k < bad.size(); ++k) {
        const Diagnostic& d = checked.problems[k];
        EXPECT_EQ(d.line, bad[k]);
        EXPECT_EQ(d.severity, Severity::error);
        std::istringstream run(joined(mended));
        // Puts the diagnostic's line, field and message together as a run prints them. Equality of
        // the whole text means the check cannot drift from the run in place or wording.
        EXPECT_EQ(failureText([&] { readPairs(run, "t.csv"); }),
                  "korvan: t.csv:" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": error: " + d.message +
                      "\n");
        mended[bad[k] - 1] = "x;y;1;";
    }
    std::istringstream unclosed("first,second,intensity\na,b,x\n\"c,d,1\ne,f,y\n");
    const CheckedPairs ended = checkPairs(unclosed, "t.csv");
    ASSERT_EQ(ended.problems.size(), 2u);
    EXPECT_EQ(ended.problems[1].message, "the quote opened here is not closed");
    EXPECT_EQ(ended.problems[1].line, 3u);
}

// A row left out for a bad home, date or weight cell leaves out its cells of every optional
// column: the rows kept and their weights, home sides and days stay aligned.
TEST(PairsCsvCheck, OptionalColumnsStayWithTheirRows) {
    std::istringstream in("first,second,intensity,weight,home,date\n"
                          "a,b,1,2,first,2024-01-01\n"
                          "b,c,1,3,away,2024-01-02\n"
                          "c,a,1,4,second,2024-01-32\n"
                          "a,c,1,-5,0,2024-01-04\n"
                          "b,a,1,6,,2024-01-05\n");
    TableFormat format;
    // Needed for the row of 2024-01-32 to count as bad; without it the date column would be
    // ignored and the days would stay empty.
    format.dates = true;
    const CheckedPairs checked = checkPairs(in, "t.csv", format);
    ASSERT_EQ(checked.problems.size(), 3u);
    // The bad cells are in home (field 5), date (6) and weight (4), so each row fails at another
    // column while its remaining optional cells are good. If the good weight 3 of the first bad
    // row stayed behind, the weights would be 2, 3, 6 for only two rows.
    EXPECT_EQ((std::vector<std::size_t>{checked.problems[0].column, checked.problems[1].column, checked.problems[2].column}),
              (std::vector<std::size_t>{5, 6, 4}));
    ASSERT_EQ(checked.table.rows.size(), 2u);
    EXPECT_EQ((std::vector<std::uint32_t>{checked.table.rows[0].line, checked.table.rows[1].line}),
              (std::vector<std::uint32_t>{2, 6}));
    EXPECT_EQ(checked.table.weights, (std::vector<double>{2, 6}));
    EXPECT_EQ(checked.table.home, (std::vector<std::int8_t>{1, 0}));
    EXPECT_EQ(checked.table.days, (std::vector<std::int32_t>{19723, 19727}));
}

// A --predict file is read as the table is: its delimiter found on its own header or given.
TEST(PairsCsvRead, MatchUpsOnTheTablesDelimiters) {
    // An item name containing a comma. It needs no quotes where the delimiter is a tab, as in the
    // second file.
    const std::vector<std::string> items{"a", "b, c"};
    std::istringstream found("first;second;home\n\"b, c\";a;second\n");
    const std::vector<MatchUp> matchUps = readMatchUps(found, "p.csv", items);
    ASSERT_EQ(matchUps.size(), 1u);
    EXPECT_EQ((std::vector<int>{matchUps[0].first, matchUps[0].second, matchUps[0].home}), (std::vector<int>{1, 0, -1}));
    std::istringstream given("first\tsecond\na\tb, c\n");
    EXPECT_EQ(readMatchUps(given, "p.csv", items, TableFormat{'\t'}).size(), 1u);
    std::istringstream wrong("first;second\na;b, c\n");
    EXPECT_EQ(failureText([&] { readMatchUps(wrong, "p.csv", items, TableFormat{','}); }),
              "korvan: p.csv:1: error: missing column 'first' (or 'winner'); the header is one field: are its "
              "columns separated by ';'? (--delimiter)\n");
}

// The reader takes the text in chunks of 64 KiB: a row is placed at every offset around a
// chunk boundary, so that the boundary falls inside a quote escape, a CRLF pair, a quoted
// line break and a number, and must read as it does alone.
TEST(PairsCsvRead, RowsReadTheSameAcrossChunkBoundaries) {
    // 22 bytes with an escaped quote, a CRLF within quotes, a padded number and a final CRLF.
    const std::string tricky = "\"q\"\"x\",\"l\r\nm\", 12.5 \r\n";
    const PairsTable alone = read("first,second,intensity\r\n" + tricky);
    // Has to equal the reader's chunk size; with another value the test would pass without ever
    // putting a boundary inside the row.
    const std::size_t chunk = 1 << 16;
    // The row begins 22 - shift bytes before the boundary. At shift 0 the boundary falls between
    // its final CR and LF, at 22 the row begins exactly on it, and at 23 one byte after.
    for (std::size_t shift = 0; shift <= tricky.size() + 1; ++shift) {
        std::string csv = "first,second,intensity,pad\r\n";
        std::size_t rows = 0;
        // Filler rows of 31 bytes bring the text near the boundary. The loop stops early enough
        // that the next row still has room for its 8 fixed bytes and some padding, so the unsigned
        // subtraction below cannot wrap around.
        while (csv.size() + 40 < chunk - tricky.size()) {
            csv += "a,b,1,padding-padding-padding\r\n";
            ++rows;
        }
        // The padding is as long as it takes for the text to end at chunk - 22 + shift. The 8
        // taken off are the six characters of "a,b,1," and the line end.
        csv += "a,b,1," + std::string(chunk - tricky.size() + shift - csv.size() - 8, 'p') + "\r\n";
        // This header has a fourth column, pad, so the row's own line end is exchanged for an
        // empty field and a new one. Without that field the row would be refused as too short.
        csv += tricky.substr(0, tricky.size() - 2) + ",\r\n";
        PairsTable table;
        ASSERT_EQ(failureText([&] { table = read(csv); }), "(no failure)") << shift;
        // The filler rows, the one with the fitted padding and the row under test.
        ASSERT_EQ(table.rows.size(), rows + 2) << shift;
        EXPECT_EQ(named(table).back(), named(alone).back()) << shift;
    }
}

// ---------------------------------------------------------------- the hierarchy file

namespace {

// Helpers that return a value cannot use the ASSERT macros, so a failure is recorded with EXPECT
// and whatever was written up to then is returned for the caller to compare.
std::string written(const PairsTable& table, const HierarchyOptions& options = {}) {
    std::ostringstream out;
    EXPECT_EQ(failureText([&] { writeHierarchy(out, table, options); }), "(no failure)");
    return out.str();
}

PairsTable table(const std::string& csv) {
    PairsTable t;
    EXPECT_EQ(failureText([&] { t = read(csv); }), "(no failure)");
    return t;
}

}  // namespace

TEST(PairsHierarchy, WritesItemsUnderTheGoal) {
    const PairsTable t = table("first,second,intensity,weight\na,b,2,1\nb,c,-1.5,1\nc,a,1e-05,1\n");
    // The options are name, base, aggregation method and criterion weights, the last one empty
    // here. Items are numbered in first-seen order, a 2.1, b 2.2 and c 2.3, so the row "c,a"
    // becomes (2.3,2.1). Intensities keep their sign and are not turned round.
    EXPECT_EQ(written(t, {"cars", 3, "average", {}}),
              "# pairwise comparisons of 3 items in 3 rows\n"
              "name: {cars};\n"
              "base: {3};\n"
              "levels: {Goal, Items};\n"
              "structure: {Goal:{Goal}, Items:{a, b, c}};\n"
              "children: {1.1:{2.1, 2.2, 2.3}};\n"
              "weight: {1.1:1};\n"
              "preferences: {1.1:{(2.1,2.2):2, (2.2,2.3):-1.5, (2.3,2.1):1e-05}};\n"
              "aggregation: {average};\n"
              "htype: {top-down};\n");
}

TEST(PairsHierarchy, WritesCriteriaChainedWithTheLogarithmsOfTheirWeightRatios) {
    const PairsTable t = table(
        "criterion,first,second,intensity\n"
        "price,a,b,1\ncomfort,c,b,2\nprice,b,c,3\nlooks,a,c,0\n");
    // Criteria are compared in a chain of neighbours with logarithms to the base: log2(4/1) = 2
    // for price over comfort and log2(1/2) = -1 for comfort over looks. The rows of price are
    // gathered although one of comfort stands between them. A criterion's children are only the
    // items its own rows name, so comfort has 3.2 and 3.3.
    EXPECT_EQ(written(t, {"car", 2, "sum", {{"price", 4}, {"comfort", 1}, {"looks", 2}}}),
              "# pairwise comparisons of 3 items in 4 rows\n"
              "name: {car};\n"
              "base: {2};\n"
              "levels: {Goal, Criteria, Items};\n"
              "structure: {Goal:{Goal}, Criteria:{price, comfort, looks}, Items:{a, b, c}};\n"
              "children: {1.1:{2.1, 2.2, 2.3}, 2.1:{3.1, 3.2, 3.3}, 2.2:{3.2, 3.3}, 2.3:{3.1, 3.3}};\n"
              "weight: {1.1:1};\n"
              "preferences: {1.1:{(2.1,2.2):2, (2.2,2.3):-1},\n"
              "  2.1:{(3.1,3.2):1, (3.2,3.3):3},\n"
              "  2.2:{(3.3,3.2):2},\n"
              "  2.3:{(3.1,3.3):0}};\n"
              "aggregation: {sum};\n"
              "htype: {top-down};\n");
    // Without weights the criteria are judged equal.
    EXPECT_NE(written(t).find("preferences: {1.1:{(2.1,2.2):0, (2.2,2.3):0},"), std::string::npos);
}

TEST(PairsHierarchy, RenamesWhatANameCannotHoldAndSaysSo) {
    const PairsTable t = table(
        "criterion,first,second,intensity\n"
        "\"c:1\",a b,a_b,1\n"
        "c(2),\"x,y\",\"l\ni\",1\n"
        "c(2),a_b_2,\"#\",1\n");
    const std::string text = written(t);
    // "a b" would become a_b, but that name and a_b_2 belong to other items, so it gets a_b_3.
    // Since a_b_2 appears only in a later row, the names that stay as they are must be known
    // before any is changed. The line break inside "l\ni" is shown as \x0a, because a real one
    // would end the comment line and leave the rest to be read as a statement.
    EXPECT_NE(text.find("# item \"a b\" is written as a_b_3\n"
                        "# item \"x,y\" is written as x_y\n"
                        "# item \"l\\x0ai\" is written as l_i\n"
                        "# item \"#\" is written as _\n"
                        "# criterion \"c:1\" is written as c_1\n"
                        "# criterion \"c(2)\" is written as c_2_\n"),
              std::string::npos)
        << text;
    // Renaming does not disturb the numbering: the items still stand in first-seen order.
    EXPECT_NE(text.find("Criteria:{c_1, c_2_}, Items:{a_b_3, a_b, x_y, l_i, a_b_2, _}"), std::string::npos) << text;
}

TEST(PairsHierarchy, OneCriterionIsWrittenWithoutTheCriteriaLevel) {
    const std::string text = written(table("criterion,first,second,intensity\nprice,a,b,1\n"));
    // A single criterion has nothing to be compared with, so the items are placed directly under
    // the goal. The comment in the file keeps its name from vanishing silently.
    EXPECT_NE(text.find("# the only criterion, \"price\", is left out"), std::string::npos);
    EXPECT_NE(text.find("levels: {Goal, Items};"), std::string::npos);
}

TEST(PairsHierarchy, RefusesOptionsThatMakeNoValidFile) {
    const PairsTable plain = table("first,second,intensity\na,b,1\n");
    const PairsTable criteria = table("criterion,first,second,intensity\np,a,b,1\nq,a,b,1\n");
    const PairsTable empty;
    // readPairs refuses an item compared with itself and numbers criteria itself, so these tables
    // are damaged by hand. They check that the writer does its own validation: criterion 2 is out
    // of range where only 0 and 1 exist.
    PairsTable loop = plain;
    loop.rows[0].second = loop.rows[0].first;
    PairsTable outside = criteria;
    outside.rows[1].criterion = 2;
    // NAN is listed because every comparison with it is false: a test for base <= 1 would let it
    // through, one that demands base > 1 does not. Criterion weights must match the table's
    // criteria exactly, none missing and none left over, and be positive and finite, since their
    // ratios go into a logarithm.
    const std::vector<std::tuple<const PairsTable*, HierarchyOptions, std::string>> cases = {
        {&plain, {"my pairs", 2, "sum", {}}, "hierarchy name \"my pairs\" is not a valid name"},
        {&plain, {"", 2, "sum", {}}, "hierarchy name \"\" is not a valid name"},
        {&plain, {"p", 1, "sum", {}}, "base must be a number > 1"},
        {&plain, {"p", NAN, "sum", {}}, "base must be a number > 1"},
        {&plain, {"p", 2, "max", {}}, "aggregation method \"max\" is none of"},
        {&plain, {"p", 2, "sum", {{"p", 1}}}, "the table has no criterion column"},
        {&criteria, {"p", 2, "sum", {{"p", 1}}}, "criterion \"q\" has no weight"},
        {&criteria, {"p", 2, "sum", {{"p", 1}, {"q", 1}, {"r", 1}}},
         "weight is given for \"r\", which is no criterion"},
        {&criteria, {"p", 2, "sum", {{"p", 1}, {"q", 0}}}, "weight of criterion \"q\" is not > 0"},
        {&criteria, {"p", 2, "sum", {{"p", INFINITY}, {"q", 1}}}, "weight of criterion \"p\" is not > 0"},
        {&empty, {}, "the table has no rows"},
        {&loop, {}, "row 1 of the table names no valid pair"},
        {&outside, {}, "row 2 of the table names no valid pair"},
    };
    for (const auto& [t, options, message] : cases) {
        std::ostringstream out;
        const std::optional<Failure> failure = failureOf([&] { writeHierarchy(out, *t, options); });
        ASSERT_TRUE(failure) << message;
        EXPECT_EQ(failure->message().rfind("korvan: error: ", 0), 0u) << failure->message();
        EXPECT_NE(failure->message().find(message), std::string::npos) << failure->message();
        EXPECT_EQ(failure->channel(), Channel::err) << message;
        // Everything is validated before the first character is written, so a refusal leaves no
        // partial file behind.
        EXPECT_EQ(out.str(), "") << message;
    }
}

// The written file solved by korvan: consistent rows give weights base^potential from the
// intensities alone, and the criteria come out in the ratios of their weights.
TEST(PairsHierarchy, SolvesToTheWeightsTheRowsAndCriterionWeightsState) {
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const std::string path = testing::TempDir() + "korvan_pairs_" + std::to_string(::getpid()) + ".txt";
    const auto solved = [&](const PairsTable& t, const HierarchyOptions& options) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the hierarchy opens the same path.
        std::ofstream(path) << written(t, options);
        auto h = std::make_unique<Hierarchy>(path);
        h->load();
        TopDownResult result;
        solveTopDown(*h, SolveSettings{}, result);
        // The hierarchy is returned with the result because its positionName() is needed to turn
        // the result's positions back into names.
        return std::make_pair(std::move(h), std::move(result));
    };
    // a over b by 1, b over c by 1, a over c by 2 (base 2): weights 4 : 2 : 1.
    const auto flat = solved(table("first,second,intensity\na,b,1\nc,b,-1\na,c,2\n"), {});
    // The last level holds the items. The rows connect all three of them, so they form one
    // component and their weights can be compared with one another.
    ASSERT_EQ(flat.second.levels.back().flow->components.size(), 1u);
    const std::map<std::string, double> items = flat.second.levels.back().flow->components[0].weights.toMap();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NEAR(items.at("2.1"), 4.0 / 7, 1e-12);
    EXPECT_NEAR(items.at("2.2"), 2.0 / 7, 1e-12);
    EXPECT_NEAR(items.at("2.3"), 1.0 / 7, 1e-12);

    const PairsTable t = table("criterion,first,second,intensity\np,a,b,1\nq,a,b,1\nr,b,a,2\n");
    // Base 3 and weights that are no powers of it: the file holds log3(5/0.5) and log3(0.5/2), and
    // raising 3 to these gives back the ratios 10 and 1/4. Normalised by the sum 7.5, the result
    // is independent of the base.
    const auto withCriteria = solved(t, {"w", 3, "sum", {{"p", 5}, {"q", 0.5}, {"r", 2}}});
    std::map<std::string, double> criteria;
    // The first level is the comparison of the criteria under the goal. Its weights are keyed by
    // position, so they are collected again by name.
    for (const auto& [position, w] : withCriteria.second.levels.front().flow->components.at(0).weights.toMap()) {
        criteria[withCriteria.first->positionName(position)] = w;
    }
    ASSERT_EQ(criteria.size(), 3u);
    EXPECT_NEAR(criteria.at("p"), 5 / 7.5, 1e-12);
    EXPECT_NEAR(criteria.at("q"), 0.5 / 7.5, 1e-12);
    EXPECT_NEAR(criteria.at("r"), 2 / 7.5, 1e-12);
    std::remove(path.c_str());
}
