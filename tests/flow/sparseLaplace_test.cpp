#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "flow/FlowResult.h"
#include "flow/sparseLaplace.h"
#include "report/TextReport.h"
#include "flow_testing.h"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// A connected graph: a random tree on n vertices plus `extra` random arcs, random values;
// with extra arcs, the first tree arc is also repeated and reversed (parallel arcs).
std::vector<Arc> connectedArcs(int n, int extra, std::mt19937& rng) {
    std::uniform_real_distribution<double> value(-3, 3);
    std::vector<Arc> arcs;
    for (int v = 1; v < n; ++v) arcs.push_back({std::uniform_int_distribution<int>(0, v - 1)(rng), v, value(rng)});
    std::uniform_int_distribution<int> vertex(0, n - 1);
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

// Component 1's arcs as (tail, head) on local positions, and its inflows: the sparse
// solver's input.
std::vector<std::pair<int, int>> localArcs(const Flow& flow) {
    std::vector<std::pair<int, int>> arcs;
    const Arcs& all = flow.arcs();
    for (std::size_t e = 0; e < all.size(); ++e) {
        arcs.emplace_back(flow.localPositions()[static_cast<std::size_t>(all.tails[e])],
                          flow.localPositions()[static_cast<std::size_t>(all.heads[e])]);
    }
    return arcs;
}

Eigen::VectorXd localInflows(const Flow& flow) {
    const std::vector<int>& vertices = flow.componentVertices(1);
    Eigen::VectorXd b(static_cast<Eigen::Index>(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i) b(static_cast<Eigen::Index>(i)) = flow.inflows()[vertices[i]];
    return b;
}

}  // namespace

TEST(SparseLaplace, AgreesWithDenseLdltAroundTheLimit) {
    std::mt19937 rng(11);
    const int limit = static_cast<int>(denseLaplaceLimit);
    for (int n : {limit - 20, limit + 1, limit + 40, 2 * limit}) {
        for (int extra : {0, 3, n / 2, 5 * n}) {
            auto flow = madeFlow(indexNames(n), connectedArcs(n, extra, rng));
            ASSERT_EQ(flow->componentVertices(1).size(), static_cast<std::size_t>(n));
            Eigen::VectorXd dense = densePotentials(*flow, 1);
            Eigen::VectorXd sparse = solveSparseLaplace(n, localArcs(*flow), localInflows(*flow)).x;
            EXPECT_LT((sparse - dense).norm(), 1e-10 * dense.norm()) << n << " vertices, " << extra << " extra arcs";
            EXPECT_NEAR(sparse.sum(), 0, 1e-9);
        }
    }
}

// The weights printed from the sparse solve are those of the dense pseudo-inverse potentials.
TEST(SparseLaplace, MediumFlowPrintsAsThroughTheDensePath) {
    std::mt19937 rng(5);
    const int n = 3 * static_cast<int>(denseLaplaceLimit);
    std::vector<Arc> arcs = connectedArcs(n, 4 * n, rng);
    auto sparse = madeFlow(indexNames(n), arcs, "sum");
    sparse->setBase(1.05);
    sparse->solve();
    const Eigen::VectorXd X = densePotentials(*sparse, 1);
    FlowResult viaSparse = takeResult(*sparse);
    ASSERT_EQ(viaSparse.components.size(), 1u);
    FlowResult viaDense = viaSparse;
    ComponentResult& dense = viaDense.components[0];
    const std::vector<int>& vertices = sparse->componentVertices(1);
    double largest = X.maxCoeff();
    double total = 0;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::string name = std::to_string(vertices[i]);
        const double x = X(static_cast<Eigen::Index>(i));
        dense.potentials[name] = x;
        dense.weights[name] = std::pow(1.05, x - largest);
        total += dense.weights[name];
    }
    for (auto& kv : dense.weights) kv.second /= total;
    // The index: the angle between the potential differences and the (merged) arc values.
    double dot = 0, fitted = 0, values = 0;
    const Arcs& merged = sparse->arcs();
    for (std::size_t e = 0; e < merged.size(); ++e) {
        const double d = X(sparse->localPositions()[merged.heads[e]]) - X(sparse->localPositions()[merged.tails[e]]);
        dot += d * merged.values[e];
        fitted += d * d;
        values += merged.values[e] * merged.values[e];
    }
    dense.inc = std::round(std::acos(dot / std::sqrt(fitted * values)) * 180 / 3.141592653589793 * 100) / 100;
    std::ostringstream sparseText;
    std::ostringstream denseText;
    renderFlowWeights(sparseText, viaSparse, "W", 22, 12);
    renderFlowWeights(denseText, viaDense, "W", 22, 12);
    EXPECT_EQ(sparseText.str(), denseText.str());
}

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Vertex pairs of one graph shape on n vertices, and the method it should get.
struct Shape {
    std::string name;
    int n;
    std::function<Pairs(int, std::mt19937&)> pairs;
    LaplaceMethod method;
};

