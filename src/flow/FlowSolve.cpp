// Potential solvers: per connected component, the least-squares potentials with mean 0
// (the Laplace system, or a closed form for complete components).
#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "flow/Flow.h"
#include "flow/sparseLaplace.h"
#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// The right-hand side of a component's Laplace system: its vertices' inflows, by local position.
Eigen::VectorXd componentInflows(const std::vector<int>& vertices, const std::vector<int>& localPosition,
                                 const std::vector<double>& inflows) {
    Eigen::VectorXd b = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(vertices.size()));
    for (int v : vertices) b(localPosition[v]) = inflows[v];
    return b;
}

// The dense Laplace matrix of a component, from the heads of the arcs leaving each vertex
// (and their weights, when there are any).
Eigen::MatrixXd laplaceMatrix(const std::vector<int>& vertices, const std::vector<int>& localPosition,
                              const std::vector<std::size_t>& outStart, const std::vector<int>& outHeads,
                              const std::vector<double>& outWeights) {
    const Eigen::Index n = static_cast<Eigen::Index>(vertices.size());
    Eigen::MatrixXd laplace = Eigen::MatrixXd::Zero(n, n);
    for (int v : vertices) {
        const int i = localPosition[v];
        for (std::size_t k = outStart[v]; k < outStart[v + 1]; ++k) {
            const int j = localPosition[outHeads[k]];
            const double w = outWeights.empty() ? 1.0 : outWeights[k];
            laplace(i, j) -= w;
            laplace(j, i) -= w;
            laplace(i, i) += w;
            laplace(j, j) += w;
        }
    }
    return laplace;
}

// The closed form x = b / n of a complete component: L x - b = (n x - b) - (sum of x) 1, two
// passes over the component's vertices.
SolveOutcome completeOutcome(const Eigen::VectorXd& b) {
    const auto n = static_cast<double>(b.size());
    const Eigen::VectorXd x = b / n;
    const Eigen::VectorXd r = (n * x - b).array() - x.sum();
    const double bNorm = b.norm();
    return {LaplaceMethod::Complete, 0, bNorm == 0 ? 0 : r.norm() / bNorm, true};
}

// Ends the run when the potentials of component c of `flow` cannot be trusted (see
// verdictOf); a solve that can be trusted is left to the run's warnings, which read the
// outcome from the result.
void checkSolved(const SolveOutcome& outcome, int c, const std::string& flow) {
    if (verdictOf(outcome) != SolveVerdict::error) return;
    throw Failure("\n  Numerical error! The potentials of component " + std::to_string(c) + " of flow '" + flow +
                  "' are not solved: " + describeOutcome(outcome) + ".\n")
        .because("component " + std::to_string(c) + " of flow '" + flow + "': " + describeOutcome(outcome));
}

}  // namespace

void Flow::numericalError(const std::string& what) const {
    throw Failure("\n  Numerical error! The " + what + " of flow '" + name() +
                  "' are not finite numbers: the intensities are too large.\n");
}

void Flow::solve(const SparseSolveOptions& options) {
    if (stage_ != Stage::made) {
        throw Failure("No topology ... \n");
    }
    // Values that overflowed when arcs were scaled or merged would turn every weight of
    // their component into NaN: refuse them instead of printing such weights.
    for (double f : arcs().values) {
        if (!std::isfinite(f)) numericalError("arc values");
    }
    for (double inflow : flowDiff_) {
        if (!std::isfinite(inflow)) numericalError("arc values");
    }
    for (int c = 1; c <= componentCount(); ++c) {
        const std::vector<int>& vertices = componentVertices(c);
        if (vertices.size() == 1) {
            messages_.push_back(" Component_" + std::to_string(c) + " is isolated: {" + sjoin(vertices, ',') + "}\n");
        } else if (isComplete(c)) {
            solveComplete(c);
        } else {
            solveLaplace(c, options);
        }
    }
    // The Laplace and closed-form solvers have set potential_ already; with distinct
    // vertex names the copy by name below would write the same values again.
    std::map<std::string, int> index;
    if (!distinctNames_) index = vertexIndex();
    for (const auto& [c, potentials] : compPotential_) {
        (void)c;
        for (const auto& [name, x] : potentials) {
            if (!distinctNames_) potential_[index[name]] = x;
            if (!std::isfinite(x)) numericalError("potentials");
        }
    }
    // After the test for finite potentials, whose message says why they are not.
    for (const auto& [c, outcome] : solveOutcome_) checkSolved(outcome, c, name());
    makeWeight();
}

std::vector<std::pair<int, int>> Flow::componentArcs(int c, std::vector<double>& weights) const {
    std::vector<std::pair<int, int>> arcs;
    weights.clear();
    int i = 0;
    for (int v : componentVertices(c)) {
        for (std::size_t k = outStart_[v]; k < outStart_[v + 1]; ++k) {
            arcs.emplace_back(i, localPosition_[outHeads_[k]]);
            if (!outWeights_.empty()) weights.push_back(outWeights_[k]);
        }
        ++i;
    }
    return arcs;
}

