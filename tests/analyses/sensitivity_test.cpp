#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/sensitivity.h"
#include "analyses/sensitivityModel.h"
#include "flow/Flow.h"
#include "hierarchy/Hierarchy.h"
#include "test_support.h"

namespace {

// A hierarchy file written to a temporary folder and loaded, first level normalised.
Hierarchy loaded(const std::string& name, const std::string& text) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("korvan_sensitivity_" + std::to_string(getpid()) + "_" + name + ".txt");
    std::ofstream(file) << text;
    Hierarchy h(file.string());
    h.load();
    h.normalizeInitialWeights();
    return h;
}

std::string pos(int level, int place) { return std::to_string(level) + "." + std::to_string(place); }

// A random hierarchy: one goal, `widths` nodes per further level, every node a parent of every
// node of the next level, each parent with a connected set of random judgements.
std::string randomHierarchy(std::mt19937& rng, const std::vector<int>& widths, const std::string& method) {
    std::uniform_real_distribution<double> value(-3, 3);
    std::ostringstream out;
    out << "name: {R};\nbase: {2};\nlevels: {";
    for (std::size_t l = 0; l < widths.size(); ++l) out << (l ? "," : "") << "L" << l + 1;
    out << "};\nstructure: {";
    for (std::size_t l = 0; l < widths.size(); ++l) {
        out << (l ? "," : "") << "L" << l + 1 << ":{";
        for (int k = 1; k <= widths[l]; ++k) out << (k > 1 ? "," : "") << "n" << l + 1 << "_" << k;
        out << "}";
    }
    std::ostringstream children, preferences;
    for (std::size_t l = 0; l + 1 < widths.size(); ++l) {
        const int level = static_cast<int>(l) + 1;
        for (int p = 1; p <= widths[l]; ++p) {
            children << (children.tellp() > 0 ? "," : "") << pos(level, p) << ":{";
            preferences << (preferences.tellp() > 0 ? "," : "") << pos(level, p) << ":{";
            const int n = widths[l + 1];
            for (int c = 1; c <= n; ++c) children << (c > 1 ? "," : "") << pos(level + 1, c);
            for (int c = 2; c <= n; ++c) {
                preferences << (c > 2 ? "," : "") << "(" << pos(level + 1, c - 1) << "," << pos(level + 1, c) << "):" << value(rng);
                if (c > 2 && rng() % 2) preferences << ",(" << pos(level + 1, c) << "," << pos(level + 1, 1) << "):" << value(rng);
            }
            children << "}";
            preferences << "}";
        }
    }
    out << "};\nchildren: {" << children.str() << "};\nweight: {1.1:1};\npreferences: {" << preferences.str()
        << "};\naggregation: {" << method << "};\nhtype: {top-down};\n";
    return out.str();
}

// The last level's potentials by the program's own level flows (Flow), with the weights of the
// levels above `fromLevel` as given and every level from it on solved in order.
std::vector<double> independentPotentials(const Hierarchy& h, std::map<int, double> weights, int fromLevel) {
    std::vector<double> x;
    for (int level : h.levels()) {
        if (level < fromLevel) continue;
        Flow flow("check");
        flow.setAggregation(h.aggregation());
        std::vector<int> heads, tails;
        std::vector<double> values;
        for (int parent : h.levelParents(level)) {
            const Edgelist& list = h.preferences().at(parent);
            const double norm = h.flowNorm(parent);
            std::vector<double> scaled = norm > 0 ? list.normalizedValues(norm) : list.arcs().values;
            for (double& f : scaled) f *= weights[parent];
            heads.insert(heads.end(), list.arcs().heads.begin(), list.arcs().heads.end());
            tails.insert(tails.end(), list.arcs().tails.begin(), list.arcs().tails.end());
            values.insert(values.end(), scaled.begin(), scaled.end());
        }
        flow.loadEdges(h.levelNodePositions(level), Arcs{tails, heads, values});
        flow.makeFlow();
        flow.setBase(h.base());
        flow.solve();
        for (const auto& [name, w] : flow.weights()) weights[h.positionIndex(name)] = w;
        x = flow.potentials();
    }
    return x;
}

