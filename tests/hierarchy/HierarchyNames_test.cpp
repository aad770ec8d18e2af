// Judgements by name and as ratios: read as the same hierarchy as by position and intensity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "input/reader_test_util.h"

namespace {

// Every level's weights by position, of the file `text` solved top-down.
std::map<std::string, double> solvedWeights(const std::string& text, std::optional<Scale> scale = std::nullopt) {
    TempFile file(text);
    Hierarchy h(file.path());
    h.load(scale);
    TopDownResult result;
    solveTopDown(h, SolveSettings{}, result);
    std::map<std::string, double> weights;
    for (const LevelResult& level : result.levels) {
        for (const ComponentResult& c : level.flow->components) {
            for (const auto& [position, weight] : c.weights.toMap()) weights[position] = weight;
        }
    }
    return weights;
}

std::string full(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void expectSameWeights(const std::map<std::string, double>& a, const std::map<std::string, double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [position, weight] : a) EXPECT_NEAR(weight, b.at(position), 1e-12) << position;
}

const char* const kByPosition = R"(name: {Car};
base: {3};
levels: {Goal, Criteria, Cars};
structure: {Goal:{G}, Criteria:{Price, Comfort, Looks}, Cars:{A, B, C, D}};
children: {1.1:{2.1, 2.2, 2.3}, 2.1:{3.1, 3.2, 3.3, 3.4}, 2.2:{3.1, 3.2, 3.3}, 2.3:{3.2, 3.3, 3.4}};
weight: {1.1:1};
flownorm: {2.2:2};
preferences: {1.1:{(2.1,2.2):1, (2.2,2.3):-0.5, (2.1,2.3):2},
              2.1:{(3.1,3.2):1, (3.2,3.3):0.25, (3.1,3.3):-1, (3.4,3.1):2},
              2.2:{(3.2,3.1):2, (3.3,3.2):0.5},
              2.3:{(3.2,3.4):1.5, (3.3,3.4):-2, (3.2,3.3):0}};
aggregation: {sum};
htype: {top-down};
)";

// The same judgements, every node by its name and every intensity x as the ratio 3^x (a
// reciprocal as a fraction, the names mixed with positions).
const char* const kByNameAsRatio = R"(name: {Car};
base: {3};
scale: {ratio};
levels: {Goal, Criteria, Cars};
structure: {Goal:{G}, Criteria:{Price, Comfort, Looks}, Cars:{A, B, C, D}};
children: {G:{Price, Comfort, 2.3}, Price:{A, B, C, D}, Comfort:{A, B, C}, Looks:{B, 3.3, D}};
weight: {G:1};
flownorm: {Comfort:2};
preferences: {G:{(Price,Comfort):3, (Comfort,Looks):1/1.7320508075688772, (2.1,Looks):9},
              Price:{(A,B):3, (B,C):1.3160740129524924, (A,C):1/3, (D,A):9},
              Comfort:{(B,A):9, (C,3.2):1.7320508075688772},
              Looks:{(B,D):5.196152422706632, (C,D):1/9, (B,C):1}};
aggregation: {sum};
htype: {top-down};
)";

}  // namespace

TEST(HierarchyNames, NamesAndRatiosGiveThePositionalIntensityWeights) {
    expectSameWeights(solvedWeights(kByNameAsRatio), solvedWeights(kByPosition));
}