Pairs chain(int n, std::mt19937&) {
    Pairs p;
    for (int v = 1; v < n; ++v) p.emplace_back(v - 1, v);
    p.emplace_back(n / 2, n / 2 - 1);  // a parallel arc: not a tree
    return p;
}

Pairs ladder(int n, std::mt19937&) {
    const int rungs = n / 2;
    Pairs p;
    for (int i = 0; i < rungs; ++i) {
        p.emplace_back(i, rungs + i);
        if (i + 1 < rungs) {
            p.emplace_back(i + 1, i);
            p.emplace_back(rungs + i, rungs + i + 1);
        }
    }
    return p;
}

Pairs grid(int n, std::mt19937&) {
    const int k = static_cast<int>(std::lround(std::sqrt(n)));
    Pairs p;
    for (int v = 0; v < k * k; ++v) {
        if (v % k + 1 < k) p.emplace_back(v, v + 1);
        if (v + k < k * k) p.emplace_back(v + k, v);
    }
    return p;
}

Pairs star(int n, std::mt19937&) {
    Pairs p;
    for (int v = 1; v < n; ++v) p.emplace_back(v, 0);
    for (int v = 1; v < n; v += 7) p.emplace_back(0, v);
    return p;
}

// A random tree on n vertices plus `extraPerVertex` n random arcs.
Pairs randomGraph(int n, double extraPerVertex, std::mt19937& rng) {
    Pairs p;
    for (int v = 1; v < n; ++v) p.emplace_back(std::uniform_int_distribution<int>(0, v - 1)(rng), v);
    std::uniform_int_distribution<int> vertex(0, n - 1);
    for (int added = 0; added < extraPerVertex * n;) {
        int a = vertex(rng), b = vertex(rng);
        if (a != b) p.emplace_back(a, b), ++added;
    }
    return p;
}

Pairs complete(int n, std::mt19937&) {
    Pairs p;
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) p.emplace_back(b, a);
    }
    p.emplace_back(0, 1);
    return p;
}

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> table{
        {"chain", 300, chain, LaplaceMethod::Direct},
        {"ladder", 300, ladder, LaplaceMethod::Direct},
        {"grid", 324, grid, LaplaceMethod::Direct},
        {"star", 300, star, LaplaceMethod::Direct},
        {"tree", 300, [](int n, std::mt19937& rng) { return randomGraph(n, 0, rng); }, LaplaceMethod::Tree},
        {"near tree", 300, [](int n, std::mt19937& rng) { return randomGraph(n, 0.02, rng); }, LaplaceMethod::Direct},
        {"sparse expander", 400, [](int n, std::mt19937& rng) { return randomGraph(n, 1.9, rng); },
         LaplaceMethod::Iterative},
        {"expander", 300, [](int n, std::mt19937& rng) { return randomGraph(n, 5, rng); }, LaplaceMethod::Iterative},
        {"complete", 120, complete, LaplaceMethod::Iterative},
    };
    return table;
}

// The pseudo-inverse solution from the dense Laplace matrix's eigendecomposition.
Eigen::VectorXd pseudoInverseSolution(int n, const Pairs& pairs, const Eigen::VectorXd& b) {
    const Eigen::MatrixXd L = denseLaplacian(n, pairs);
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(L);
    Eigen::VectorXd coefficients = eigen.eigenvectors().transpose() * b;
    const double cut = 1e-9 * eigen.eigenvalues().maxCoeff();
    for (Eigen::Index i = 0; i < n; ++i) {
        const double lambda = eigen.eigenvalues()(i);
        coefficients(i) = lambda > cut ? coefficients(i) / lambda : 0.0;
    }
    return eigen.eigenvectors() * coefficients;
}

}  // namespace

TEST(SparseLaplace, ChoosesTheMethodByShape) {
    for (const Shape& shape : shapes()) {
        std::mt19937 rng(3);
        EXPECT_EQ(laplaceMethodFor(shape.n, shape.pairs(shape.n, rng)), shape.method) << shape.name;
    }
    // The same holds far above the test sizes.
    std::mt19937 rng(3);
    EXPECT_EQ(laplaceMethodFor(40000, ladder(40000, rng)), LaplaceMethod::Direct);
    EXPECT_EQ(laplaceMethodFor(90000, grid(90000, rng)), LaplaceMethod::Direct);
    EXPECT_EQ(laplaceMethodFor(50000, randomGraph(50000, 1.5, rng)), LaplaceMethod::Iterative);
}