std::map<std::string, int> vertexIndex(const std::vector<std::string>& names) {
    std::map<std::string, int> index;
    for (std::size_t v = 0; v < names.size(); ++v) index[names[v]] = static_cast<int>(v);
    return index;
}

// Every swap a sweep at 10^5 + 1 points sees is one the analysis reports in the same sample
// interval, the same pair the same way; every reported swap lies where the pair's order changes.
void expectAgreesWithBruteForce(const ParentSweep& sweep, std::size_t k, const ChildSensitivity& child) {
    const LevelModel& last = sweep.model->levels.back();
    const int points = 100000;
    std::vector<double> shares;
    for (int i = 0; i <= points; ++i) shares.push_back(static_cast<double>(i) / points);
    const Eigen::MatrixXd x = potentialsAt(sweep, k, shares);
    const std::map<std::string, int> index = vertexIndex(last.names);
    std::size_t seen = 0;
    for (const auto& vertices : last.basis.components) {
        for (std::size_t a = 0; a < vertices.size(); ++a) {
            for (std::size_t b = a + 1; b < vertices.size(); ++b) {
                const int i = vertices[a], j = vertices[b];
                for (int s = 0; s < points; ++s) {
                    const bool before = x(i, s) > x(j, s), after = x(i, s + 1) > x(j, s + 1);
                    if (before == after) continue;
                    ++seen;
                    const int rising = after ? i : j, falling = after ? j : i;
                    bool reported = false;
                    for (const RankSwap& swap : child.swaps) {
                        reported |= index.at(swap.rising) == rising && index.at(swap.falling) == falling &&
                                    swap.weight >= shares[s] - 1e-9 && swap.weight <= shares[s + 1] + 1e-9;
                    }
                    EXPECT_TRUE(reported) << child.position << ": swap of " << last.names[rising] << " over "
                                          << last.names[falling] << " near " << shares[s] << " missed";
                }
            }
        }
    }
    EXPECT_EQ(child.swapCount, seen) << child.position;
    EXPECT_EQ(child.swaps.size(), child.swapCount) << child.position;
    for (const RankSwap& swap : child.swaps) {
        const int r = index.at(swap.rising), f = index.at(swap.falling);
        const int below = static_cast<int>(std::floor(swap.weight * points)), above = below + 1;
        if (below < 0 || above > points) continue;
        EXPECT_LT(x(r, below), x(f, below) + 1e-9) << swap.weight;
        EXPECT_GT(x(r, above), x(f, above) - 1e-9) << swap.weight;
        if (child.method == SensitivityMethod::exact) {
            const Eigen::MatrixXd at = potentialsAt(sweep, k, {swap.weight});
            EXPECT_NEAR(at(r, 0), at(f, 0), 1e-12 * std::max(1.0, x.cwiseAbs().maxCoeff()));
        }
    }
}

}  // namespace