// A long list of arcs by name is read in pieces on several threads; each piece that meets a
// name is read again with the names, and the arcs come out as the positional list's.
TEST(HierarchyNames, LongListsByNameReadInPiecesAsByPosition) {
    const int n = 2000;
    std::string names;
    std::string positions;
    for (int k = 1; k <= n; ++k) {
        names += (k > 1 ? "," : "") + std::string("item") + std::to_string(k);
        positions += (k > 1 ? "," : "") + std::string("2.") + std::to_string(k);
    }
    std::string byName;
    std::string byPosition;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(1, n);
    for (int arc = 0; arc < 60000; ++arc) {
        const int a = pick(random);
        int b = pick(random);
        if (b == a) b = a % n + 1;
        const std::string value = std::to_string(arc % 7 - 3);
        // Every third arc keeps its positions, so that pieces mix both.
        const bool named = arc % 3 != 0;
        byName += (arc > 0 ? "," : "") + std::string("(") + (named ? "item" + std::to_string(a) : "2." + std::to_string(a)) +
                  ",item" + std::to_string(b) + "):" + value;
        byPosition += (arc > 0 ? "," : "") + std::string("(2.") + std::to_string(a) + ",2." + std::to_string(b) + "):" + value;
    }
    const std::string head = "name: {Long};\nbase: {2};\nlevels: {Goal, Items};\nstructure: {Goal:{G}, Items:{" + names +
                             "}};\nchildren: {1.1:{" + positions + "}};\nweight: {1.1:1};\n";
    const std::string tail = "aggregation: {sum};\nhtype: {top-down};\n";
    expectSameWeights(solvedWeights(head + "preferences: {1.1:{" + byName + "}};\n" + tail),
                      solvedWeights(head + "preferences: {1.1:{" + byPosition + "}};\n" + tail));
}

// With every pair judged once as a ratio a_ij (a_ji = 1/a_ij), the weights are the
// normalised geometric means of the rows of the reciprocal matrix, whatever the base.
TEST(HierarchyNames, CompleteRatioJudgementsGiveRowGeometricMeans) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> logRatio(-std::log(9.0), std::log(9.0));
    for (int n = 3; n <= 9; ++n) {
        for (const double base : {2.0, 10.0}) {
            std::vector<std::vector<double>> a(n, std::vector<double>(n, 1.0));
            std::string structure;
            std::string children;
            std::string arcs;
            for (int i = 0; i < n; ++i) {
                structure += (i > 0 ? "," : "") + std::string("x") + std::to_string(i + 1);
                children += (i > 0 ? "," : "") + std::string("2.") + std::to_string(i + 1);
                for (int j = i + 1; j < n; ++j) {
                    a[i][j] = std::exp(logRatio(random));
                    a[j][i] = 1 / a[i][j];
                    arcs += std::string(arcs.empty() ? "" : ",") + "(x" + std::to_string(i + 1) + ",x" +
                            std::to_string(j + 1) + "):" + full(a[i][j]);
                }
            }
            const std::string text = "name: {M};\nbase: {" + full(base) + "};\nscale: {ratio};\nlevels: {Goal, Items};\n"
                                     "structure: {Goal:{G}, Items:{" + structure + "}};\nchildren: {G:{" + children +
                                     "}};\nweight: {G:1};\npreferences: {G:{" + arcs +
                                     "}};\naggregation: {sum};\nhtype: {top-down};\n";
            std::vector<double> means(n, 1.0);
            double sum = 0;
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) means[i] *= std::pow(a[i][j], 1.0 / n);
                sum += means[i];
            }
            const std::map<std::string, double> weights = solvedWeights(text);
            ASSERT_EQ(weights.size(), static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                EXPECT_NEAR(weights.at("2." + std::to_string(i + 1)), means[i] / sum, 1e-12) << "n " << n << ", item " << i;
            }
        }
    }
}

// --scale replaces the file's scale: the ratio file read as intensities refuses its
// fractions, and the file without its scale statement read as ratios is the ratio file.
TEST(HierarchyNames, ScaleOptionReplacesTheFilesScale) {
    const std::optional<Failure> failure = failureOf([] { solvedWeights(kByNameAsRatio, Scale::intensity); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), "\nInput error! Flow intensity is not a number: \n(Comfort,Looks):1/1.7320508075688772\n\n");
    std::string noScale = kByNameAsRatio;
    noScale.erase(noScale.find("scale: {ratio};\n"), 16);
    expectSameWeights(solvedWeights(noScale, Scale::ratio), solvedWeights(kByNameAsRatio));
}
