// Potential solvers: per connected component, the least-squares potentials with mean 0
// (Laplace system, closed form for complete components, or the cycle solver).
#include <algorithm>
#include <cmath>
#include <iostream>

#include "flow/Flow.h"
#include "flow/sparseLaplace.h"
#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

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
    throw Failure("\n  Numerical error! The " + what + " of flow '" + getName() +
                  "' are not finite numbers: the intensities are too large.\n");
}

void Flow::solve(PotentialMethod method, const SparseSolveOptions& options) {
    const bool laplace = method == PotentialMethod::laplace;
    if (!status_["topology"]) {
        throw Failure("No topology ... \n");
    }
    // Values that overflowed when arcs were scaled or merged would turn every weight of
    // their component into NaN: refuse them instead of printing such weights.
    for (double f : df_) {
        if (!std::isfinite(f)) numericalError("arc values");
    }
    for (double inflow : flowDiff_) {
        if (!std::isfinite(inflow)) numericalError("arc values");
    }
    for (int c = 1; c <= nComp_; ++c) {
        if (components_[c].size() == 1) {
            messages_.push_back(" Component_" + std::to_string(c) + " is isolated: {" + sjoin(components_[c], ',') +
                                "}\n");
        } else if (isComplete(c)) {
            solveComplete(c);
        } else if (laplace) {
            solveLaplace(c, options);
        } else {
            solveCycle(c);
        }
    }
    // The Laplace and closed-form solvers have set potential_ already; with distinct
    // vertex names the copy by name below would write the same values again.
    const bool byIndex = laplace && distinctNames_;
    std::map<std::string, int> index;
    if (!byIndex) index = vertexIndex();
    for (const auto& [c, potentials] : compPotential_) {
        (void)c;
        for (const auto& [name, x] : potentials) {
            if (!byIndex) potential_[index[name]] = x;
            if (!std::isfinite(x)) numericalError("potentials");
        }
    }
    // After the test for finite potentials, whose message says why they are not.
    for (const auto& [c, outcome] : solveOutcome_) checkSolved(outcome, c, getName());
    makeWeight();
}

void Flow::makeFlowDiffEigen(int c) {
    Eigen::VectorXd b = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(components_[c].size()));
    for (int v : components_[c]) b(localPosition_[v]) = flowDiff_[v];
    flowDiffVec_ = std::move(b);
}

std::vector<std::pair<int, int>> Flow::componentArcs(int c) {
    std::vector<std::pair<int, int>> arcs;
    int i = 0;
    for (int v : components_[c]) {
        for (std::size_t k = outStart_[v]; k < outStart_[v + 1]; ++k) {
            arcs.emplace_back(i, localPosition_[outHeads_[k]]);
        }
        ++i;
    }
    return arcs;
}

void Flow::makeLaplaceMatrix(int c) {
    Eigen::Index n = static_cast<Eigen::Index>(components_[c].size());
    laplace_ = Eigen::MatrixXd::Zero(n, n);
    for (int v : components_[c]) {
        int i = localPosition_[v];
        for (std::size_t k = outStart_[v]; k < outStart_[v + 1]; ++k) {
            int j = localPosition_[outHeads_[k]];
            laplace_(i, j) -= 1;
            laplace_(j, i) -= 1;
            laplace_(i, i) += 1;
            laplace_(j, j) += 1;
        }
    }
}

Eigen::VectorXd Flow::solveLaplaceSystem(const Eigen::MatrixXd& L, const Eigen::VectorXd& b) {
    return solveDenseLaplace(L, b).x;
}

Eigen::VectorXd Flow::solveLaplaceEq() {
    Eigen::VectorXd X = solveLaplaceSystem(laplace_, flowDiffVec_);
    normalizePotentialEigen(X);
    return X;
}

void Flow::normalizePotentialEigen(Eigen::VectorXd& X) {
    if (X.size() == 0) return;
    X.array() -= X.sum() / static_cast<double>(X.size());
}