// Random hierarchies of 3, 4 and 5 levels: the exact roots (children just above the
// alternatives) and the sweep with bisection (deeper) against a brute-force sweep, and the
// model's potentials against the program's own level flows at a changed weight.
TEST(Sensitivity, ThresholdsAgreeWithBruteForceSweep) {
    std::mt19937 rng(18);
    const std::vector<std::vector<int>> shapes = {{1, 3, 5}, {1, 3, 3, 8}, {1, 2, 3, 3, 8}};
    const std::vector<std::string> methods = {"sum", "average", "undef"};
    std::map<SensitivityMethod, std::size_t> swapsFound;  // the fixtures exercise both methods
    for (std::size_t t = 0; t < shapes.size(); ++t) {
        const Hierarchy h = loaded("random" + std::to_string(t), randomHierarchy(rng, shapes[t], methods[t]));
        const HierarchyModel model = buildModel(h, h.aggregation());
        for (int parent = 0; parent < h.nodeCount(); ++parent) {
            if (h.nodeLevel(parent) + 1 >= h.lastLevel()) continue;
            SensitivityResult result;
            analyseSensitivity(h, SolveSettings{}, Model::topDown, "", h.position(parent), 0, result);
            ASSERT_EQ(result.parents.size(), 1u);
            std::vector<int> children;
            for (const auto& c : result.parents[0].children) children.push_back(h.positionIndex(c.position));
            const ParentSweep sweep = prepareSweep(model, children);
            for (std::size_t k = 0; k < children.size(); ++k) {
                expectAgreesWithBruteForce(sweep, k, result.parents[0].children[k]);
                swapsFound[result.parents[0].children[k].method] += result.parents[0].children[k].swapCount;
                std::map<int, double> weights(h.firstLevelWeights().begin(), h.firstLevelWeights().end());
                for (int node = 0; node < h.nodeCount(); ++node) {
                    if (h.nodeLevel(node) < h.nodeLevel(children[0])) weights[node] = model.weight[node];
                }
                const std::vector<double> changed = sweptWeights(sweep.current, k, 0.37);
                for (std::size_t q = 0; q < children.size(); ++q) weights[children[q]] = changed[q];
                const std::vector<double> expected = independentPotentials(h, weights, h.nodeLevel(children[0]) + 1);
                const Eigen::MatrixXd x = potentialsAt(sweep, k, {0.37});
                for (std::size_t v = 0; v < expected.size(); ++v) EXPECT_NEAR(x(static_cast<Eigen::Index>(v), 0), expected[v], 1e-9);
            }
        }
    }
    EXPECT_GT(swapsFound[SensitivityMethod::exact], 5u);
    EXPECT_GT(swapsFound[SensitivityMethod::sweep], 5u);
}

// The car example (examples/car.txt) by hand. Price's arcs are normalised to the flow norm 2
// (largest 4): A>B 0.5, B>C 1.5, A>C 2; Comfort's: B>A 2, C>B 0.5. With Price at p and
// Comfort at 1 - p the summed arcs are A>B 0.5p - 2(1-p), B>C 1.5p - 0.5(1-p), A>C 2p, and the
// complete level's potentials are the inflows over 3: x_A = (4.5p - 2)/3, x_B = (1.5 - 0.5p)/3,
// x_C = (0.5 - 4p)/3. A meets B at 5p = 3.5, p = 0.7; A meets C at 8.5p = 2.5, p = 5/17; B and
// C meet at p = -2/7, outside the range. At p = 0.8 the order is A, B, C: the ranking and the
// top stay for p in [0.7, 1]; for Comfort (share c = 1 - p) the swaps are at 0.3 and 12/17.
TEST(Sensitivity, CarThresholdsByHand) {
    Hierarchy h(std::string(KORVAN_SOURCE_DIR) + "/examples/car.txt");
    h.load();
    h.normalizeInitialWeights();
    SensitivityResult r;
    analyseSensitivity(h, SolveSettings{}, Model::topDown, "", "", 0, r);
    ASSERT_EQ(r.parents.size(), 1u);
    const std::vector<ChildSensitivity>& c = r.parents[0].children;
    ASSERT_EQ(c.size(), 2u);
    struct Expected { double weight; std::string rising, falling; };
    const std::vector<std::vector<Expected>> swaps = {{{5.0 / 17, "3.1", "3.3"}, {0.7, "3.1", "3.2"}},
                                                      {{0.3, "3.2", "3.1"}, {12.0 / 17, "3.3", "3.1"}}};
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(c[k].method, SensitivityMethod::exact);
        EXPECT_NEAR(c[k].weight, k == 0 ? 0.8 : 0.2, 1e-15);
        ASSERT_EQ(c[k].swaps.size(), 2u);
        EXPECT_EQ(c[k].swapCount, 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(c[k].swaps[i].weight, swaps[k][i].weight, 1e-12);
            EXPECT_EQ(c[k].swaps[i].rising, swaps[k][i].rising);
            EXPECT_EQ(c[k].swaps[i].falling, swaps[k][i].falling);
        }
    }
    EXPECT_NEAR(c[0].ranking.lower, 0.7, 1e-12);
    EXPECT_FALSE(c[0].ranking.upperSwap);
    EXPECT_NEAR(c[1].top.upper, 0.3, 1e-12);
    ASSERT_TRUE(r.critical.topAbsolute);
    EXPECT_EQ(r.critical.topAbsolute->child, "2.1");
    EXPECT_NEAR(r.critical.topAbsolute->absolute, 0.1, 1e-12);
    EXPECT_NEAR(r.critical.topRelative->relative, 0.125, 1e-12);
}