TEST(SparseLaplace, EveryMethodAgreesWithThePseudoInverseOnEveryShape) {
    for (const Shape& shape : shapes()) {
        std::mt19937 rng(7);
        const Pairs pairs = shape.pairs(shape.n, rng);
        Eigen::VectorXd b = Eigen::VectorXd::Zero(shape.n);
        std::uniform_real_distribution<double> value(-3, 3);
        for (const auto& [t, h] : pairs) {
            const double x = value(rng);
            b(t) += x;
            b(h) -= x;
        }
        const Eigen::VectorXd reference = pseudoInverseSolution(shape.n, pairs, b);
        std::vector<LaplaceMethod> methods{LaplaceMethod::Direct, LaplaceMethod::Iterative};
        if (shape.method == LaplaceMethod::Tree) methods.push_back(LaplaceMethod::Tree);
        for (LaplaceMethod method : methods) {
            const Eigen::VectorXd X = solveSparseLaplace(shape.n, pairs, b, method).x;
            EXPECT_LT((X - reference).norm(), 1e-10 * reference.norm()) << shape.name << ", " << laplaceMethodName(method);
        }
        EXPECT_LT((solveSparseLaplace(shape.n, pairs, b).x - reference).norm(), 1e-10 * reference.norm()) << shape.name;
    }
}

// Several right-hand sides at once (the leave-one-out solves of --diagnose): every column,
// a zero one included, is the pseudo-inverse solution, whatever method the shape takes.
TEST(SparseLaplace, ColumnsAgreeWithThePseudoInverseOnEveryShape) {
    for (const Shape& shape : shapes()) {
        std::mt19937 rng(11);
        const Pairs pairs = shape.pairs(shape.n, rng);
        Eigen::MatrixXd B = Eigen::MatrixXd::Zero(shape.n, 4);
        std::uniform_real_distribution<double> value(-3, 3);
        for (Eigen::Index j = 0; j < 2; ++j) {  // incidence vectors of two arcs
            const auto& [t, h] = pairs[static_cast<std::size_t>(j) * pairs.size() / 2];
            B(h, j) = 1;
            B(t, j) = -1;
        }
        for (const auto& [t, h] : pairs) {  // a flow's inflows
            const double x = value(rng);
            B(t, 3) += x;
            B(h, 3) -= x;
        }
        const Eigen::MatrixXd X = solveSparseLaplaceColumns(shape.n, pairs, B).X;
        ASSERT_EQ(X.rows(), shape.n);
        ASSERT_EQ(X.cols(), 4);
        EXPECT_EQ(X.col(2).norm(), 0) << shape.name;
        for (Eigen::Index j : {0, 1, 3}) {
            const Eigen::VectorXd reference = pseudoInverseSolution(shape.n, pairs, B.col(j));
            EXPECT_LT((X.col(j) - reference).norm(), 1e-10 * reference.norm()) << shape.name << ", column " << j;
        }
    }
}

// The columns solved side by side are, bit for bit, what each gets alone, on graphs whose
// pairs are joined once (the product then reads only the diagonal's values) and on the same
// graphs with some pairs joined twice.
TEST(SparseLaplace, ColumnsAreTheSingleSolvesBitForBit) {
    for (const Shape& shape : shapes()) {
        if (shape.method != LaplaceMethod::Iterative) continue;
        std::mt19937 rng(5);
        Pairs once;
        std::set<std::pair<int, int>> joined;
        for (const auto& [t, h] : shape.pairs(shape.n, rng)) {
            if (joined.insert({std::min(t, h), std::max(t, h)}).second) once.emplace_back(t, h);
        }
        Pairs twice = once;
        for (std::size_t e = 0; e < once.size(); e += 7) twice.push_back(once[e]);
        for (const Pairs& pairs : {once, twice}) {
            Eigen::MatrixXd B = Eigen::MatrixXd::Zero(shape.n, 3);
            for (Eigen::Index j = 0; j < B.cols(); ++j) {
                const auto& [t, h] = pairs[static_cast<std::size_t>(j) * pairs.size() / 3];
                B(h, j) = 1;
                B(t, j) = -1;
            }
            const Eigen::MatrixXd X = solveSparseLaplaceColumns(shape.n, pairs, B).X;
            for (Eigen::Index j = 0; j < B.cols(); ++j) {
                const Eigen::VectorXd alone = solveSparseLaplace(shape.n, pairs, Eigen::VectorXd(B.col(j))).x;
                EXPECT_TRUE(X.col(j) == alone) << shape.name << (pairs.size() > once.size() ? ", doubled" : "") << ", column " << j;
            }
        }
    }
}

