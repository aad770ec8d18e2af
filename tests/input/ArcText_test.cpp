#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "input/ArcText.h"
#include "text/numbers.h"

namespace {

// The arc texts of a list in order, cut where arcTextEnd says each one ends: the
// reference the one-pass reading and the pieces are held to.
std::vector<std::string_view> arcTextsOf(std::string_view list) {
    std::vector<std::string_view> arcs;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = arcText::arcTextEnd(list, start);
        arcs.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return arcs;
}

}  // namespace

TEST(ArcText, CutsAtCommasThatFollowAWholeIntensityOrAFraction) {
    struct Case { std::string prefs; std::vector<std::string> expected; };
    const std::vector<Case> cases = {
        {"(3.1,3.2):1,(3.2,3.3):3,(3.1,3.3):4", {"(3.1,3.2):1", "(3.2,3.3):3", "(3.1,3.3):4"}},
        {"(a,b):1", {"(a,b):1"}},
        {"", {}},
        {"(a,b):1,", {"(a,b):1"}},
        // Every number that reads whole separates, not only digits with an optional point.
        {"(2.1,2.2):.5,(2.2,2.3):3", {"(2.1,2.2):.5", "(2.2,2.3):3"}},
        {"(a,b):2,(b,c):-1,(c,d):0.5,(d,e):3.,(e,f):+2,(f,g):1e-3,(g,h):2.5E+2,(h,i):-.25",
         {"(a,b):2", "(b,c):-1", "(c,d):0.5", "(d,e):3.", "(e,f):+2", "(f,g):1e-3", "(g,h):2.5E+2", "(h,i):-.25"}},
        // A ratio written as a fraction of two whole numbers separates too.
        {"(a,b):1/3,(c,d):2", {"(a,b):1/3", "(c,d):2"}},
        {"(a,b):2.5/-1e1,(c,d):2", {"(a,b):2.5/-1e1", "(c,d):2"}},
        // A comma after anything else does not cut: the arc keeps the rest.
        {"(a,b):x1,(c,d):2", {"(a,b):x1,(c,d):2"}},
        {"(a,b):1/,(c,d):2", {"(a,b):1/,(c,d):2"}},
        {"(a,b):1/3/3,(c,d):2", {"(a,b):1/3/3,(c,d):2"}},
        {"(a,b):inf,(c,d):2", {"(a,b):inf,(c,d):2"}},
        {"(a,b):1e999,(c,d):2", {"(a,b):1e999,(c,d):2"}},
        {"(a,b):,(c,d):2", {"(a,b):,(c,d):2"}},
        {"(a,b):1:5,(c,d)", {"(a,b):1:5", "(c,d)"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arcs;
        for (std::string_view arc : arcTextsOf(c.prefs)) arcs.emplace_back(arc);
        EXPECT_EQ(arcs, c.expected) << c.prefs;
    }
}


TEST(ArcText, ArcOfReadsEndsAndIntensity) {
    struct Case { std::string text; std::string a, b; double x; };
    const std::vector<Case> cases = {
        {"(C1,C2):3", "C1", "C2", 3.0},
        {"(a,b):-0.5", "a", "b", -0.5},
        {"((x,y)):2.5x", "x", "y", 2.5},
        {"(2.1,2.2):.5", "2.1", "2.2", 0.5},
        {"(a(b,c)d):+1e2", "ab", "cd", 100.0},
        {"(a,b,c):1", "a", "b", 1.0},
        {"(a):4", "a)", "", 4.0},
        {"a,b", "a", "b", 0.0},
    };
    for (const auto& c : cases) {
        auto arc = arcText::arcOf(c.text);
        EXPECT_EQ(arc.first.first, c.a) << c.text;
        EXPECT_EQ(arc.first.second, c.b) << c.text;
        EXPECT_DOUBLE_EQ(arc.second, c.x) << c.text;
    }
}

// The view reading must give what arcOf gives wherever it reads an arc, and leave to arcOf
// exactly the arcs with a bracket inside an end.
TEST(ArcText, PlainArcOfReadsWhatArcOfReadsOrNothing) {
    struct Case { std::string text; bool plain; };
    const std::vector<Case> cases = {
        {"(C1,C2):3", true},      {"(2.1,2.2):.5", true},  {"(a,b,c):1", true}, {"a,b", true},
        {"(a,b):", true},         {"(,):1", true},         {"():2", true},      {"(a):4", true},
        {"((x,y)):2.5x", false},  {"(a(b,c)d):+1e2", false}, {"(a,b)):1", false}, {"(a,(b):1", true},
    };
    for (const auto& c : cases) {
        const auto arc = arcText::arcOf(c.text);
        const std::optional<arcText::ArcView> view = arcText::plainArcOf(c.text);
        ASSERT_EQ(view.has_value(), c.plain) << c.text;
        if (!view) continue;
        EXPECT_EQ(view->first, arc.first.first) << c.text;
        EXPECT_EQ(view->second, arc.first.second) << c.text;
        EXPECT_EQ(view->intensity, arc.second) << c.text;
    }
}

// An arc text read by searches: the pair before the first ":", its first ","-piece without
// "(" and its second without ")", and the number after the ":".
struct SearchedArc {
    std::string first, second;
    double intensity = 0;
};

SearchedArc searched(const std::string& text) {
    const std::size_t colon = text.find(':');
    const std::string pair = text.substr(0, colon);
    const std::size_t comma = pair.find(',');
    const std::string rest = comma == std::string::npos ? "" : pair.substr(comma + 1);
    SearchedArc arc{pair.substr(0, comma), rest.substr(0, rest.find(',')), 0};
    arc.first.erase(std::remove(arc.first.begin(), arc.first.end(), '('), arc.first.end());
    arc.second.erase(std::remove(arc.second.begin(), arc.second.end(), ')'), arc.second.end());
    if (colon != std::string::npos) readDouble(text.substr(colon + 1), arc.intensity);
    return arc;
}

// Every text of up to seven characters from brackets, separators, a name and a digit: both
// arc readings read what the searches read, the view reading wherever it gives an arc, which
// it does for every text without brackets.
TEST(ArcText, ArcReadingsAgreeWithSearchesOnEveryShortText) {
    const std::string alphabet = "(),:a1";
    std::vector<std::string> level = {""};
    for (int length = 1; length <= 7; ++length) {
        std::vector<std::string> longer;
        longer.reserve(level.size() * alphabet.size());
        for (const std::string& text : level) {
            for (char c : alphabet) longer.push_back(text + c);
        }
        for (const std::string& text : longer) {
            const SearchedArc expected = searched(text);
            const auto arc = arcText::arcOf(text);
            ASSERT_EQ(arc.first.first, expected.first) << text;
            ASSERT_EQ(arc.first.second, expected.second) << text;
            ASSERT_EQ(arc.second, expected.intensity) << text;
            const std::optional<arcText::ArcView> view = arcText::plainArcOf(text);
            ASSERT_TRUE(view || text.find_first_of("()") != std::string::npos) << text;
            if (!view) continue;
            ASSERT_EQ(view->first, expected.first) << text;
            ASSERT_EQ(view->second, expected.second) << text;
            ASSERT_EQ(view->intensity, expected.intensity) << text;
        }
        level = std::move(longer);
    }
}

// Cutting a list for the threads must not change a single arc text: on random lists whose
// arc texts hold stray commas, colons and numbers that are not whole (so that a comma
// near the cut point is often not a separator), every count of pieces gives, piece after
// piece, exactly the arc texts of the whole list.
TEST(ArcTextArcListPieces, PiecesHoldTheWholeListsArcTexts) {
    const std::vector<std::string> ends = {"2.1", "2.10", "x,y", "a:b", "(2.3", "2.4)", ""};
    const std::vector<std::string> values = {"1", "0.5", "-2", "1e3", "x", "", "1:2", "3,"};
    unsigned state = 12345;
    auto next = [&](std::size_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    for (int round = 0; round < 300; ++round) {
        std::string list;
        const std::size_t arcs = next(40);
        for (std::size_t a = 0; a < arcs; ++a) {
            if (a > 0) list += ',';
            list += "(" + ends[next(ends.size())] + "," + ends[next(ends.size())] + "):" + values[next(values.size())];
        }
        const std::vector<std::string_view> whole = arcTextsOf(list);
        for (std::size_t count : {1, 2, 3, 7, 100}) {
            const std::vector<std::string_view> pieces = arcText::arcListPieces(list, count);
            ASSERT_LE(pieces.size(), count);
            std::vector<std::string_view> joined;
            for (std::string_view piece : pieces) {
                for (std::string_view arc : arcTextsOf(piece)) joined.push_back(arc);
            }
            ASSERT_EQ(joined, whole) << list << " in " << count << " pieces";
        }
    }
}

// The one-pass reading of arcs as written must see the list as arcTextEnd cuts it and plainArcOf reads it:
// on random lists of written arcs mixed with arcs that are not (brackets or separators in
// an end, empty ends, numbers that are not plain, stray commas), with random characters
// changed, every arc text is visited in order, and each written arc holds the ends that
// plainArcOf reads from that text, its number as written and its text's end.
TEST(ArcText, ForEachArcSeesTheArcTextsOfArcTextEndAndPlainArcOf) {
    const std::vector<std::string> ends = {"2.1", "2.10", "a", "x,y", "a:b", "(2.3", "2.4)", ""};
    const std::vector<std::string> values = {"1", "0.5", "-2", "-.25", "3.", "1e3", "+2", "x", "", "1:2", "3,", "1.2.3"};
    const std::string stray = "(),:.-1a";
    std::mt19937 rng(11);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::size_t writtenArcs = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string list;
        const std::size_t arcs = pick(8);
        for (std::size_t a = 0; a < arcs; ++a) {
            if (a > 0) list += ',';
            const bool plain = pick(2) == 0;
            list += "(" + (plain ? "2." + std::to_string(pick(30)) : ends[pick(ends.size())]) + "," +
                    (plain ? "2." + std::to_string(pick(30)) : ends[pick(ends.size())]) + "):" +
                    (plain ? std::to_string(static_cast<int>(pick(2000)) - 1000) + (pick(2) ? ".5" : "") : values[pick(values.size())]);
        }
        for (std::size_t k = pick(3); k > 0 && !list.empty(); --k) list[pick(list.size())] = stray[pick(stray.size())];
        const std::vector<std::string_view> expected = arcTextsOf(list);
        std::size_t next = 0;  // the arc text the next visit should see
        auto written = [&](const arcText::WrittenArc& arc) {
            EXPECT_LT(next, expected.size()) << list;
            if (next >= expected.size()) return false;
            const std::string_view text = expected[next++];
            EXPECT_EQ(arc.end, static_cast<std::size_t>(text.data() - list.data()) + text.size()) << list;
            EXPECT_EQ("(" + std::string(arc.first) + "," + std::string(arc.second) + "):" + std::string(arc.number), text) << list;
            const std::optional<arcText::ArcView> view = arcText::plainArcOf(text);
            EXPECT_TRUE(view && view->first == arc.first && view->second == arc.second) << list;
            double intensity = 0;
            EXPECT_TRUE(readDouble(arc.number, intensity)) << list;
            EXPECT_EQ(intensity, view ? view->intensity : 0.0) << list;
            ++writtenArcs;
            return true;
        };
        auto other = [&](std::string_view text) {
            EXPECT_LT(next, expected.size()) << list;
            if (next >= expected.size()) return false;
            EXPECT_EQ(text, expected[next++]) << list;
            return true;
        };
        arcText::forEachArc(list, written, other);
        ASSERT_EQ(next, expected.size()) << list;
    }
    EXPECT_GT(writtenArcs, 10000u);  // the generator does write arcs as written
}