void Flow::solveLaplace(int c, const SparseSolveOptions& options) {
    const std::vector<int>& vertices = componentVertices(c);
    const Eigen::VectorXd b = componentInflows(vertices, localPosition_, flowDiff_);
    LaplaceSolution solution;
    if (vertices.size() > denseLaplaceLimit) {
        std::vector<double> weights;
        const std::vector<std::pair<int, int>> arcs = componentArcs(c, weights);
        solution = solveSparseLaplace(static_cast<int>(vertices.size()), arcs, weights, b, options);
    } else {
        solution = solveDenseLaplace(laplaceMatrix(vertices, localPosition_, outStart_, outHeads_, outWeights_), b);
        // Centred once more, as the dense solution always has been.
        Eigen::VectorXd& x = solution.x;
        if (x.size() > 0) x.array() -= x.sum() / static_cast<double>(x.size());
    }
    solveOutcome_[c] = solution.outcome;
    const Eigen::VectorXd& X = solution.x;
    for (int v : vertices) potential_[v] = X(localPosition_[v]);
    namePotentials(c);
    incIdx_[c] = inconsistencyIndex(c);
}

// Whether the dense factor of component c's whole matrix (n^3 / 3 operations) costs less than
// `columns` sparse solves would, taken as a hundred products with its arcs each: a small,
// densely judged component with many right-hand sides.
bool Flow::denseFactorCheaper(int c, std::size_t columns) const {
    const std::vector<int>& vertices = componentVertices(c);
    double arcs = 0;
    for (int v : vertices) arcs += static_cast<double>(outStart_[v + 1] - outStart_[v]);
    const auto n = static_cast<double>(vertices.size());
    return n * n * n / 3 < 100 * static_cast<double>(columns) * arcs;
}

std::vector<double> Flow::componentPotentialsOf(int c, const std::vector<double>& inflows, std::size_t columns,
                                                SolveOutcome& outcome) const {
    if (stage_ != Stage::made) throw Failure("No topology ... \n");
    const std::vector<int>& vertices = componentVertices(c);
    outcome = {LaplaceMethod::Complete, 0, 0, true};
    if (vertices.size() == 1 || columns == 0) return std::vector<double>(inflows.size(), 0.0);
    const auto n = static_cast<Eigen::Index>(vertices.size());
    const Eigen::MatrixXd B = Eigen::Map<const Eigen::MatrixXd>(inflows.data(), n, static_cast<Eigen::Index>(columns));
    LaplaceColumns solved;
    if (isComplete(c)) {
        solved.X = B / static_cast<double>(n);
        solved.outcome = completeOutcome(B.col(0));
        for (Eigen::Index j = 1; j < B.cols(); ++j) solved.outcome = worseOf(solved.outcome, completeOutcome(B.col(j)));
    } else if (vertices.size() > denseLaplaceLimit && !denseFactorCheaper(c, columns)) {
        std::vector<double> weights;
        const std::vector<std::pair<int, int>> arcs = componentArcs(c, weights);
        solved = solveSparseLaplaceColumns(static_cast<int>(n), arcs, weights, B);
    } else {
        solved = solveDenseLaplace(laplaceMatrix(vertices, localPosition_, outStart_, outHeads_, outWeights_), B);
        solved.X.rowwise() -= solved.X.colwise().mean();  // centred once more, as solveLaplace does
    }
    outcome = solved.outcome;
    return std::vector<double>(solved.X.data(), solved.X.data() + solved.X.size());
}

// By name in the order of the names (a repeated name keeps its last vertex's value).
void Flow::namePotentials(int c) {
    const std::vector<int>& vertices = componentVertices(c);
    NamedValues& potentials = compPotential_[c];
    const bool ranked = std::all_of(vertices.begin(), vertices.end(), [this](int v) {
        return static_cast<std::size_t>(v) < nameRank_.size() && nameRank_[v] >= 0;
    });
    if (!ranked) {  // a vertex past the loaded names
        for (int v : vertices) potentials[vertexName(v)] = potential_[v];
        return;
    }
    std::vector<int> ranks;
    ranks.reserve(vertices.size());
    if (8 * vertices.size() >= nameOrder_.size()) {
        // A large share of all vertices: marked, then read off in name order.
        std::vector<char> inComponent(nameOrder_.size(), 0);
        for (int v : vertices) inComponent[nameRank_[v]] = 1;
        for (std::size_t rank = 0; rank < inComponent.size(); ++rank) {
            if (inComponent[rank]) ranks.push_back(static_cast<int>(rank));
        }
    } else {
        for (int v : vertices) ranks.push_back(nameRank_[v]);
        std::sort(ranks.begin(), ranks.end());
    }
    potentials.reserve(ranks.size());
    const std::vector<std::string>& names = vertexNames();
    for (int rank : ranks) {
        const int v = nameOrder_[rank];
        potentials[names[v]] = potential_[v];  // in name order: each goes at the end
    }
}

// A complete component's Laplace matrix is n I - J, so with inflows summing to 0 the
// mean-zero solution is the inflow divided by n.
void Flow::solveComplete(int c) {
    const std::vector<int>& vertices = componentVertices(c);
    const double n = static_cast<double>(vertices.size());
    for (int v : vertices) {
        compPotential_[c][vertexName(v)] = flowDiff_[v] / n;
        potential_[v] = flowDiff_[v] / n;
    }
    incIdx_[c] = inconsistencyIndex(c);
    solveOutcome_[c] = completeOutcome(componentInflows(vertices, localPosition_, flowDiff_));
}