TEST(Sensitivity, TargetMustBeAParentAboveTheLastLevel) {
    Hierarchy h(std::string(KORVAN_SOURCE_DIR) + "/examples/car.txt");
    h.load();
    for (const std::string target : {"G", "1.1"}) EXPECT_FALSE(failureOf([&] { checkSensitivityTarget(h, target); }));
    for (const std::string target : {"2.1", "Price", "9.9", "Nobody"}) {
        EXPECT_TRUE(failureOf([&] { checkSensitivityTarget(h, target); })) << target;
    }
}

namespace {

// Two criteria over three sub-criteria over two alternatives; S2 (3.2) is a child of both
// criteria, so the restriction at C1 (2.1) keeps only part of what reaches the alternatives.
const char* const kSharedChild =
    "name: {R4}; base: {2}; levels: {Goal, Criteria, Sub, Alternatives};\n"
    "structure: {Goal:{G}, Criteria:{C1, C2}, Sub:{S1, S2, S3}, Alternatives:{A, B}};\n"
    "children: {1.1:{2.1, 2.2}, 2.1:{3.1, 3.2}, 2.2:{3.2, 3.3}, 3.1:{4.1, 4.2}, 3.2:{4.1, 4.2}, 3.3:{4.1, 4.2}};\n"
    "weight: {1.1:1};\n"
    "preferences: {1.1:{(2.1,2.2):1}, 2.1:{(3.1,3.2):1}, 2.2:{(3.2,3.3):2},\n"
    "              3.1:{(4.1,4.2):1}, 3.2:{(4.2,4.1):3}, 3.3:{(4.1,4.2):3}};\n"
    "aggregation: {sum}; htype: {top-down};\n";

// The restriction at 2.1 with S1 at weight s and S2 at 1 - s, solved again from a file of
// its own: S1 and S2 as its first level at equal weights, their judgements of A and B as
// written above times s and 1 - s (a level's flow is its parents' arcs times their weights;
// the weights go into the arcs because the reader takes initial weights in single
// precision). The potential of A less that of B.
double restrictedGap(double s) {
    std::ostringstream text;
    text.precision(17);
    text << "name: {S}; base: {2}; levels: {Sub, Alternatives}; structure: {Sub:{S1, S2}, Alternatives:{A, B}};\n"
         << "children: {1.1:{2.1, 2.2}, 1.2:{2.1, 2.2}}; weight: {1.1:1, 1.2:1};\n"
         << "preferences: {1.1:{(2.1,2.2):" << s << "}, 1.2:{(2.2,2.1):" << 3 * (1 - s)
         << "}}; aggregation: {sum}; htype: {top-down};\n";
    Hierarchy h = loaded("restricted_gap", text.str());
    TopDownResult solved;
    solveTopDown(h, SolveSettings{}, solved);
    const ComponentResult& alternatives = solved.levels.back().flow->components.at(0);
    return alternatives.potentials.at("2.1") - alternatives.potentials.at("2.2");
}

// Where the re-solves of the restriction see A and B change places as child k of 2.1 (S1
// or S2) goes from share 0 to 1: scanned at steps of 1/200, refined by bisection.
std::vector<double> reSolvedSwaps(std::size_t k) {
    auto gap = [k](double t) { return restrictedGap(k == 0 ? t : 1 - t); };
    std::vector<double> roots;
    const int steps = 200;
    for (int i = 0; i < steps; ++i) {
        double lo = static_cast<double>(i) / steps, hi = static_cast<double>(i + 1) / steps;
        const bool below = gap(lo) > 0;
        if (below == (gap(hi) > 0)) continue;
        while (hi - lo > 1e-13) {
            const double mid = (lo + hi) / 2;
            ((gap(mid) > 0) == below ? lo : hi) = mid;
        }
        roots.push_back(lo);
    }
    return roots;
}

}  // namespace

