#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include "text/numbers.h"
#include "text/Position.h"
#include "text/strings.h"

TEST(Sjoin, JoinsInContainerOrderWithDefaultNumberFormat) {
    EXPECT_EQ(sjoin(std::vector<int>{}, ','), "");
    EXPECT_EQ(sjoin(std::vector<int>{7}, ','), "7");
    EXPECT_EQ(sjoin(std::set<int>{3, 1, 2}, ','), "1,2,3");
    // Numbers come out as a default stream prints them, with six significant digits and no
    // trailing zeros: 1.0 / 3 gives 0.333333, and 2.0 in the next check gives 2.
    EXPECT_EQ(sjoin(std::vector<double>{0.1, 1.0 / 3}, ','), "0.1,0.333333");
    EXPECT_EQ(sjoin(std::vector<double>{0.5, 1e-07, 2.0}, ','), "0.5,1e-07,2");
    EXPECT_EQ(sjoin(std::vector<std::string>{"a", "b"}, '+'), "a+b");
}

// Runs of 255 characters counted in a byte: texts around those lengths, and runs made of the
// counted character alone, count as std::count does.
TEST(CountOf, CountsAsStdCountDoes) {
    // Unsigned arithmetic wraps without undefined behaviour, which this generator relies on. The
    // shift by 8 below skips the lowest bits, which repeat after short periods.
    unsigned state = 7;
    for (std::size_t size : {0, 1, 254, 255, 256, 510, 511, 5000}) {
        // The one-letter alphabet makes every character a match. At size 256 the count must be
        // 256, where a byte counter that was never emptied would have wrapped to 0.
        for (const std::string alphabet : {"{}a", "{"}) {
            std::string text;
            for (std::size_t i = 0; i < size; ++i) {
                state = state * 1103515245u + 12345u;
                text += alphabet[(state >> 8) % alphabet.size()];
            }
            EXPECT_EQ(countOf(text, '{'), static_cast<std::size_t>(std::count(text.begin(), text.end(), '{'))) << size;
        }
    }
}

TEST(Position, ThreeReadingsAndOneFormat) {
    struct Case { std::string text; std::optional<Position> exact, checked, leading; };
    const std::optional<Position> none;
    // The exact reading refuses a leading zero, a plus sign, a trailing dot and a second number of
    // 0. The checked one takes all of these but refuses other text after the numbers. The leading
    // one takes the first two numbers and ignores the rest, so "1.2.3" gives 1 and 2. All three
    // need a number on both sides of the dot.
    const std::vector<Case> cases = {
        {"2.3", Position{2, 3}, Position{2, 3}, Position{2, 3}},
        {"12.4x", none, none, Position{12, 4}},
        {"1.2.3", none, none, Position{1, 2}},
        {"2.3.", none, Position{2, 3}, Position{2, 3}},
        {"02.3", none, Position{2, 3}, Position{2, 3}},
        {"+2.3", none, Position{2, 3}, Position{2, 3}},
        {"2.0", none, Position{2, 0}, Position{2, 0}},
        {"G", none, none, none},
        {"2.", none, none, none},
        {"a.1", none, none, none},
        {"", none, none, none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePosition(c.text), c.exact) << c.text;
        EXPECT_EQ(readPosition(c.text), c.checked) << c.text;
        EXPECT_EQ(leadingPosition(c.text), c.leading) << c.text;
    }
    EXPECT_EQ(formatPosition({10, 12}), "10.12");
    EXPECT_EQ(parsePosition(formatPosition({3, 7})), (Position{3, 7}));
}

