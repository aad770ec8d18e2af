#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "input/reader_test_util.h"

namespace {

const std::string kCar = std::string(KORVAN_SOURCE_DIR) + "/examples/car.txt";

// The hierarchy of `file`, loaded.
std::shared_ptr<Hierarchy> loaded(const std::string& file) {
    auto h = std::make_shared<Hierarchy>(file);
    h->load();
    return h;
}

std::shared_ptr<Hierarchy> car() { return loaded(kCar); }

// A solve diagnosed, with the aggregation method given ("" for the file's).
SolveSettings diagnosing(const std::string& aggregation = "") {
    SolveSettings settings;
    settings.aggregation = aggregation;
    settings.diagnose = {true, 5};
    return settings;
}

std::string carText() {
    std::ifstream in(kCar);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const ComponentDiagnostics& lastLevel(const TopDownResult& result) {
    return *result.levels.back().flow->components.at(0).diagnostics;
}

}  // namespace

// examples/car.txt by hand. Level 2 has one judgement, Price over Comfort by 2: potentials
// +1 and -1, weights 0.8 and 0.2. Level 3: parent 2.1 (weight 0.8, flow norm 2 over its
// largest value 4, so each value times 0.4) says A over B 0.4, B over C 1.2, A over C 1.6;
// parent 2.2 (weight 0.2) says B over A 0.4 and C over B 0.1. Summed per pair: A over B 0,
// B over C 1.1, A over C 1.6. Around the triangle the values miss closing by 0.5, which least
// squares spreads evenly: every residual is 1/6 in size, so all three arcs are worst alike.
// The other two arcs of a triangle imply its third by their path: A over B by 1.6 - 1.1 = 0.5,
// A over C by 0 + 1.1, B over C by 1.6 - 0; revised to that the triangle closes: index 0.
// The fitted differences AX satisfy AX.F = |AX|^2, so the index is acos(|AX| / |F|) with
// |AX|^2 = (1/6)^2 + (1.6 - 1/6)^2 + (1.1 + 1/6)^2 and |F|^2 = 1.6^2 + 1.1^2.
// As written: 2.1's (3.1,3.2):1 moves A over B by 0.4 per unit, 1 + 0.5 / 0.4 = 2.25; 2.2's
// (3.2,3.1):2 moves it by -0.2, 2 - 0.5 / 0.2 = -0.5; 2.2's (3.3,3.2):0.5 moves B over C by
// -0.2, 0.5 - 0.5 / 0.2 = -2. 2.1's (3.1,3.3):4 is its largest value and (3.2,3.3):3 would
// have to be 4.25: either would change 2.1's flow norm scaling, so neither has a value alone.
TEST(Diagnose, CarWorstJudgementsByHand) {
    auto h = car();
    TopDownResult result;
    solveTopDown(*h, diagnosing(), result);
    const ComponentDiagnostics& d = lastLevel(result);
    const double ax2 = std::pow(1.0 / 6, 2) + std::pow(1.6 - 1.0 / 6, 2) + std::pow(1.1 + 1.0 / 6, 2);
    EXPECT_NEAR(d.index, std::acos(std::sqrt(ax2 / (1.6 * 1.6 + 1.1 * 1.1))) * 180 / M_PI, 1e-9);
    struct Expected {
        std::string over, under;
        double value, implied;
        std::vector<std::string> parents;
        std::vector<double> written;
    };
    const double none = std::nan("");
    const std::vector<Expected> table{{"A", "B", 0, 0.5, {"2.1", "2.2"}, {2.25, -0.5}},
                                      {"A", "C", 1.6, 1.1, {"2.1"}, {none}},
                                      {"B", "C", 1.1, 1.6, {"2.1", "2.2"}, {none, -2}}};
    ASSERT_EQ(d.worst.size(), 3u);
    for (const Expected& e : table) {
        auto found = std::find_if(d.worst.begin(), d.worst.end(), [&](const WorstJudgement& w) {
            return d.labels[static_cast<std::size_t>(d.arcs[w.arc].head)] == e.over &&
                   d.labels[static_cast<std::size_t>(d.arcs[w.arc].tail)] == e.under;
        });
        ASSERT_NE(found, d.worst.end()) << e.over << " over " << e.under;
        const ArcDiagnostic& arc = d.arcs[found->arc];
        EXPECT_NEAR(arc.value, e.value, 1e-12);
        EXPECT_NEAR(std::abs(arc.residual), 1.0 / 6, 1e-12);
        ASSERT_TRUE(found->implied && found->revisedIndex);
        EXPECT_NEAR(*found->implied, e.implied, 1e-12);
        EXPECT_NEAR(*found->revisedIndex, 0, 1e-6);
        ASSERT_EQ(arc.sourceCount, e.parents.size());
        ASSERT_EQ(found->writtenImplied.size(), e.written.size());
        for (std::size_t i = 0; i < e.parents.size(); ++i) {
            EXPECT_EQ(parentOf(d, d.sources[arc.firstSource + i]), e.parents[i]);
            if (std::isnan(e.written[i])) {
                EXPECT_TRUE(std::isnan(found->writtenImplied[i]));
            } else {
                EXPECT_NEAR(found->writtenImplied[i], e.written[i], 1e-12);
            }
        }
    }
    EXPECT_TRUE(d.reversals.empty());
    ASSERT_EQ(d.cycles.size(), 1u);
    EXPECT_NEAR(d.cycles[0].gain, 0.5, 1e-12);
    // Level 2 is a single judgement: a bridge, consistent, with nothing implied.
    const ComponentDiagnostics& top = *result.levels.front().flow->components.at(0).diagnostics;
    ASSERT_EQ(top.worst.size(), 1u);
    EXPECT_TRUE(top.worst[0].bridge);
    EXPECT_FALSE(top.worst[0].implied);
}

namespace {

// A hierarchy that skips a level (the laptops are children of criteria and of CPU and GPU,
// sub-criteria of Performance), its last level's judgements inconsistent: they enter the flow
// at their parents' global weights.
const char* const kUnbalanced =
    "name: {Laptop};\nbase: {2};\nlevels: {Criteria, Parts, Laptops};\n"
    "structure: {Criteria:{Price, Performance, Comfort, Battery}, Parts:{CPU, GPU}, Laptops:{Aero, Bolt, Dyna}};\n"
    "children: {1.1:{3.1, 3.2, 3.3}, 1.2:{2.1, 2.2}, 1.3:{3.1, 3.2, 3.3}, 1.4:{3.1, 3.2, 3.3},\n"
    "           2.1:{3.1, 3.2, 3.3}, 2.2:{3.1, 3.2, 3.3}};\n"
    "weight: {1.1:0.4, 1.2:0.3, 1.3:0.2, 1.4:0.1};\n"
    "preferences: {1.2:{(2.1,2.2):1}, 1.1:{(3.1,3.2):1, (3.2,3.3):1.5, (3.1,3.3):2},\n"
    "              1.3:{(3.2,3.1):1, (3.2,3.3):0.5}, 1.4:{(3.1,3.2):0.7, (3.1,3.3):2},\n"
    "              2.1:{(3.3,3.2):2, (3.2,3.1):1, (3.3,3.1):4}, 2.2:{(3.3,3.2):3, (3.1,3.3):0.5}};\n"
    "aggregation: {sum};\nhtype: {top-down};\n";

// Writing one judgement of each worst arc as the diagnosis says, and solving the file again,
// gives the index the diagnosis announced: the mapping back through flow norm, parent
// weight (a global weight where the level's parents lie on several levels), direction and
// aggregation is exact.
void expectRewritesGiveRevisedIndexes(const std::string& text, const std::string& aggregation) {
    const TempFile original(text);
    auto h = loaded(original.path());
    TopDownResult result;
    solveTopDown(*h, diagnosing(aggregation), result);
    const ComponentDiagnostics& d = lastLevel(result);
    for (const WorstJudgement& w : d.worst) {
        const ArcDiagnostic& arc = d.arcs[w.arc];
        for (std::size_t i = 0; i < arc.sourceCount; ++i) {
            const JudgementSource& s = d.sources[arc.firstSource + i];
            if (std::isnan(w.writtenImplied[i])) continue;  // no single rewrite (flow norm)
            const TempFile file(withJudgementRevised(text, parentOf(d, s), s.written, w.writtenImplied[i]));
            auto revised = loaded(file.path());
            TopDownResult again;
            solveTopDown(*revised, diagnosing(aggregation), again);
            EXPECT_NEAR(lastLevel(again).index, *w.revisedIndex, 1e-9) << aggregation << " " << parentOf(d, s);
        }
    }
}

}  // namespace

TEST(Diagnose, RewrittenJudgementGivesTheRevisedIndex) {
    for (const std::string aggregation : {"sum", "average", "undef"}) {
        expectRewritesGiveRevisedIndexes(carText(), aggregation);
        expectRewritesGiveRevisedIndexes(kUnbalanced, aggregation);
    }
}