// A restriction's root is a parent like any other: swept when asked for by position or name
// and when every parent is, its children's swaps where the re-solves see them.
TEST(Sensitivity, RestrictionRootAgreesWithReSolves) {
    const Hierarchy h = loaded("shared_child", kSharedChild);
    const std::vector<std::vector<double>> swaps = {reSolvedSwaps(0), reSolvedSwaps(1)};
    const bool aRisesWithS1 = restrictedGap(1) > 0;
    for (const std::string target : {"2.1", "C1", ""}) {
        EXPECT_FALSE(failureOf([&] { checkSensitivityTarget(h, target); })) << target;
        SensitivityResult r;
        analyseSensitivity(h, SolveSettings{}, Model::restriction, "2.1", target, 0, r);
        ASSERT_EQ(r.parents.size(), 1u) << target;
        EXPECT_EQ(r.parents[0].position, "2.1");
        const std::vector<ChildSensitivity>& children = r.parents[0].children;
        ASSERT_EQ(children.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            ASSERT_EQ(swaps[k].size(), 1u);
            EXPECT_EQ(children[k].swapCount, 1u) << children[k].position;
            ASSERT_EQ(children[k].swaps.size(), 1u) << children[k].position;
            EXPECT_NEAR(children[k].swaps[0].weight, swaps[k][0], 1e-9) << children[k].position;
            const bool aRises = (k == 0) == aRisesWithS1;
            EXPECT_EQ(children[k].swaps[0].rising, aRises ? "4.1" : "4.2");
            EXPECT_EQ(children[k].swaps[0].falling, aRises ? "4.2" : "4.1");
        }
    }
}