// Every text of up to six characters from digits, a dot and a letter, and the 9- and
// 10-digit limits: parsePosition accepts exactly the texts the written form's pattern
// matches, with the numbers they spell.
TEST(Position, ParsePositionAcceptsExactlyTheWrittenForm) {
    const std::regex written("[1-9][0-9]{0,8}\\.[1-9][0-9]{0,8}");
    std::vector<std::string> texts = {"123456789.987654321", "1234567890.1", "1.1234567890", "999999999.9"};
    const std::string alphabet = "0129.a";
    std::vector<std::string> shorter = {""};
    for (int length = 1; length <= 6; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : shorter) {
            for (char c : alphabet) longer.push_back(text + c);
        }
        texts.insert(texts.end(), longer.begin(), longer.end());
        shorter = std::move(longer);
    }
    for (const std::string& text : texts) {
        const std::optional<Position> position = parsePosition(text);
        ASSERT_EQ(position.has_value(), std::regex_match(text, written)) << text;
        if (!position) continue;
        const std::size_t dot = text.find('.');
        EXPECT_EQ(position->level, std::stoi(text.substr(0, dot))) << text;
        EXPECT_EQ(position->place, std::stoi(text.substr(dot + 1))) << text;
    }
}

TEST(Numbers, WholeDoubleAcceptsOnlyCompleteFiniteNumbers) {
    struct Case { std::string text; bool ok; double value; };
    // 300 nines round to 1e300 and are accepted, while 400 nines pass the double maximum of about
    // 1.8e308. "inf" and "nan" are refused although strtod would read them.
    const std::vector<Case> cases = {
        {"2", true, 2},     {"-1", true, -1},    {"0.5", true, 0.5}, {"3.", true, 3},
        {".5", true, 0.5},  {"+2", true, 2},     {"1e-3", true, 1e-3}, {"2.5E+2", true, 250},
        {"1/3", false, 0},  {"2x", false, 0},    {"", false, 0},     {"1e999", false, 0},
        {"inf", false, 0},  {"nan", false, 0},   {"-", false, 0},    {".", false, 0},
        {"-.", false, 0},   {"1.2.3", false, 0}, {"--1", false, 0},  {"1-", false, 0},
        {std::string(300, '9'), true, 1e300}, {std::string(400, '9'), false, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(isWholeDouble(c.text), c.ok) << c.text;
        EXPECT_EQ(wholeDouble(c.text, v), c.ok) << c.text;
        // The value is compared only for accepted texts; nothing is promised here about it after a
        // refusal.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// The fast reading must give the standard conversion's value and end, bit for bit: random
// decimals of many lengths and exponents, and the forms only the standard one reads; read
// from a view, the same.
// Whether the mantissa of a decimal text (before any "e") has a digit other than 0.
static bool writtenNonZero(const std::string& t) {
    const std::string mantissa = t.substr(0, t.find_first_of("eE"));
    return mantissa.find_first_of("123456789") != std::string::npos;
}

// readDouble reads what the standard conversion reads whole, except the notations no reader
// takes (blanks, hexadecimal, a second sign) and a value out of range either way, which is
// not read, so that a number written non-zero is never read as 0.
TEST(Numbers, ReadDoubleReadsDecimalNumbersAsTheStandardConversion) {
    std::mt19937 rng(3);
    const std::vector<std::string> refused = {" 7", "0x1p3", "0x", "+-2", "++2", "1e-400", "1e400", "-1e999",
                                              "1.5e", "", "abc", "2.5:3", "-", "1..2", "1,5"};
    for (const std::string& t : refused) {
        double value = 0;
        EXPECT_FALSE(readDouble(t.c_str(), t.c_str() + t.size(), value)) << t;
        EXPECT_FALSE(readDouble(std::string_view(t), value)) << t;
        EXPECT_FALSE(wholeDouble(t, value)) << t;
    }
    std::vector<std::string> texts = {"+2", "4e-320", "-0", ".5", "5.", "inf", "-infinity", "nan",
                                      // around the short decimals read by one division
                                      "-0.0", "000.5", "-.5", "999999999999999", "9999999999999999",
                                      "0.000000000000001", "0.0000000000000001", "9007199254740993", "0.1", "-0.3"};
    for (int k = 0; k < 20000; ++k) {
        std::string t = rng() % 4 == 0 ? "-" : "";
        const int digits = 1 + static_cast<int>(rng() % 25);
        for (int d = 0; d < digits; ++d) t += static_cast<char>('0' + rng() % 10);
        if (rng() % 2 == 0) t.insert(t.size() - rng() % digits, ".");
        if (rng() % 3 == 0) t += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        char* end = nullptr;
        const double expected = std::strtod(t.c_str(), &end);
        ASSERT_EQ(end, t.c_str() + t.size()) << t;
        const bool special = t.find_first_of("in") != std::string::npos;
        const bool inRange = special || (std::isfinite(expected) && (expected != 0 || !writtenNonZero(t)));
        double value = 0;
        const bool whole = readDouble(t.c_str(), t.c_str() + t.size(), value);
        EXPECT_EQ(whole, inRange) << t;
        if (!whole) continue;
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value) == 0 || (value != value && expected != expected), true)
            << t;
        // The same text as a view into a longer one: the digit after it is not read.
        const std::string longer = t + "9";
        double viewed = 0;
        EXPECT_TRUE(readDouble(std::string_view(longer.data(), t.size()), viewed)) << t;
        EXPECT_EQ(std::memcmp(&viewed, &value, sizeof value) == 0 || (viewed != viewed && value != value), true) << t;
    }
}

// appendNumber writes what a default output stream writes, for random magnitudes and
// the special values.
TEST(Numbers, AppendNumberWritesAsTheDefaultStream) {
    std::mt19937_64 rng(7);
    std::vector<double> values = {0.0, -0.0, 1.0, 0.1666666666, 1e-5, 123456.5, 1234567.0, 1e300, -2.5e-300,
                                  4.9e-324, std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL};
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-320, 300);
    // Magnitudes reach down into the subnormal numbers but stay below overflow, as 10 times 1e300
    // still fits.
    for (int i = 0; i < 20000; ++i) values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    for (double v : values) {
        std::ostringstream stream;
        stream << v;
        std::string text;
        appendNumber(text, v);
        EXPECT_EQ(text, stream.str());
    }
}

