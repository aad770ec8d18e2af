/*
 * Checks that texS::split cuts text at a separator and uses that text up, and that the static
 * arcOf turns text such as "(C1,C2):3" into two names and a number.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/texS.h"

using Pieces = std::vector<std::string>;

TEST(TexSSplit, KeepsMiddleEmptyPiecesAndDropsAFinalOne) {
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
    // Each case needs its own texS, since a split leaves nothing for the next one.
    for (const auto& c : cases) EXPECT_EQ(texS(c.text).split(c.sep), c.expected) << c.text;
}

TEST(TexSSplit, ConsumesTheText) {
    texS t("A,B,C");
    t.split(',');
    EXPECT_TRUE(t.split(',').empty());
}

TEST(TexS, ArcOfReadsEndsAndIntensity) {
    struct Case { std::string text; std::string a, b; double x; };
    // Doubled parentheses are dropped and text after the number is ignored, so "((x,y)):2.5x"
    // gives x, y and 2.5.
    const std::vector<Case> cases = {
        {"(C1,C2):3", "C1", "C2", 3.0},
        {"(a,b):-0.5", "a", "b", -0.5},
        {"((x,y)):2.5x", "x", "y", 2.5},
        {"(2.1,2.2):.5", "2.1", "2.2", 0.5},
    };
    for (const auto& c : cases) {
        auto arc = texS::arcOf(c.text);
        EXPECT_EQ(arc.first.first, c.a) << c.text;
        EXPECT_EQ(arc.first.second, c.b) << c.text;
        EXPECT_DOUBLE_EQ(arc.second, c.x) << c.text;
    }
}

