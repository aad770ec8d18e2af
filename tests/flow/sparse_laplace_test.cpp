/*
 * Compares the sparse Laplace solver with the dense LDLT solution on random connected graphs. One
 * test gives both the same arcs and flow differences and compares potentials; the other runs
 * solve() on one flow, fills a twin by hand from the dense solution, and requires identical
 * printed reports.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "flow/FlowResult.h"
#include "flow/sparseLaplace.h"
#include "report/TextReport.h"
#include "flow_testing.h"

namespace {

// A connected graph: a random tree on n vertices plus `extra` random arcs, random values;
// with extra arcs, the first tree arc is also repeated and reversed (parallel arcs).
std::vector<Arc> connectedArcs(int n, int extra, std::mt19937& rng) {
    std::uniform_real_distribution<double> value(-3, 3);
    std::vector<Arc> arcs;
    for (int v = 1; v < n; ++v) arcs.push_back({std::uniform_int_distribution<int>(0, v - 1)(rng), v, value(rng)});
    std::uniform_int_distribution<int> vertex(0, n - 1);
    // Self-loops are redrawn without counting, so a positive `extra` needs n of at least 2 or this
    // never ends. The two parallel arcs come on top: n = 5, extra = 3 gives 4 + 3 + 2 = 9 arcs.
    while (extra > 0) {
        int a = vertex(rng), b = vertex(rng);
        if (a == b) continue;
        arcs.push_back({a, b, value(rng)});
        if (--extra == 0) {
            arcs.push_back(arcs[0]);
            arcs.push_back({arcs[0].head, arcs[0].tail, value(rng)});
        }
    }
    return arcs;
}

// The dense LDLT solution of component 1, the reference for the sparse path.
Eigen::VectorXd denseSolution(Flow& flow) {
    flow.makeFlowDiffEigen(1);
    flow.makeLaplaceMatrix(1);
    return flow.solveLaplaceEq();
}

}  // namespace

TEST(SparseLaplace, AgreesWithDenseLdltAroundTheLimit) {
    std::mt19937 rng(11);
    const int limit = static_cast<int>(denseLaplaceLimit);
    for (int n : {limit - 20, limit + 1, limit + 40, 2 * limit}) {
        for (int extra : {0, 3, n / 2, 5 * n}) {
            auto flow = madeFlow(indexNames(n), connectedArcs(n, extra, rng));
            ASSERT_EQ(flow->components_[1].size(), static_cast<std::size_t>(n));
            Eigen::VectorXd dense = denseSolution(*flow);
            // Must follow denseSolution, whose makeFlowDiffEigen call prepares the flowDiffVec_
            // read here.
            Eigen::VectorXd sparse =
                solveSparseLaplace(n, flow->componentArcs(1), flow->flowDiffVec_);
            EXPECT_LT((sparse - dense).norm(), 1e-10 * dense.norm()) << n << " vertices, " << extra << " extra arcs";
            // Potentials are fixed only up to a constant; the zero sum pins it.
            EXPECT_NEAR(sparse.sum(), 0, 1e-9);
        }
    }
}

TEST(SparseLaplace, MediumFlowPrintsAsThroughTheDensePath) {
    std::mt19937 rng(5);
    const int n = 3 * static_cast<int>(denseLaplaceLimit);
    std::vector<Arc> arcs = connectedArcs(n, 4 * n, rng);
    auto sparse = madeFlow(indexNames(n), arcs, "sum");
    sparse->base_ = 1.05;
    sparse->solve();

    auto dense = madeFlow(indexNames(n), arcs, "sum");
    dense->base_ = 1.05;
    Eigen::VectorXd X = denseSolution(*dense);
    Eigen::Index i = 0;
    // X is indexed by position within the component, not by vertex number, so i advances in the
    // iteration order of components_[1].
    for (int v : dense->components_[1]) {
        dense->compPotential_[1][dense->vnames_[v]] = X(i);
        dense->potential_[v] = X(i++);
    }
    dense->incIdx_[1] = dense->setInconsistencyIndex(1, X);
    dense->makeWeight();

    std::ostringstream viaSparse;
    std::ostringstream viaDense;
    renderFlowWeights(viaSparse, takeResult(*sparse), "W", 22, 12);
    renderFlowWeights(viaDense, takeResult(*dense), "W", 22, 12);
    EXPECT_EQ(viaSparse.str(), viaDense.str());
}