namespace {

// Criteria judging the alternatives 2.1 .. 2.n of a two-level file: each criterion's arcs
// (from, to, value) by the alternatives' places, and the criteria's current weights.
struct Judged {
    int from;
    int to;
    double value;
};

struct CriteriaCase {
    std::string name;
    int alternatives;
    std::vector<std::vector<Judged>> arcs;
    std::vector<double> weights;
    double goal;  // > 0: analysed top-down below a goal judging 2.1 over 2.2 by this (two criteria)
};

std::string placeList(int level, int count) {
    std::string list;
    for (int k = 1; k <= count; ++k) list += (k > 1 ? "," : "") + pos(level, k);
    return list;
}

// The criteria and alternatives as levels `level` and `level` + 1 of a file: structure,
// children and preferences entries, the arcs of criterion q scaled by scale[q].
struct Entries {
    std::string structure, children, preferences;
};

Entries criteriaEntries(const CriteriaCase& c, int level, const std::vector<double>& scale) {
    std::ostringstream structure, children, preferences;
    preferences.precision(17);
    const int criteria = static_cast<int>(c.arcs.size());
    structure << "Criteria:{";
    for (int q = 1; q <= criteria; ++q) structure << (q > 1 ? "," : "") << "C" << q;
    structure << "}, Alternatives:{";
    for (int v = 1; v <= c.alternatives; ++v) structure << (v > 1 ? "," : "") << "A" << v;
    structure << "}";
    for (int q = 0; q < criteria; ++q) {
        children << (q ? ", " : "") << pos(level, q + 1) << ":{" << placeList(level + 1, c.alternatives) << "}";
        preferences << (q ? ", " : "") << pos(level, q + 1) << ":{";
        for (std::size_t i = 0; i < c.arcs[q].size(); ++i) {
            const Judged& j = c.arcs[q][i];
            preferences << (i ? "," : "") << "(" << pos(level + 1, j.from) << "," << pos(level + 1, j.to)
                        << "):" << j.value * scale[q];
        }
        preferences << "}";
    }
    return {structure.str(), children.str(), preferences.str()};
}

// The case as analysed: by criteria (htype abc, the weights in the file), or top-down below
// a goal whose one judgement sets the two criteria's weights.
Hierarchy analysedHierarchy(const CriteriaCase& c) {
    std::ostringstream text;
    text.precision(17);
    const std::vector<double> ones(c.arcs.size(), 1.0);
    if (c.goal > 0) {
        const Entries e = criteriaEntries(c, 2, ones);
        text << "name: {T}; base: {2}; levels: {Goal, Criteria, Alternatives};\nstructure: {Goal:{G}, " << e.structure
             << "};\nchildren: {1.1:{2.1,2.2}, " << e.children << "};\nweight: {1.1:1};\npreferences: {1.1:{(2.1,2.2):"
             << c.goal << "}, " << e.preferences << "};\naggregation: {sum}; htype: {top-down};\n";
    } else {
        const Entries e = criteriaEntries(c, 1, ones);
        text << "name: {T}; base: {2}; levels: {Criteria, Alternatives};\nstructure: {" << e.structure
             << "};\nchildren: {" << e.children << "};\nweight: {";
        for (std::size_t q = 0; q < c.weights.size(); ++q) text << (q ? ", " : "") << pos(1, static_cast<int>(q) + 1) << ":" << c.weights[q];
        text << "};\npreferences: {" << e.preferences << "};\naggregation: {sum}; htype: {abc};\n";
    }
    return loaded("criteria_" + c.name, text.str());
}

// The alternatives' potentials solved again from a file of their own, the criteria at
// `weights` (written into their arcs, as a level's flow is its parents' arcs times their
// weights; the reader takes initial weights in single precision).
std::vector<double> reSolved(const CriteriaCase& c, const std::vector<double>& weights) {
    const Entries e = criteriaEntries(c, 1, weights);
    std::ostringstream text;
    text << "name: {S}; base: {2}; levels: {Criteria, Alternatives};\nstructure: {" << e.structure
         << "};\nchildren: {" << e.children << "};\nweight: {";
    for (std::size_t q = 0; q < weights.size(); ++q) text << (q ? ", " : "") << pos(1, static_cast<int>(q) + 1) << ":1";
    text << "};\npreferences: {" << e.preferences << "};\naggregation: {sum}; htype: {top-down};\n";
    Hierarchy h = loaded("resolve", text.str());
    TopDownResult solved;
    solveTopDown(h, SolveSettings{}, solved);
    const ComponentResult& alternatives = solved.levels.back().flow->components.at(0);
    std::vector<double> x;
    for (int v = 1; v <= c.alternatives; ++v) x.push_back(alternatives.potentials.at(pos(2, v)));
    return x;
}

// Criterion k at share s, the others rescaled in proportion to their weights.
std::vector<double> sharesWith(const std::vector<double>& weights, std::size_t k, double s) {
    double rest = 0;
    for (std::size_t q = 0; q < weights.size(); ++q) rest += q == k ? 0 : weights[q];
    std::vector<double> shares;
    for (std::size_t q = 0; q < weights.size(); ++q) shares.push_back(q == k ? s : weights[q] * (1 - s) / rest);
    return shares;
}

int topOf(const std::vector<double>& x) { return static_cast<int>(std::max_element(x.begin(), x.end()) - x.begin()); }

// Every order change a re-solve sees between two grid shares is a reported swap there, the
// same pair the same way, and nothing else is reported or counted; the ranking and the top
// are one at every grid share inside their stable intervals, and differ from it across an end.
void expectAgreesWithReSolves(const CriteriaCase& c, std::size_t k, const ChildSensitivity& child) {
    const int points = 400;
    std::vector<double> grid;
    std::vector<std::vector<double>> x;
    for (int i = 0; i < points; ++i) {
        grid.push_back((i + 0.5) / points);
        x.push_back(reSolved(c, sharesWith(c.weights, k, grid.back())));
    }
    const int level = c.goal > 0 ? 3 : 2;  // the alternatives' level in the analysed file
    std::size_t seen = 0;
    for (int i = 0; i < c.alternatives; ++i) {
        for (int j = 0; j < c.alternatives; ++j) {
            for (int g = 0; g + 1 < points; ++g) {
                if (!(x[g][i] < x[g][j] && x[g + 1][i] > x[g + 1][j])) continue;
                ++seen;
                bool reported = false;
                for (const RankSwap& s : child.swaps) {
                    reported |= s.rising == pos(level, i + 1) && s.falling == pos(level, j + 1) && s.weight >= grid[g] &&
                                s.weight <= grid[g + 1];
                }
                EXPECT_TRUE(reported) << c.name << " " << child.position << ": " << pos(level, i + 1) << " passes "
                                      << pos(level, j + 1) << " in [" << grid[g] << ", " << grid[g + 1] << "]";
            }
        }
    }
    EXPECT_EQ(child.swapCount, seen) << c.name << " " << child.position;
    EXPECT_EQ(child.swaps.size(), seen) << c.name << " " << child.position;
    std::optional<std::vector<int>> ranking;
    std::optional<int> top;
    for (int g = 0; g < points; ++g) {
        std::vector<int> order(c.alternatives);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int i, int j) { return x[g][i] > x[g][j]; });
        const bool inRanking = grid[g] > child.ranking.lower && grid[g] < child.ranking.upper;
        const bool inTop = grid[g] > child.top.lower && grid[g] < child.top.upper;
        if (inRanking && !ranking) ranking = order;
        if (inTop && !top) top = topOf(x[g]);
        if ((inRanking && order != *ranking) || (inTop && topOf(x[g]) != *top)) {
            ADD_FAILURE() << c.name << " " << child.position << ": the " << (inTop && topOf(x[g]) != *top ? "top" : "ranking")
                          << " changes at " << grid[g] << " inside its stable interval";
            break;
        }
    }
    // Across a stable interval's end that is a swap, the re-solves see another ranking or top.
    for (const auto& [interval, isTop] : {std::pair{child.ranking, false}, std::pair{child.top, true}}) {
        for (int side = 0; side < 2; ++side) {
            if (!(side ? interval.upperSwap : interval.lowerSwap)) continue;
            const double end = side ? interval.upper : interval.lower;
            const std::vector<double> in = reSolved(c, sharesWith(c.weights, k, side ? end - 1e-6 : end + 1e-6));
            const std::vector<double> out = reSolved(c, sharesWith(c.weights, k, side ? end + 1e-6 : end - 1e-6));
            bool changed = topOf(in) != topOf(out);
            for (int i = 0; i < c.alternatives && !isTop; ++i) {
                for (int j = 0; j < c.alternatives; ++j) changed |= (in[i] > in[j]) != (out[i] > out[j]);
            }
            EXPECT_TRUE(changed) << c.name << " " << child.position << (isTop ? " top" : " ranking") << " at " << end;
        }
    }
}