// The columns of a small system are shared out to the threads, each with a solver of its own:
// on one thread and on two, every column is the same bit for bit, and the pseudo-inverse
// solution.
TEST(SparseLaplace, ManyColumnsSolveAlikeOnOneThreadAndTwo) {
#ifdef _OPENMP
    const int saved = omp_get_max_threads();
#endif
    for (const Shape& shape : shapes()) {
        if (shape.method == LaplaceMethod::Tree) continue;
        std::mt19937 rng(17);
        const Pairs pairs = shape.pairs(shape.n, rng);
        std::uniform_real_distribution<double> value(-3, 3);
        Eigen::MatrixXd B = Eigen::MatrixXd::Zero(shape.n, 3);
        for (Eigen::Index j = 0; j < B.cols(); ++j) {
            for (const auto& [t, h] : pairs) {
                const double x = value(rng);
                B(t, j) += x;
                B(h, j) -= x;
            }
        }
        Eigen::MatrixXd X[2];
        for (int threads : {1, 2}) {
#ifdef _OPENMP
            omp_set_num_threads(threads);
#endif
            X[threads - 1] = solveSparseLaplace(shape.n, pairs, B).X;
        }
        EXPECT_TRUE(X[0] == X[1]) << shape.name;
        for (Eigen::Index j = 0; j < B.cols(); ++j) {
            const Eigen::VectorXd reference = pseudoInverseSolution(shape.n, pairs, B.col(j));
            EXPECT_LT((X[1].col(j) - reference).norm(), 1e-8 * reference.norm()) << shape.name << ", column " << j;
        }
    }
#ifdef _OPENMP
    omp_set_num_threads(saved);
#endif
}

// A prepared system serves many blocks of columns: its exact solves are
// solveSparseLaplaceColumns' bit for bit (the factor reused from one call to the next), and its
// side-by-side block solves, at a relative residual of 1e-12, are the pseudo-inverse solution
// on every shape.
TEST(SparseLaplace, PreparedSystemSolvesBlocksOnEveryShape) {
    for (const Shape& shape : shapes()) {
        std::mt19937 rng(23);
        const Pairs pairs = shape.pairs(shape.n, rng);
        std::uniform_real_distribution<double> value(-3, 3);
        Eigen::MatrixXd B = Eigen::MatrixXd::Zero(shape.n, 6);
        for (Eigen::Index j = 0; j + 1 < B.cols(); ++j) {
            for (const auto& [t, h] : pairs) {
                const double x = value(rng);
                B(t, j) += x;
                B(h, j) -= x;
            }
        }
        PreparedLaplace prepared(shape.n, pairs);
        EXPECT_EQ(prepared.method(), shape.method) << shape.name;
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(prepared.solve(B).X == solveSparseLaplaceColumns(shape.n, pairs, B).X) << shape.name;
        }
        SparseSolveOptions options;
        options.tolerance = 1e-12;
        const LaplaceColumns block = prepared.solveBlock(B, options);
        EXPECT_TRUE(block.outcome.converged) << shape.name;
        EXPECT_EQ(block.X.col(B.cols() - 1).norm(), 0) << shape.name;
        for (Eigen::Index j = 0; j + 1 < B.cols(); ++j) {
            const Eigen::VectorXd reference = pseudoInverseSolution(shape.n, pairs, B.col(j));
            EXPECT_LT((block.X.col(j) - reference).norm(), 1e-9 * reference.norm()) << shape.name << ", column " << j;
        }
    }
}

// A block large enough to share its passes out to the threads: the same solution bit for bit on
// one thread and on three, within its tolerance of an exact solve.
TEST(SparseLaplace, BlockSolvesAlikeOnAnyThreadCount) {
    std::mt19937 rng(29);
    const int n = 12000;
    const Pairs pairs = randomGraph(n, 6, rng);
    Eigen::MatrixXd B = Eigen::MatrixXd::Constant(n, 20, -1.0 / n);
    for (Eigen::Index j = 0; j < B.cols(); ++j) B(j * 37, j) += 1;
    SparseSolveOptions options;
    options.tolerance = 1e-6;
    Eigen::MatrixXd X[2];
    for (int threads : {1, 3}) {
        setThreads(threads);
        PreparedLaplace prepared(n, pairs);
        X[threads == 1 ? 0 : 1] = prepared.solveBlock(B, options).X;
    }
    setThreads(2);
    EXPECT_TRUE(X[0] == X[1]);
    const Eigen::MatrixXd exact = solveSparseLaplaceColumns(n, pairs, B).X;
    for (Eigen::Index j = 0; j < B.cols(); ++j) {
        EXPECT_LT((X[0].col(j) - exact.col(j)).norm(), 1e-4 * exact.col(j).norm()) << j;
    }
}
