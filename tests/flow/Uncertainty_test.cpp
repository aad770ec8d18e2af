/*
 * Checks the standard errors, intervals and order probabilities computed for the potentials of one
 * connected component. Components are generated from known potentials plus normal noise, solved by
 * dense least squares, and passed together with that solution to componentUncertainty. Its figures
 * are compared with a dense reference on small components, with its own exact mode where large
 * ones are estimated, and with the known potentials over many repetitions. The potentials passed
 * in must solve the same arcs, since sigma is taken from their residuals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <Eigen/Dense>
#include <boost/math/distributions/students_t.hpp>

#include "flow/Judgements.h"
#include "flow/Uncertainty.h"
#include "flow/dense_reference.h"

namespace {

// A connected random component: a random tree (each vertex joined to an earlier one) plus
// `extra` random arcs (parallel arcs allowed), values = true differences + normal noise.
ComponentArcs randomComponent(int n, int extra, const Eigen::VectorXd& truth, double noise, std::mt19937_64& rng) {
    ComponentArcs c;
    c.n = n;
    std::normal_distribution<double> normal(0, noise);
    auto add = [&](int t, int h) {
        c.tails.push_back(t);
        c.heads.push_back(h);
        // Head minus tail is the sign convention of incidence(); swapped here, the fitted
        // potentials would come out negated.
        c.values.push_back(truth[h] - truth[t] + normal(rng));
    };
    // The tree has n - 1 arcs, so the degrees of freedom, arcs - n + 1, equal `extra`. The tests
    // rely on this to set them.
    for (int v = 1; v < n; ++v) add(std::uniform_int_distribution<int>(0, v - 1)(rng), v);
    std::uniform_int_distribution<int> any(0, n - 1);
    for (int k = 0; k < extra; ++k) {
        int t = any(rng);
        // Only the head is redrawn on a loop, which ends only if n is at least 2.
        int h = any(rng);
        while (h == t) h = any(rng);
        add(t, h);
    }
    return c;
}

// A side x side grid, values as randomComponent's.
ComponentArcs gridComponent(int side, const Eigen::VectorXd& truth, double noise, std::mt19937_64& rng) {
    ComponentArcs c;
    c.n = side * side;
    std::normal_distribution<double> normal(0, noise);
    auto add = [&](int t, int h) {
        c.tails.push_back(t);
        c.heads.push_back(h);
        c.values.push_back(truth[h] - truth[t] + normal(rng));
    };
    // Each cell is joined to its right and lower neighbour, where there is one, giving 2 * side *
    // (side - 1) arcs: 4900 for side 50.
    for (int r = 0; r < side; ++r) {
        for (int k = 0; k < side; ++k) {
            if (k + 1 < side) add(r * side + k, r * side + k + 1);
            if (r + 1 < side) add(r * side + k, (r + 1) * side + k);
        }
    }
    return c;
}

// The minimum-norm least-squares potentials (mean 0), independent of any Laplace solver.
std::vector<double> leastSquares(const ComponentArcs& c) {
    // Adding a constant to all potentials changes no difference, so A has rank n - 1 and many
    // solutions fit equally well. The one of least norm has no constant part, hence mean 0.
    const Eigen::VectorXd x = Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd>(incidence(c)).solve(arcValues(c));
    return {x.data(), x.data() + x.size()};
}

Eigen::VectorXd asVector(const std::vector<double>& x) {
    return Eigen::Map<const Eigen::VectorXd>(x.data(), static_cast<Eigen::Index>(x.size()));
}

// The reference figures: the pseudo-inverse of A^T A by a complete orthogonal decomposition,
// the t law from Boost directly, and the weight's gradient by central differences.
struct Reference {
    long dof;
    double sigma;
    double t;
    // Times sigma^2, this is the covariance matrix of the potentials.
    Eigen::MatrixXd P;
    Eigen::VectorXd w;
    Eigen::VectorXd logWeightVar;  // var(log w_i) / sigma^2
};

// Each weight is base^x divided by the sum, so a constant added to x cancels out. With base 2,
// potentials 1 and 0 give weights 2/3 and 1/3.
Eigen::VectorXd weights(const Eigen::VectorXd& x, double base) {
    Eigen::VectorXd w = (x.array() * std::log(base)).exp();
    return w / w.sum();
}

Reference reference(const ComponentArcs& c, const std::vector<double>& xs, double base, double level) {
    Reference ref;
    const Eigen::MatrixXd A = incidence(c);
    const Eigen::VectorXd x = asVector(xs);
    // Five vertices with three extra arcs have 7 arcs and 7 - 5 + 1 = 3 degrees of freedom. A tree
    // would give 0 and a division by zero in sigma, so callers must pass a component with a cycle.
    ref.dof = static_cast<long>(c.values.size()) - c.n + 1;
    ref.sigma = std::sqrt((A * x - arcValues(c)).squaredNorm() / static_cast<double>(ref.dof));
    const boost::math::students_t_distribution<double> law(static_cast<double>(ref.dof));
    // The level is a two-sided percentage: 95 becomes 0.5 + 0.475 = 0.975, leaving 2.5 % in each
    // tail.
    ref.t = boost::math::quantile(law, 0.5 + level / 200);
    // A^T A is singular, as constant vectors map to 0, so it has a pseudo-inverse but no inverse.
    ref.P = Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd>(A.transpose() * A).pseudoInverse();
    ref.w = weights(x, base);
    ref.logWeightVar.resize(c.n);
    const double h = 1e-6;
    for (int i = 0; i < c.n; ++i) {
        Eigen::VectorXd g(c.n);
        for (int j = 0; j < c.n; ++j) {
            Eigen::VectorXd up = x, down = x;
            up[j] += h;
            down[j] -= h;
            // Raising one potential also changes the sum that all weights share, so the gradient
            // of log w_i has an entry for every j, not just for i.
            g[j] = (std::log(weights(up, base)[i]) - std::log(weights(down, base)[i])) / (2 * h);
        }
        // To first order the variance of a function of x is g^T P g, here still without the factor
        // sigma^2.
        ref.logWeightVar[i] = g.dot(ref.P * g);
    }
    return ref;
}

std::vector<int> ranking(const std::vector<double>& x) {
    std::vector<int> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    // Highest potential first; the stable sort keeps tied vertices in index order, so the ranking
    // is reproducible.
    std::stable_sort(order.begin(), order.end(), [&x](int a, int b) { return x[a] > x[b]; });
    return order;
}

TEST(Uncertainty, EveryFigureMatchesADensePseudoInverse) {
    struct Case {
        int n;
        int extra;
        double base;
        double level;
        double noise;
    };
    // The second figure is also the degrees of freedom, so the cases run from 1, where the t law
    // has very heavy tails, to 400.
    const Case cases[] = {{2, 1, 2, 95, 0.3}, {5, 3, 2, 95, 0.5}, {12, 30, 2, 90, 1.0}, {40, 60, 1.5, 99, 0.2},
                          {80, 400, 3, 95, 2.0}};
    std::mt19937_64 rng(7);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.n);
        const Eigen::VectorXd truth = Eigen::VectorXd::LinSpaced(k.n, 1, -1);
        const ComponentArcs c = randomComponent(k.n, k.extra, truth, k.noise, rng);
        const std::vector<double> x = leastSquares(c);
        const Reference ref = reference(c, x, k.base, k.level);
        const ComponentUncertainty u = componentUncertainty(c, x, k.base, k.level);
        ASSERT_EQ(ref.dof, u.dof);
        EXPECT_NEAR(ref.sigma, u.sigma, 1e-9 * ref.sigma);
        EXPECT_NEAR(ref.t, u.t, 1e-9);
        ASSERT_EQ(static_cast<std::size_t>(k.n), u.nodes.size());
        // Components this small are expected to be computed exactly throughout, with no estimated
        // vertex.
        EXPECT_EQ(static_cast<std::size_t>(k.n), u.exactCount);
        const std::vector<int> order = ranking(x);
        for (int r = 0; r < k.n; ++r) {
            const int i = order[r];
            const NodeUncertainty& node = u.nodes[i];
            EXPECT_TRUE(node.exact);
            const double se = ref.sigma * std::sqrt(ref.P(i, i));
            EXPECT_NEAR(se, node.se, 1e-8 * se);
            EXPECT_NEAR(x[i] - ref.t * se, node.low, 1e-8);
            EXPECT_NEAR(x[i] + ref.t * se, node.high, 1e-8);
            const double spread = ref.t * ref.sigma * std::sqrt(ref.logWeightVar[i]);
            EXPECT_NEAR(std::log(ref.w[i]) - spread, std::log(node.weightLow), 1e-5);
            // Bounds are symmetric about log w, not about w. The upper one is cut at log 1 = 0,
            // because a share of the total cannot exceed 1.
            EXPECT_NEAR(std::min(0.0, std::log(ref.w[i]) + spread), std::log(node.weightHigh), 1e-5);
            // The lowest-ranked vertex has nothing below it, so its probability must be absent
            // rather than 0 or 1.
            if (r + 1 == k.n) {
                EXPECT_FALSE(node.pAboveNext);
                continue;
            }
            const int j = order[r + 1];
            // The variance of x[i] - x[j] over sigma^2, including the covariance of the two. In
            // the first case two parallel arcs join two vertices, which gives 1/2.
            const double resistance = ref.P(i, i) + ref.P(j, j) - 2 * ref.P(i, j);
            const boost::math::students_t_distribution<double> law(static_cast<double>(ref.dof));
            const double p = boost::math::cdf(law, (x[i] - x[j]) / (ref.sigma * std::sqrt(resistance)));
            ASSERT_TRUE(node.pAboveNext);
            EXPECT_NEAR(p, *node.pAboveNext, 1e-8);
        }
    }
}

TEST(Uncertainty, ASpanningTreeOrConsistentJudgementsGiveNoFalseFigures) {
    std::mt19937_64 rng(3);
    const Eigen::VectorXd truth = Eigen::VectorXd::LinSpaced(6, 0, 1);
    // Five arcs on six vertices can be fitted exactly whatever the noise, so nothing is left from
    // which to estimate sigma.
    const ComponentArcs tree = randomComponent(6, 0, truth, 0.4, rng);
    const ComponentUncertainty none = componentUncertainty(tree, leastSquares(tree), 2, 95);
    EXPECT_EQ(0, none.dof);
    EXPECT_FALSE(none.estimable());
    EXPECT_TRUE(none.nodes.empty());

    // Judgements without any disagreement: sigma 0, intervals of no width, orders certain.
    const ComponentArcs exact = randomComponent(6, 4, truth, 0, rng);
    const ComponentUncertainty sure = componentUncertainty(exact, leastSquares(exact), 2, 95);
    ASSERT_EQ(4, sure.dof);
    // Sigma is rounding error at most, while neighbouring true potentials lie 0.2 apart, so each
    // probability must come out as 1.
    EXPECT_NEAR(0, sure.sigma, 1e-12);
    for (const NodeUncertainty& node : sure.nodes) {
        EXPECT_NEAR(node.low, node.high, 1e-9);
        if (node.pAboveNext) {
            EXPECT_NEAR(1, *node.pAboveNext, 1e-9);
        }
    }
}

// Relative errors of the estimated standard errors against the exact ones: the 50 % and
// 95 % quantiles, and the largest absolute error of an estimated pair probability.
struct EstimateError {
    double median = 0;
    double p95 = 0;
    double probability = 0;
};

// The potentials of a large component from the normal equations (L + 11^T/n) x = A^T f, which
// a decomposition of the incidence matrix would take far longer to give.
std::vector<double> normalSolution(const ComponentArcs& c) {
    // The constant 1/n makes the singular Laplace matrix positive definite, as Cholesky requires.
    // Since b sums to 0, it does not disturb the solution but forces its mean to 0.
    Eigen::MatrixXd L = Eigen::MatrixXd::Constant(c.n, c.n, 1.0 / c.n);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(c.n);
    for (std::size_t e = 0; e < c.values.size(); ++e) {
        const int t = c.tails[e];
        const int h = c.heads[e];
        addLaplaceArc(L, t, h);
        b[h] += c.values[e];
        b[t] -= c.values[e];
    }
    const Eigen::VectorXd x = L.llt().solve(b);
    return {x.data(), x.data() + x.size()};
}

EstimateError compareEstimates(const ComponentArcs& c) {
    const std::vector<double> x = normalSolution(c);
    UncertaintyLimits all;
    // The same potentials go through both modes: a limit of n keeps every vertex exact, while 500
    // forces estimates on a larger component. Only the exactTop highest-ranked vertices then stay
    // exact.
    all.exactLimit = c.n;
    UncertaintyLimits few;
    few.exactLimit = 500;
    const ComponentUncertainty exact = componentUncertainty(c, x, 2, 95, all);
    const ComponentUncertainty estimated = componentUncertainty(c, x, 2, 95, few);
    EXPECT_EQ(static_cast<std::size_t>(few.exactTop), estimated.exactCount);
    std::vector<double> errors;
    EstimateError e;
    const std::vector<int> order = ranking(x);
    for (std::size_t r = 0; r < order.size(); ++r) {
        const NodeUncertainty& a = exact.nodes[order[r]];
        const NodeUncertainty& b = estimated.nodes[order[r]];
        EXPECT_EQ(r < static_cast<std::size_t>(few.exactTop), b.exact);
        const double relative = std::abs(b.se - a.se) / a.se;
        // Exact vertices must agree almost to rounding in both modes. They are left out of the
        // error quantiles, which they would pull down.
        if (b.exact) {
            EXPECT_NEAR(0, relative, 1e-10);
            EXPECT_NEAR(a.weightLow, b.weightLow, 1e-10 * a.weightLow);
            EXPECT_NEAR(a.weightHigh, b.weightHigh, 1e-10 * a.weightHigh);
            if (a.pAboveNext) {
                EXPECT_NEAR(*a.pAboveNext, *b.pAboveNext, 1e-9);
            }
            continue;
        }
        errors.push_back(relative);
        if (a.pAboveNext) e.probability = std::max(e.probability, std::abs(*a.pAboveNext - *b.pAboveNext));
    }
    std::sort(errors.begin(), errors.end());
    e.median = errors[errors.size() / 2];
    // Integer division keeps the index below the size, for example 95 of 100. The list must not be
    // empty, so the component needs more than exactTop vertices.
    e.p95 = errors[errors.size() * 95 / 100];
    return e;
}

// The measured errors are quoted in docs/uncertainty.md; the bounds leave room for other seeds.
TEST(Uncertainty, EstimatesOfLargeComponentsStayCloseToTheExactFigures) {
    std::mt19937_64 rng(11);
    const int n = 2500;
    // Both components have 2500 vertices, the grid as 50 x 50, so they can share these potentials.
    // They are not drawn from rng.
    const Eigen::VectorXd truth = Eigen::VectorXd::Random(n);
    const EstimateError random = compareEstimates(randomComponent(n, 4 * n, truth, 0.5, rng));
    const EstimateError grid = compareEstimates(gridComponent(50, truth, 0.5, rng));
    for (const EstimateError& e : {random, grid}) {
        EXPECT_LT(e.median, 0.10);
        EXPECT_LT(e.p95, 0.25);
        EXPECT_LT(e.probability, 0.15);
    }
    std::printf("estimated se, relative error: random median %.3f p95 %.3f; grid median %.3f p95 %.3f\n"
                "estimated P(above next), largest absolute error: random %.3f, grid %.3f\n",
                random.median, random.p95, grid.median, grid.p95, random.probability, grid.probability);
}

// Data drawn from known potentials with normal noise: the 95 % intervals hold the true
// (centred) potentials in 95 % of the repetitions.
TEST(Uncertainty, NinetyFivePercentIntervalsCoverTheTruePotentials) {
    std::mt19937_64 rng(2027);
    const int n = 6;
    Eigen::VectorXd truth(n);
    truth << 1.5, 0.7, 0.2, -0.1, -0.9, -1.4;
    // Fitted potentials have mean 0, so the truth must be centred to be comparable. These values
    // already sum to 0 up to rounding; the step matters once they are edited.
    truth.array() -= truth.mean();
    int covered = 0;
    int total = 0;
    const int repetitions = 2000;
    for (int rep = 0; rep < repetitions; ++rep) {
        const ComponentArcs c = randomComponent(n, 6, truth, 0.4, rng);
        const std::vector<double> x = leastSquares(c);
        const ComponentUncertainty u = componentUncertainty(c, x, 2, 95);
        for (int i = 0; i < n; ++i) {
            // The comparison adds 1 or 0. There are 12000 checks in all, but the six of one
            // repetition share a fit and a sigma, so they are not independent.
            covered += u.nodes[i].low <= truth[i] && truth[i] <= u.nodes[i].high;
            ++total;
        }
    }
    const double share = static_cast<double>(covered) / total;
    EXPECT_NEAR(0.95, share, 0.03);
}

// The arguments are the two-sided level in percent and the degrees of freedom. With a million of
// these the quantile reaches the normal law's 1.96, and the last line checks that quantile and
// distribution function invert each other.
TEST(Uncertainty, StudentsTQuantilesAreTheTabledOnes) {
    EXPECT_NEAR(12.7062, studentQuantile(95, 1), 1e-4);
    EXPECT_NEAR(2.2281, studentQuantile(95, 10), 1e-4);
    EXPECT_NEAR(1.95996, studentQuantile(95, 1000000), 1e-4);
    EXPECT_NEAR(0.975, studentCdf(studentQuantile(95, 7), 7), 1e-12);
}

}  // namespace