// Criteria whose alternatives tie in pairs under one criterion alone (at share 0 or 1 of the
// other): consistent arcs (a chain and a closing arc) of potentials p_i * scale with repeated p.
std::vector<Judged> consistentArcs(const std::vector<int>& p, double scale) {
    std::vector<Judged> arcs;
    const int n = static_cast<int>(p.size());
    for (int v = 1; v < n; ++v) arcs.push_back({v, v + 1, (p[v - 1] - p[v]) * scale});
    arcs.push_back({n, 1, (p[n - 1] - p[0]) * scale});
    return arcs;
}

std::vector<CriteriaCase> tieCases() {
    std::vector<CriteriaCase> cases;
    std::mt19937 rng(34);
    for (int t = 0; t < 6; ++t) {
        std::vector<std::pair<int, int>> cells;  // distinct (p1, p2): no two alternatives alike
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b) cells.emplace_back(a, b);
        }
        std::shuffle(cells.begin(), cells.end(), rng);
        std::vector<int> p1, p2;
        for (int v = 0; v < 5; ++v) {
            p1.push_back(cells[v].first);
            p2.push_back(cells[v].second);
        }
        const double w2 = 1 + static_cast<double>(rng() % 4);
        cases.push_back({"ties" + std::to_string(t), 5, {consistentArcs(p1, 0.7), consistentArcs(p2, 1.3)}, {1, w2}, 0});
    }
    return cases;
}

}  // namespace