void Flow::solveLaplace(int c, const SparseSolveOptions& options) {
    makeFlowDiffEigen(c);
    LaplaceSolution solution;
    if (components_[c].size() > denseLaplaceLimit) {
        solution = solveSparseLaplace(static_cast<int>(components_[c].size()), componentArcs(c), flowDiffVec_, options);
    } else {
        makeLaplaceMatrix(c);
        solution = solveDenseLaplace(laplace_, flowDiffVec_);
        normalizePotentialEigen(solution.x);
    }
    solveOutcome_[c] = solution.outcome;
    const Eigen::VectorXd& X = solution.x;
    for (int v : components_[c]) potential_[v] = X(localPosition_[v]);
    // By name in the order of the names (a repeated name keeps its last vertex's value).
    NamedValues& potentials = compPotential_[c];
    const bool ranked = std::all_of(components_[c].begin(), components_[c].end(), [this](int v) {
        return static_cast<std::size_t>(v) < nameRank_.size() && nameRank_[v] >= 0;
    });
    if (!ranked) {  // a vertex past the loaded names
        for (int v : components_[c]) potentials[vertexName(v)] = X(localPosition_[v]);
        incIdx_[c] = setInconsistencyIndex(c, X);
        return;
    }
    std::vector<int> ranks;
    ranks.reserve(components_[c].size());
    if (8 * components_[c].size() >= nameOrder_.size()) {
        // A large share of all vertices: marked, then read off in name order.
        std::vector<char> inComponent(nameOrder_.size(), 0);
        for (int v : components_[c]) inComponent[nameRank_[v]] = 1;
        for (std::size_t rank = 0; rank < inComponent.size(); ++rank) {
            if (inComponent[rank]) ranks.push_back(static_cast<int>(rank));
        }
    } else {
        for (int v : components_[c]) ranks.push_back(nameRank_[v]);
        std::sort(ranks.begin(), ranks.end());
    }
    potentials.reserve(ranks.size());
    for (int rank : ranks) {
        const int v = nameOrder_[rank];
        potentials[vnames_[v]] = X(localPosition_[v]);  // in name order: each goes at the end
    }
    incIdx_[c] = setInconsistencyIndex(c, X);
}

// A complete component's Laplace matrix is n I - J, so with inflows summing to 0 the
// mean-zero solution is the inflow divided by n.
void Flow::solveComplete(int c) {
    double n = static_cast<double>(components_[c].size());
    for (int v : components_[c]) {
        compPotential_[c][vertexName(v)] = flowDiff_[v] / n;
        potential_[v] = flowDiff_[v] / n;
    }
    makeFlowDiffEigen(c);
    incIdx_[c] = setInconsistencyIndex(c, flowDiffVec_);
    solveOutcome_[c] = completeOutcome(flowDiffVec_);
}

// Corrects the arc values so that every basic cycle gains 0 (the smallest correction, a
// combination of the cycles), then spreads potentials over the spanning tree from its
// smallest vertex, which gets 0. Changes df_; the potentials are not centred.
void Flow::solveCycle(int c) {
    std::vector<int> chords = chords_[c];
    std::sort(chords.begin(), chords.end());
    Eigen::Index k = static_cast<Eigen::Index>(chords.size());
    if (k > 0) {
        // For every arc, the cycles through it and their directions.
        std::map<int, std::vector<std::pair<Eigen::Index, bool>>> cyclesAt;
        Eigen::VectorXd g(k);
        for (Eigen::Index i = 0; i < k; ++i) {
            for (const auto& [arc, forward] : cyclePath(chords[i])) cyclesAt[arc].emplace_back(i, forward);
            g(i) = flowGainAlongCycle(chords[i], 0, false);
        }
        Eigen::MatrixXd M = Eigen::MatrixXd::Zero(k, k);
        for (const auto& [arc, cycles] : cyclesAt) {
            (void)arc;
            for (const auto& [i, fi] : cycles) {
                for (const auto& [j, fj] : cycles) M(i, j) += fi == fj ? 1 : -1;
            }
        }
        Eigen::VectorXd y = M.ldlt().solve(-g);
        for (Eigen::Index i = 0; i < k; ++i) {
            for (const auto& [arc, forward] : cyclePath(chords[i])) df_[arc] += forward ? y(i) : -y(i);
        }
    }
    const std::shared_ptr<Tree>& tree = spanningTrees_[c];
    int s = *tree->vertices_.begin();
    std::map<int, double> X{{s, 0.0}};
    std::map<int, bool> visited;
    for (int v : tree->vertices_) visited[v] = false;
    tree->makeX(s, df_, X, visited);
    for (const auto& [v, x] : X) compPotential_[c][vertexName(v)] = x;
}

double Flow::flowGainAlongCycle(int chord, double x, bool b) {
    bool useValues = x == 0 || b;
    double gain = 0;
    for (const auto& [arc, forward] : cyclePath(chord)) {
        double value = useValues ? df_[arc] : 0.0;
        gain += (forward ? value : -value) + x;
    }
    return gain;
}
