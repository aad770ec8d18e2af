// --uncertainty through the hierarchy: the top-down solve repeated with every level's
// judgements perturbed by the noise its own residuals show.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

#include "hierarchy/Hierarchy.h"

namespace {

// A well-mixed seed for draw d of a run seeded `seed` (splitmix64 of their combination): each
// draw's numbers depend on the seed and its number only, never on the draws before it.
std::uint64_t drawSeed(std::uint64_t seed, std::uint64_t d) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (d + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A component's noise: its sigma and the degrees of freedom it was estimated on.
struct Noise {
    double sigma = 0;
    long dof = 0;
};

// Component number -> noise of every solved level, for the components with an estimate;
// the levels without any noise go to `quiet`.
std::map<int, std::map<int, Noise>> levelNoise(const TopDownResult& solved, std::vector<int>& quiet) {
    std::map<int, std::map<int, Noise>> noise;
    for (const LevelResult& level : solved.levels) {
        if (!level.flow) continue;
        bool noisy = false;
        for (const ComponentResult& c : level.flow->components) {
            if (!c.uncertainty || !c.uncertainty->estimable() || !(c.uncertainty->sigma > 0)) continue;
            noise[level.level][c.number] = {c.uncertainty->sigma, c.uncertainty->dof};
            noisy = true;
        }
        if (!noisy) quiet.push_back(level.level);
    }
    return noise;
}

// The sigmas of one draw: each estimate scaled by sqrt(dof / chi^2_dof), a draw of the noise's
// own uncertainty, so that a single potential's draws follow the t law of its interval.
std::map<int, double> drawnSigmas(const std::map<int, Noise>& noise, std::mt19937_64& random) {
    std::map<int, double> sigmas;
    for (const auto& [c, n] : noise) {
        std::chi_squared_distribution<double> chi(static_cast<double>(n.dof));
        const double x = chi(random);
        sigmas.emplace_hint(sigmas.end(), c, x > 0 ? n.sigma * std::sqrt(static_cast<double>(n.dof) / x) : n.sigma);
    }
    return sigmas;
}

// The quantile q of sorted values (linear between order statistics).
double quantile(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (at - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

}  // namespace

std::optional<PropagatedUncertainty> Hierarchy::propagateUncertainty(const TopDownResult& solved,
                                                                     const UncertaintyOptions& options) {
    if (solved.levels.empty() || !solved.levels.back().flow) return std::nullopt;
    for (const LevelResult& level : solved.levels) {
        if (!level.flow) return std::nullopt;
    }
    PropagatedUncertainty out;
    out.draws = options.draws;
    out.seed = options.seed;
    out.level = options.level;
    const std::map<int, std::map<int, Noise>> noise = levelNoise(solved, out.quietLevels);
    const FlowResult& last = *solved.levels.back().flow;
    // The last level's alternatives, component by component in name order.
    for (const ComponentResult& c : last.components) {
        for (const auto& entry : c.weights) out.weights.push_back({entry.first, c.number, 0, 0, 0});
    }
    const std::size_t n = out.weights.size();
    std::vector<double> samples(n * static_cast<std::size_t>(options.draws));  // draw-major
    const std::map<int, double> saved = nodeWeights_;
    const std::map<int, Noise> none;
    for (int d = 0; d < options.draws; ++d) {
        std::mt19937_64 random(drawSeed(options.seed, static_cast<std::uint64_t>(d)));
        for (const LevelResult& level : solved.levels) {
            auto found = noise.find(level.level);
            const std::map<int, double> bySigma = drawnSigmas(found == noise.end() ? none : found->second, random);
            std::shared_ptr<Flow> flow =
                makeLevelFlow(level.level, [&](Flow& f) { perturbArcs(f, bySigma, random); });
            if (&level != &solved.levels.back()) {
                setLevelWeights(flow->weight_);
                continue;
            }
            double* row = &samples[static_cast<std::size_t>(d) * n];
            for (std::size_t k = 0; k < n; ++k) {
                const auto w = flow->weight_.find(out.weights[k].vertex);
                row[k] = w == flow->weight_.end() ? 0.0 : w->second;
            }
        }
    }
    nodeWeights_ = saved;
    // Who ranks first in each draw, per component (the earlier name on a tie).
    std::vector<int> firsts(n, 0);
    for (int d = 0; d < options.draws; ++d) {
        const double* row = &samples[static_cast<std::size_t>(d) * n];
        for (std::size_t start = 0; start < n;) {
            std::size_t end = start;
            while (end < n && out.weights[end].component == out.weights[start].component) ++end;
            ++firsts[static_cast<std::size_t>(std::max_element(row + start, row + end) - row)];
            start = end;
        }
    }
    const double tail = (1 - options.level / 100) / 2;
    std::vector<double> column(static_cast<std::size_t>(options.draws));
    for (std::size_t k = 0; k < n; ++k) {
        for (int d = 0; d < options.draws; ++d) column[static_cast<std::size_t>(d)] = samples[static_cast<std::size_t>(d) * n + k];
        std::sort(column.begin(), column.end());
        out.weights[k].low = quantile(column, tail);
        out.weights[k].high = quantile(column, 1 - tail);
        out.weights[k].pFirst = static_cast<double>(firsts[k]) / options.draws;
    }
    return out;
}
