/*
 * Checks what a Laplace solve reports about its own quality and what is then done with that
 * report. Graphs are solved by tree, direct, iterative and dense methods, and the reported
 * residual is set against one recomputed from a dense matrix. Fixed outcomes then go through the
 * verdict and description functions. The last two tests follow a verdict into its users: a flow,
 * which warns or fails, and the leave-one-out diagnosis, which gives an error. Generators have
 * fixed seeds and are drawn from in sequence, so reordering calls changes the graphs and values
 * tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analyses/warnings.h"
#include "flow/FlowResult.h"
#include "flow/Judgements.h"
#include "flow/SolveOutcome.h"
#include "flow/sparseLaplace.h"
#include "flow_testing.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// A random tree on n vertices plus extraPerVertex * n random arcs.
Pairs randomGraph(int n, double extraPerVertex, std::mt19937& rng) {
    Pairs pairs;
    // Joining each vertex to an earlier one gives n - 1 arcs and a connected graph, so potentials
    // are fixed up to one common constant.
    for (int v = 1; v < n; ++v) pairs.emplace_back(std::uniform_int_distribution<int>(0, v - 1)(rng), v);
    std::uniform_int_distribution<int> vertex(0, n - 1);
    // The count is truncated: 0.5 per vertex on 300 vertices adds 150 arcs, and 0 leaves the plain
    // tree. Rejected loops are drawn again without being counted, so n must be at least 2 whenever
    // extra arcs are asked for.
    for (auto extra = static_cast<long>(extraPerVertex * n); extra > 0;) {
        const int a = vertex(rng), b = vertex(rng);
        if (a == b) continue;
        pairs.emplace_back(a, b);
        --extra;
    }
    return pairs;
}

// A chain closed into a ring: a long cycle, solved by the sparse factorisation.
Pairs ring(int n) {
    Pairs pairs;
    for (int v = 1; v < n; ++v) pairs.emplace_back(v - 1, v);
    // The closing arc makes n arcs on n vertices, one more than a tree has.
    pairs.emplace_back(n - 1, 0);
    return pairs;
}

// The norm of b is the divisor, so b must not be zero.
double denseResidual(const Eigen::MatrixXd& L, const Eigen::VectorXd& x, const Eigen::VectorXd& b) {
    return (L * x - b).norm() / b.norm();
}

// Right-hand sides of arcs' values: inflow minus outflow, summing to 0.
Eigen::MatrixXd inflows(int n, const Pairs& pairs, int columns, std::mt19937& rng) {
    std::uniform_real_distribution<double> value(-3, 3);
    Eigen::MatrixXd B = Eigen::MatrixXd::Zero(n, columns);
    for (int j = 0; j < columns; ++j) {
        for (const auto& [t, h] : pairs) {
            // One draw goes into the head and out of the tail, so each column sums to 0 up to
            // rounding. On a connected graph L x = b has a solution only for such columns.
            const double f = value(rng);
            B(h, j) += f;
            B(t, j) -= f;
        }
    }
    return B;
}

// The reported residual and the independent one agree to their rounding where the residual
// is at rounding level, and to 1e-6 of it where the solve stopped early.
void expectSameResidual(double reported, double reference, const std::string& what) {
    // The absolute term rules for residuals near 1e-15, where both figures are mostly rounding.
    // For a residual of 1e-7 the allowance is 1e-13 + 1e-14.
    EXPECT_NEAR(reported, reference, 1e-6 * reference + 1e-14) << what;
}

struct ResidualCase {
    std::string name;
    int n;
    Pairs pairs;
    LaplaceMethod method;
    // The tolerance comes first, then the cap on steps. A cap of 0 does not mean no steps: the
    // cases that use it still expect a positive iteration count.
    SparseSolveOptions options;
};

std::vector<ResidualCase> residualCases() {
    std::mt19937 rng(11);
    // One graph of 299 + 1500 arcs serves three cases, so these differ in their options alone.
    const Pairs expander = randomGraph(300, 5, rng);
    const Pairs sparse = randomGraph(300, 0.5, rng);
    return {
        {"tree", 300, randomGraph(300, 0, rng), LaplaceMethod::Tree, {}},
        {"ring, direct", 300, ring(300), LaplaceMethod::Direct, {}},
        {"expander", 300, expander, LaplaceMethod::Iterative, {}},
        {"expander, loose tolerance", 300, expander, LaplaceMethod::Iterative, {1e-7, 0}},
        {"expander, 4 steps", 300, expander, LaplaceMethod::Iterative, {1e-14, 4}},
        {"sparse, incomplete Cholesky, loose", 300, sparse, LaplaceMethod::Iterative, {1e-7, 0}},
    };
}

}  // namespace

// The outcome's residual is ||L x - b|| / ||b|| of the solution returned, for every method and
// for early stops, alone and over several columns (the worst one).
TEST(SolveOutcome, ResidualIsTheSystemsOwn) {
    std::mt19937 rng(5);
    for (const ResidualCase& k : residualCases()) {
        const Eigen::MatrixXd L = denseLaplacian(k.n, k.pairs);
        const Eigen::MatrixXd B = inflows(k.n, k.pairs, 3, rng);
        const Eigen::VectorXd b = B.col(0);
        const LaplaceSolution one = solveSparseLaplace(k.n, k.pairs, b, k.method, k.options);
        EXPECT_EQ(one.outcome.method, k.method) << k.name;
        // A step count belongs to the iterative method; the others must report 0.
        EXPECT_EQ(one.outcome.iterations > 0, k.method == LaplaceMethod::Iterative) << k.name;
        expectSameResidual(one.outcome.residual, denseResidual(L, one.x, b), k.name);

        // Neither call for several columns is given a method, unlike the single solve above.
        // Iterative cases use the matrix overload, the others the columns function.
        const LaplaceColumns columns = k.method == LaplaceMethod::Iterative
                                           ? solveSparseLaplace(k.n, k.pairs, B, k.options)
                                           : solveSparseLaplaceColumns(k.n, k.pairs, B, k.options);
        double worst = 0;
        for (Eigen::Index j = 0; j < B.cols(); ++j) {
            // The outcome covers all columns at once, so it must carry the largest residual; a
            // mean would let two good columns hide a bad one.
            worst = std::max(worst, denseResidual(L, columns.X.col(j), B.col(j)));
        }
        expectSameResidual(columns.outcome.residual, worst, k.name + ", columns");
    }
    const Pairs small = randomGraph(40, 2, rng);
    const Eigen::MatrixXd L = denseLaplacian(40, small);
    const Eigen::MatrixXd B = inflows(40, small, 2, rng);
    // The conversion to VectorXd selects the overload for one right-hand side; a bare column
    // expression could convert to a matrix just as well.
    const LaplaceSolution dense = solveDenseLaplace(L, Eigen::VectorXd(B.col(0)));
    EXPECT_EQ(dense.outcome.method, LaplaceMethod::Dense);
    expectSameResidual(dense.outcome.residual, denseResidual(L, dense.x, B.col(0)), "dense");
    const LaplaceColumns denseColumns = solveDenseLaplace(L, B);
    expectSameResidual(denseColumns.outcome.residual,
                       std::max(denseResidual(L, denseColumns.X.col(0), B.col(0)),
                                denseResidual(L, denseColumns.X.col(1), B.col(1))),
                       "dense columns");
}

// Both limits are inclusive: a residual equal to acceptedResidual is accepted, and one equal to
// trustedResidual still gets a warning. Missing convergence costs an iterative solve its
// acceptance even at 1e-13, while for a direct solve it is an error even at 1e-16.
TEST(SolveOutcome, VerdictsFollowTheThresholds) {
    // NaN compares false with every number, so a verdict that only asked whether the residual
    // exceeds a limit would accept it. This case and the infinite one hold such outcomes to an
    // error.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        SolveOutcome outcome;
        SolveVerdict verdict;
    };
    const std::vector<Case> cases{
        {{LaplaceMethod::Iterative, 30, 1e-15, true}, SolveVerdict::accepted},
        {{LaplaceMethod::Dense, 0, acceptedResidual, true}, SolveVerdict::accepted},
        {{LaplaceMethod::Direct, 0, 2 * acceptedResidual, true}, SolveVerdict::warning},
        {{LaplaceMethod::Iterative, 1000, 1e-13, false}, SolveVerdict::warning},
        {{LaplaceMethod::Iterative, 1000, trustedResidual, false}, SolveVerdict::warning},
        {{LaplaceMethod::Iterative, 1000, 2 * trustedResidual, false}, SolveVerdict::error},
        {{LaplaceMethod::Tree, 0, 2 * trustedResidual, true}, SolveVerdict::error},
        {{LaplaceMethod::Direct, 0, 1e-16, false}, SolveVerdict::error},
        {{LaplaceMethod::Dense, 0, nan, true}, SolveVerdict::error},
        {{LaplaceMethod::Complete, 0, inf, true}, SolveVerdict::error},
    };
    for (const Case& k : cases) EXPECT_EQ(verdictOf(k.outcome), k.verdict) << describeOutcome(k.outcome);

    // Residuals are printed to two significant digits, 3.21e-8 as 3.2e-08. The direct solve's text
    // below has neither a step count nor a remark on tolerance.
    EXPECT_EQ(describeOutcome({LaplaceMethod::Iterative, 1000, 3.21e-8, false}),
              "the iterative solve reached a relative residual of 3.2e-08 after 1000 iterations without reaching "
              "its tolerance");
    EXPECT_EQ(describeOutcome({LaplaceMethod::Direct, 0, 4e-11, true}),
              "the direct solve reached a relative residual of 4.0e-11");
    // The worse outcome must be returned whole, not mixed field by field, or a method could be
    // shown with another's step count.
    const SolveOutcome worse = worseOf({LaplaceMethod::Direct, 0, 1e-15, true}, {LaplaceMethod::Iterative, 12, 1e-9, false});
    EXPECT_EQ(worse.method, LaplaceMethod::Iterative);
    EXPECT_EQ(worse.iterations, 12);
    EXPECT_EQ(worse.residual, 1e-9);
    EXPECT_FALSE(worse.converged);
}

// A flow whose large component's conjugate gradients are held to a loose tolerance or to
// fewer steps than they need (each preconditioner's run capped): its potentials are used with the run's warning when they can
// be trusted, and the solve fails, naming the component and the flow, when they cannot.
TEST(SolveOutcome, MissedToleranceIsReportedAsDecided) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(-3, 3);
    std::vector<Arc> arcs;
    // The graph is drawn completely before the first value, since the range is evaluated once. Its
    // 2399 arcs connect all 400 vertices, which makes component 1 the whole flow.
    for (const auto& [t, h] : randomGraph(400, 5, rng)) arcs.push_back({t, h, value(rng)});
    struct Case {
        std::string name;
        SparseSolveOptions options;
        SolveVerdict verdict;
    };
    const std::vector<Case> cases{
        {"the program's rule", {}, SolveVerdict::accepted},
        {"a loose tolerance", {1e-8, 0}, SolveVerdict::warning},
        {"fifteen steps, tolerance missed at a small residual", {1e-14, 15}, SolveVerdict::warning},
        {"three steps", {1e-14, 3}, SolveVerdict::error},
    };
    for (const Case& k : cases) {
        // Each case needs a fresh flow, because taking the result empties the flow's tables.
        auto flow = madeFlow(indexNames(400), arcs);
        const std::optional<Failure> failure = failureOf([&] { flow->solve(k.options); });
        if (k.verdict == SolveVerdict::error) {
            ASSERT_TRUE(failure) << k.name;
            const std::string prefix =
                "\n  Numerical error! The potentials of component 1 of flow 'test' are not solved: the iterative solve "
                "reached a relative residual of ";
            // The text is compared up to the residual and again after it, as the digits between
            // depend on rounding.
            EXPECT_EQ(failure->message().substr(0, prefix.size()), prefix) << k.name;
            EXPECT_NE(failure->message().find("without reaching its tolerance.\n"), std::string::npos) << k.name;
            continue;
        }
        ASSERT_FALSE(failure) << k.name << ": " << failure->message();
        RunResult run;
        // Warnings are collected from a whole run, so the single flow is wrapped as its one level.
        // Messages count components from 1, the vector from 0.
        run.topDown.levels.push_back({2, "level", takeResult(*flow)});
        const ComponentResult& component = run.topDown.levels[0].flow->components.at(0);
        ASSERT_TRUE(component.solve) << k.name;
        EXPECT_EQ(verdictOf(*component.solve), k.verdict) << k.name << ": " << describeOutcome(*component.solve);
        const std::vector<std::string> warnings = solveWarnings(run);
        if (k.verdict == SolveVerdict::accepted) {
            EXPECT_TRUE(warnings.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u) << k.name;
        EXPECT_EQ(warnings[0], "Warning: the potentials of component 1 of flow 'test' are inexact: " +
                                   describeOutcome(*component.solve) + "; they are used.\n");
    }
}

// The diagnosis's leave-one-out solves are checked the same way: an untrusted outcome is the
// diagnosis's error, whatever the matrix it came with.
TEST(SolveOutcome, UntrustedLeaveOneOutSolveFailsTheDiagnosis) {
    const ComponentArcs triangle{3, {0, 1, 2}, {1, 2, 0}, {1, 1, 2}};
    const LaplaceSolve good = denseLaplaceSolver(triangle);
    // The columns come unchanged from the good solver and only the outcome is replaced, so an
    // error can come from nothing but the outcome.
    const LaplaceSolve untrusted = [&good](const Eigen::MatrixXd& C) {
        LaplaceColumns solved = good(C);
        solved.outcome = {LaplaceMethod::Iterative, 7, 0.5, false};
        return solved;
    };
    const Eigen::VectorXd x = Eigen::Vector3d(-1, 0, 1) / 3;
    const auto result = worstJudgements(triangle, x, untrusted, 2);
    ASSERT_TRUE(std::holds_alternative<JudgementError>(result));
    EXPECT_EQ(std::get<JudgementError>(result).message,
              "the leave-one-out solves are not trusted: the iterative solve reached a relative residual of 5.0e-01 "
              "after 7 iterations without reaching its tolerance");
    // The same input with the good solver must give judgements, which shows that the error above
    // was not caused by the triangle or the potentials.
    EXPECT_TRUE(std::holds_alternative<std::vector<Judgement>>(worstJudgements(triangle, x, good, 2)));
}

