#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "text/maps.h"

using Weights = std::map<std::string, double>;

TEST(NormalizeMapWeight, DividesBySumWithoutGuard) {
    Weights w{{"a", 1}, {"b", 3}};
    normalize_map_weight(w);
    EXPECT_EQ(w, (Weights{{"a", 0.25}, {"b", 0.75}}));
    Weights zero{{"a", 0}, {"b", 0}};
    normalize_map_weight(zero);
    EXPECT_FALSE(std::isfinite(zero["a"]));
    std::map<int, double> byIndex{{0, 2}, {1, 6}};
    normalize_map_weight(byIndex);
    EXPECT_EQ(byIndex[1], 0.75);
}

TEST(EuclideanDist, CountsKeysOfFirstMapAndAddsMissingOnes) {
    Weights a{{"a", 1}, {"b", 2}};
    Weights b{{"a", 1}};
    EXPECT_EQ(euclidean_dist(a, b), 2);
    EXPECT_EQ(b.count("b"), 1u);
    EXPECT_EQ(b["b"], 0);
}

TEST(EuclideanDistDeathTest, NaNInSecondMapStops) {
    Weights a{{"a", 1}};
    Weights b{{"a", std::nan("")}};
    EXPECT_EXIT(euclidean_dist(a, b), testing::ExitedWithCode(1), "");
}

TEST(AffineMapTransform, MapsOntoRange) {
    const double inf = std::numeric_limits<double>::infinity();
    Weights w{{"a", 1}, {"b", 3}, {"c", 2}};
    affineMapTransform(w, {0, 1});
    EXPECT_EQ(w, (Weights{{"a", 0}, {"b", 1}, {"c", 0.5}}));
    Weights v{{"a", 1}, {"b", 3}, {"c", 2}};
    affineMapTransform(v, {-inf, 10});
    EXPECT_EQ(v, (Weights{{"a", 1}, {"b", 10}, {"c", 5.5}}));
    Weights flat{{"a", 2}, {"b", 2}};
    affineMapTransform(flat, {0, 1});
    EXPECT_EQ(flat, (Weights{{"a", 2}, {"b", 2}}));
}

TEST(Brisi, DeletesByValueAndByIndex) {
    std::vector<int> items{1, 2, 1, 3};
    brisi_el(1, items);
    EXPECT_EQ(items, (std::vector<int>{2, 3}));
    std::vector<double> list{10, 20, 30, 40};
    std::vector<int> indexes{1, 3};
    brisi_by_index(list, indexes);
    EXPECT_EQ(list, (std::vector<double>{10, 30}));
    EXPECT_EQ(indexes, (std::vector<int>{3, 1}));
}

TEST(Printers, LayOutTwoColumnTables) {
    struct Case { std::function<void()> print; std::string expected; };
    const std::vector<Case> cases = {
        {[] { showMap(Weights{{"Price", 0.6}}, "", 5, 8); }, "   Price -> 0.6\n"},
        {[] { showMap(Weights{{"a", 1}}, "init", 6, 3); }, "  init:\n  a -> 1\n"},
        {[] { showMap(std::map<int, std::set<int>>{{2, {0, 1}}}, "lp", 3, 2); }, " lp:\n 2 -> {0,1}\n\n"},
        {[] { showMMap(std::multimap<std::string, std::string>{}, "", 5, 2); }, "       ::\n"},
        {[] { showMMap(std::multimap<int, int>{{1, 0}, {2, 1}, {2, 2}}, "s", 3, 1); },
         "   s::\n  1 => 0 \n  2 => 1 2 \n"},
        {[] { showSortedMap(Weights{{"a", 0.2}, {"b", 0.5}, {"c", 0.2}}, "W", 2, 2); },
         " W (sorted):\n b -> 0.5\n c -> 0.2\n a -> 0.2\n"},
        {[] { showSortedMap(Weights{}, "", 2, 2); }, ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        c.print();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected);
    }
}

TEST(Printers, SortedMapOfManyEqualOrNaNValues) {
    Weights m;
    for (int i = 0; i < 1000; ++i) m["k" + std::to_string(i)] = (i % 3 == 0) ? std::nan("") : 1.0;
    testing::internal::CaptureStdout();
    showSortedMap(m, "", 2, 5);
    std::string out = testing::internal::GetCapturedStdout();
    // Numbers first, then the NaN entries, each group in descending key order.
    EXPECT_LT(out.rfind("-> 1\n"), out.find("-> nan"));
    EXPECT_EQ(out.find("-> nan"), out.find("k999 -> nan") + 5);
}