TEST(Numbers, WholeFloatReadsInSinglePrecision) {
    double v = 0;
    ASSERT_TRUE(wholeFloat("0.1", v));
    EXPECT_EQ(v, static_cast<double>(0.1f));
    EXPECT_FALSE(wholeFloat("1e39", v));
    EXPECT_FALSE(wholeFloat("1e-50", v));
    EXPECT_FALSE(wholeFloat("0x10", v));
    EXPECT_FALSE(wholeFloat("1/3", v));
}

TEST(Numbers, IntegerReading) {
    int v = 0;
    // The leading reading skips the blank and ignores the "x". It still needs a digit first and a
    // value that fits an int, which eleven nines do not.
    EXPECT_TRUE(leadingInt(" 12x", v));
    EXPECT_EQ(v, 12);
    EXPECT_FALSE(leadingInt("x12", v));
    EXPECT_FALSE(leadingInt("99999999999", v));
    EXPECT_TRUE(wholeInt("12", v));
    EXPECT_FALSE(wholeInt("12x", v));
    EXPECT_FALSE(wholeInt("", v));
    EXPECT_FALSE(wholeInt("-", v));
}

using Pieces = std::vector<std::string>;

TEST(SplitAt, KeepsMiddleEmptyPiecesAndDropsAFinalOne) {
    struct Case { std::string text; char sep; Pieces expected; };
    const std::vector<Case> cases = {
        {"A,B,C", ',', {"A", "B", "C"}},
        {"a;b;", ';', {"a", "b"}},
        {";a", ';', {"", "a"}},
        {"a;;b", ';', {"a", "", "b"}},
        {";", ';', {""}},
        {"abc", ';', {"abc"}},
        {"", ';', {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitAt(c.text, c.sep), c.expected) << c.text;
}
