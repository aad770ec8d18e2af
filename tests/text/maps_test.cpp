#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/IndexMultimap.h"
#include "text/NamedValues.h"
#include "text/maps.h"

using Weights = std::map<std::string, double>;

TEST(NormalizeMapWeight, DividesBySumWithoutGuard) {
    Weights w{{"a", 1}, {"b", 3}};
    normalizeWeights(w);
    EXPECT_EQ(w, (Weights{{"a", 0.25}, {"b", 0.75}}));
    Weights zero{{"a", 0}, {"b", 0}};
    normalizeWeights(zero);
    EXPECT_FALSE(std::isfinite(zero["a"]));
    std::map<int, double> byIndex{{0, 2}, {1, 6}};
    normalizeWeights(byIndex);
    EXPECT_EQ(byIndex[1], 0.75);
}

TEST(EuclideanDist, CountsKeysOfFirstMapAndAddsMissingOnes) {
    Weights a{{"a", 1}, {"b", 2}};
    Weights b{{"a", 1}};
    EXPECT_EQ(euclideanDistance(a, b), 2);
    EXPECT_EQ(b.count("b"), 1u);
    EXPECT_EQ(b["b"], 0);
}

TEST(EuclideanDistErrors, NaNInSecondMapFails) {
    Weights a{{"a", 1}};
    Weights b{{"a", std::nan("")}};
    EXPECT_FAILS_WITH(euclideanDistance(a, b), " euclideanDistance() Error! \n");
}

TEST(Printers, LayOutTwoColumnTables) {
    struct Case { std::function<void(std::ostream&)> print; std::string expected; };
    const std::vector<Case> cases = {
        {[](std::ostream& out) { showMap(out, Weights{{"Price", 0.6}}, "", 5, 8); }, "   Price -> 0.6\n"},
        {[](std::ostream& out) { showMap(out, Weights{{"a", 1}}, "init", 6, 3); }, "  init:\n  a -> 1\n"},
        {[](std::ostream& out) { showMap(out, std::map<int, std::set<int>>{{2, {0, 1}}}, "lp", 3, 2); }, " lp:\n 2 -> {0,1}\n\n"},
        {[](std::ostream& out) { showMMap(out, std::multimap<std::string, std::string>{}, "", 5, 2); }, "       ::\n"},
        {[](std::ostream& out) { showMMap(out, std::multimap<int, int>{{1, 0}, {2, 1}, {2, 2}}, "s", 3, 1); },
         "   s::\n  1 => 0 \n  2 => 1 2 \n"},
        {[](std::ostream& out) { showSortedMap(out, Weights{{"a", 0.2}, {"b", 0.5}, {"c", 0.2}}, "W", 2, 2); },
         " W (sorted):\n b -> 0.5\n c -> 0.2\n a -> 0.2\n"},
        {[](std::ostream& out) { showSortedMap(out, Weights{}, "", 2, 2); }, ""},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        c.print(out);
        EXPECT_EQ(out.str(), c.expected);
    }
}

TEST(Printers, SortedMapOfManyEqualOrNaNValues) {
    Weights m;
    for (int i = 0; i < 1000; ++i) m["k" + std::to_string(i)] = (i % 3 == 0) ? std::nan("") : 1.0;
    std::ostringstream printed;
    showSortedMap(printed, m, "", 2, 5);
    const std::string out = printed.str();
    // Numbers first, then the NaN entries, each group in descending key order.
    EXPECT_LT(out.rfind("-> 1\n"), out.find("-> nan"));
    EXPECT_EQ(out.find("-> nan"), out.find("k999 -> nan") + 5);
}

// The vector-backed multimap against std::multimap on the same random links: links added in
// any key order and then put in key order, more links added to the sorted table and sorted
// again, and links erased leave both holding the same links in the same order, and every
// look-up agrees.
TEST(IndexMultimap, HoldsWhatStdMultimapHoldsInTheSameOrder) {
    // Keys of a few nodes (put in order by counting) and sparse keys with negative ones (by a
    // comparison sort).
    for (const auto& [lowest, highest] : {std::pair{0, 40}, std::pair{-5000, 5000}}) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> key(lowest, highest);
        std::uniform_int_distribution<int> value(0, 1000);
        IndexMultimap links;
        std::multimap<int, int> reference;
        for (int i = 0; i < 500; ++i) {
            const int k = key(random);
            const int v = value(random);
            links.add(k, v);
            reference.emplace(k, v);
        }
        links.sortKeys();
        for (int i = 0; i < 200; ++i) {
            const int k = key(random);
            const int v = value(random);
            links.add(k, v);
            links.sortKeys();
            reference.emplace(k, v);
            if (i % 3 != 0) continue;
            const int gone = key(random);
            auto at = links.find(gone);
            auto expected = reference.find(gone);
            ASSERT_EQ(at == links.end(), expected == reference.end());
            if (at != links.end()) {
                ASSERT_EQ(at->second, expected->second);
                links.erase(at);
                reference.erase(expected);
            }
        }
        EXPECT_TRUE(std::equal(links.begin(), links.end(), reference.begin(), reference.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first && a.second == b.second; }))
            << lowest << ".." << highest;
        for (int k = lowest - 1; k <= highest + 1; ++k) {
            ASSERT_EQ(links.count(k), reference.count(k)) << k;
            ASSERT_EQ(links.lower_bound(k) - links.begin(), std::distance(reference.begin(), reference.lower_bound(k)));
            ASSERT_EQ(links.upper_bound(k) - links.begin(), std::distance(reference.begin(), reference.upper_bound(k)));
        }
    }
}

// The vector-backed name table against std::map: values assigned in random name order, a
// table built from entries with repeated names (the later one stays), and every look-up.
TEST(NamedValues, HoldsWhatStdMapHolds) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> name(0, 60);
    NamedValues table;
    std::map<std::string, double> reference;
    std::vector<NamedValues::value_type> entries;
    for (int i = 0; i < 300; ++i) {
        const std::string key = "v" + std::to_string(name(random));
        table[key] = i;
        reference[key] = i;
        entries.emplace_back(key, i);
    }
    EXPECT_EQ(table.toMap(), reference);
    EXPECT_EQ(NamedValues(std::move(entries)), table);
    for (int k = 0; k <= 61; ++k) {
        const std::string key = "v" + std::to_string(k);
        ASSERT_EQ(table.count(key), reference.count(key));
        if (reference.count(key) == 0) {
            EXPECT_THROW(table.at(key), std::out_of_range);
        } else {
            EXPECT_EQ(table.at(key), reference.at(key));
        }
    }
}

// Long ranges are sorted in halves on two threads and merged: on values with many ties the
// order must be std::stable_sort's, element for element.
TEST(StableSortSideBySide, OrdersAsStableSortDoes) {
    std::vector<std::pair<int, int>> values;
    unsigned state = 99;
    for (int i = 0; i < 200000; ++i) {
        state = state * 1103515245u + 12345u;
        values.emplace_back(static_cast<int>((state >> 8) % 50), i);
    }
    const auto byFirst = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first > b.first; };
    std::vector<std::pair<int, int>> expected = values;
    std::stable_sort(expected.begin(), expected.end(), byFirst);
    stableSortSideBySide(values.begin(), values.end(), byFirst);
    EXPECT_EQ(values, expected);
}