// The swaps, counts and stable intervals against brute-force re-solves where rounding noise
// decides: examples/criteria.txt (Speed's alternatives L1 and L2 tie at share 0); criteria of
// equal weight judging two items in opposite directions (they tie at the current share, so any
// change of either weight changes the top); a criterion whose share rounds to 1 beside one of
// about 1e-18 (by criteria and top-down); alternatives tying in pairs at the ends of the range.
TEST(Sensitivity, NoiseAndTiesAgreeWithReSolves) {
    std::vector<CriteriaCase> cases = {
        {"laptops", 3, {{{1, 2, 1}, {2, 3, 1}}, {{2, 1, 2}, {3, 1, 1}}, {{3, 1, 1}, {3, 2, 0.5}}}, {1, 1, 2}, 0},
        {"opposite", 2, {{{1, 2, 1}}, {{2, 1, 1}}}, {1, 1}, 0},
        {"opposite_below_goal", 2, {{{1, 2, 1}}, {{2, 1, 1}}}, {1, 1}, 1e-300},
        {"nearly_all", 2, {{{1, 2, 1}}, {{2, 1, 3}}}, {1, 1e-18}, 0},
        {"nearly_all_below_goal", 2, {{{1, 2, 1}}, {{2, 1, 3}}}, {1, 0x1p-60}, 60},
    };
    for (const CriteriaCase& c : tieCases()) cases.push_back(c);
    for (const CriteriaCase& c : cases) {
        const Hierarchy h = analysedHierarchy(c);
        SensitivityResult r;
        analyseSensitivity(h, SolveSettings{}, c.goal > 0 ? Model::topDown : Model::criteria, "", "", 0, r);
        ASSERT_EQ(r.parents.size(), 1u) << c.name;
        ASSERT_EQ(r.parents[0].children.size(), c.arcs.size()) << c.name;
        for (std::size_t k = 0; k < c.arcs.size(); ++k) expectAgreesWithReSolves(c, k, r.parents[0].children[k]);
        if (c.name.rfind("opposite", 0) == 0) {
            EXPECT_TRUE(r.critical.topAbsolute && r.critical.topAbsolute->absolute < 1e-12) << c.name;
        }
    }
}

// The same tie two levels above the alternatives (the sweep with bisection): C1 and C2 at equal
// weight judge S1 and S2 in opposite directions, S1 and S2 judge A and B in opposite
// directions, so A and B tie at the current weights and either way of moving C1's weight
// changes the top. The swap lies at the current share, the ranking and the top stay only there.
TEST(Sensitivity, TieAtTheCurrentShareInTheSweep) {
    const Hierarchy h = loaded("tie_sweep",
                               "name: {T}; base: {2}; levels: {Goal, Criteria, Sub, Alternatives};\n"
                               "structure: {Goal:{G}, Criteria:{C1, C2}, Sub:{S1, S2}, Alternatives:{A, B}};\n"
                               "children: {1.1:{2.1, 2.2}, 2.1:{3.1, 3.2}, 2.2:{3.1, 3.2}, 3.1:{4.1, 4.2}, 3.2:{4.1, 4.2}};\n"
                               "weight: {1.1:1};\n"
                               "preferences: {1.1:{(2.1,2.2):1e-300}, 2.1:{(3.1,3.2):1}, 2.2:{(3.2,3.1):1},\n"
                               "              3.1:{(4.1,4.2):1}, 3.2:{(4.2,4.1):1}};\n"
                               "aggregation: {sum}; htype: {top-down};\n");
    SensitivityResult r;
    analyseSensitivity(h, SolveSettings{}, Model::topDown, "", "1.1", 0, r);
    ASSERT_EQ(r.parents.size(), 1u);
    const HierarchyModel model = buildModel(h, h.aggregation());
    const ParentSweep sweep = prepareSweep(model, {h.positionIndex("2.1"), h.positionIndex("2.2")});
    for (std::size_t k = 0; k < 2; ++k) {
        const ChildSensitivity& child = r.parents[0].children[k];
        EXPECT_EQ(child.method, SensitivityMethod::sweep);
        expectAgreesWithBruteForce(sweep, k, child);
        ASSERT_EQ(child.swaps.size(), 1u);
        EXPECT_EQ(child.swaps[0].weight, 0.5);
        for (const StableInterval& i : {child.ranking, child.top}) {
            EXPECT_TRUE(i.lowerSwap && i.upperSwap && i.lower == 0.5 && i.upper == 0.5) << i.lower << " " << i.upper;
        }
    }
}
