// --uncertainty through the hierarchy: the top-down solve repeated with every level's
// judgements perturbed by the noise its own residuals show.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

#include <Eigen/Dense>

#include "hierarchy/Draws.h"
#include "hierarchy/Hierarchy.h"
#include "text/Threads.h"

// splitmix64 of the seed and the draw's number.
std::uint64_t drawSeed(std::uint64_t seed, std::uint64_t d) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (d + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

namespace {

// A component's noise: its sigma and the degrees of freedom it was estimated on.
struct Noise {
    double sigma = 0;
    long dof = 0;
};

// Component number -> noise of every solved level, for the components with an estimate;
// the levels without any noise go to `quiet`.
std::map<int, std::map<int, Noise>> levelNoise(const std::vector<LevelResult>& solved, std::vector<int>& quiet) {
    std::map<int, std::map<int, Noise>> noise;
    for (const LevelResult& level : solved) {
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

// The quantile q of the values (linear between order statistics); reorders them.
double quantile(std::vector<double>& values, double q) {
    const double at = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, values.size() - 1);
    std::nth_element(values.begin(), values.begin() + static_cast<long>(below), values.end());
    const double low = values[below];
    // The next order statistic is the least of those after it.
    const double high = above == below ? low : *std::min_element(values.begin() + static_cast<long>(above), values.end());
    return low + (at - static_cast<double>(below)) * (high - low);
}

// A level's potentials are linear in its parents' weights, x = L+ (sum_p w_p b_p) with b_p
// the inflows of parent p's judgements at weight 1 (after its flow norm; a sum of arcs on one
// pair has the inflows of its parts), and the arc noise of a draw adds L+ B^T z, normal with
// covariance sigma^2 L+. A level is prepared once for all draws: per component the Cholesky
// factor C of A = L + 11^T/n, whose solve gives L+ b for inflows summing to 0, and C^-T u for
// n standard normal draws u, centred, has covariance L+. The same law of the figures as the
// arcs perturbed and the level solved again, at the cost of a few products of the size of a
// component.
struct DrawnComponent {
    int number = 0;                            // the component's number in the level flow
    std::vector<int> vertices;                 // the flow's vertices, ascending
    Eigen::MatrixXd factor;                    // C, lower triangular: C C^T = L + 11^T/n
};

// Components above this many vertices are drawn by solving their level again.
constexpr std::size_t linearDrawLimit = 2000;

}  // namespace

struct DrawnLevel {
    int level = 0;
    std::vector<int> parents;                  // the parents whose judgements the level holds
    Eigen::MatrixXd inflows;                   // vertex x parent: b_p
    std::vector<std::string> names;            // vertex -> its name (position)
    std::vector<DrawnComponent> components;    // those of two or more vertices
};

namespace {

// The components of a made level flow and their factors; false where one is too large.
bool modelComponents(const Flow& flow, DrawnLevel& model) {
    std::vector<int> slot(flow.inflows().size(), -1);
    std::vector<Eigen::MatrixXd> A;
    for (int c = 1; c <= flow.componentCount(); ++c) {
        const std::vector<int>& vertices = flow.componentVertices(c);
        if (vertices.size() < 2) continue;
        if (vertices.size() > linearDrawLimit) return false;
        model.components.push_back({c, vertices, {}});
        const auto n = static_cast<Eigen::Index>(vertices.size());
        A.push_back(Eigen::MatrixXd::Constant(n, n, 1.0 / static_cast<double>(n)));
        for (int v : vertices) {
            if (static_cast<std::size_t>(v) >= slot.size()) return false;
            slot[static_cast<std::size_t>(v)] = static_cast<int>(model.components.size()) - 1;
        }
    }
    const Arcs& arcs = flow.arcs();
    const std::vector<int>& local = flow.localPositions();
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const int t = arcs.tails[e];
        const int h = arcs.heads[e];
        const int c = slot[static_cast<std::size_t>(t)];
        if (c < 0) continue;
        Eigen::MatrixXd& a = A[static_cast<std::size_t>(c)];
        const int i = local[static_cast<std::size_t>(t)];
        const int j = local[static_cast<std::size_t>(h)];
        const double w = arcs.weight(e);
        a(i, i) += w;
        a(j, j) += w;
        a(i, j) -= w;
        a(j, i) -= w;
    }
    for (std::size_t c = 0; c < A.size(); ++c) model.components[c].factor = A[c].llt().matrixL();
    model.names = flow.vertexNames();
    return true;
}

// The weights of `parents` in `weights` (0 for a parent without one).
Eigen::VectorXd weightsOf(const std::vector<int>& parents, const std::map<int, double>& weights) {
    Eigen::VectorXd out(static_cast<Eigen::Index>(parents.size()));
    for (std::size_t p = 0; p < parents.size(); ++p) {
        auto w = weights.find(parents[p]);
        out[static_cast<Eigen::Index>(p)] = w == weights.end() ? 0 : w->second;
    }
    return out;
}

// One draw of a prepared level for inflows b: its weights by name, each component's potentials
// L+ b plus its sigma (if any) times C^-T u.
NamedValues drawFromInflows(const DrawnLevel& m, const Eigen::VectorXd& b, const std::map<int, double>& sigmas,
                            double base, std::mt19937_64& random) {
    std::normal_distribution<double> normal(0, 1);
    std::vector<NamedValues::value_type> entries;
    for (const DrawnComponent& c : m.components) {
        const auto n = static_cast<Eigen::Index>(c.vertices.size());
        Eigen::VectorXd local(n);
        for (Eigen::Index i = 0; i < n; ++i) local[i] = b[c.vertices[static_cast<std::size_t>(i)]];
        const auto lower = c.factor.triangularView<Eigen::Lower>();
        const auto upper = c.factor.transpose().triangularView<Eigen::Upper>();
        Eigen::VectorXd x = upper.solve(lower.solve(local));
        auto sigma = sigmas.find(c.number);
        if (sigma != sigmas.end() && sigma->second > 0) {
            Eigen::VectorXd u(n);
            for (Eigen::Index i = 0; i < n; ++i) u[i] = normal(random);
            x += sigma->second * upper.solve(u);
        }
        x.array() -= x.mean();
        const double largest = x.maxCoeff();
        Eigen::VectorXd w = (x.array() - largest).unaryExpr([base](double v) { return std::pow(base, v); });
        w /= w.sum();
        for (Eigen::Index i = 0; i < n; ++i) {
            const auto v = static_cast<std::size_t>(c.vertices[static_cast<std::size_t>(i)]);
            entries.emplace_back(v < m.names.size() ? m.names[v] : std::to_string(v), w[i]);
        }
    }
    return NamedValues(std::move(entries));
}

// One draw of a prepared level: its weights by name, given its parents' weights.
NamedValues drawLevel(const DrawnLevel& m, const Eigen::VectorXd& parentWeights, const std::map<int, double>& sigmas,
                      double base, std::mt19937_64& random) {
    return drawFromInflows(m, m.inflows * parentWeights, sigmas, base, random);
}

// Every draw of a prepared level whose parents' weights do not vary between draws (the only
// solved level of a run): the point potentials once per component and the draws' noise by one
// triangular solve with a column per draw, instead of three solves per draw. Each draw takes
// its numbers from its own generator in drawLevel's order (the sigmas, then each noisy
// component's normal draws), so the figures are drawLevel's. samples is draw-major with a
// column per entry of `order`.
void drawOnlyLevel(const DrawnLevel& m, const Eigen::VectorXd& parentWeights, const std::map<int, Noise>& noise,
                   double base, const UncertaintyOptions& options, const std::vector<PropagatedWeight>& order,
                   std::vector<double>& samples) {
    const Eigen::VectorXd b = m.inflows * parentWeights;
    std::map<std::string, std::size_t> column;
    for (std::size_t k = 0; k < order.size(); ++k) column.emplace(order[k].vertex, k);
    std::vector<Eigen::MatrixXd> noiseOf(m.components.size());
    for (std::size_t c = 0; c < m.components.size(); ++c) {
        noiseOf[c] = Eigen::MatrixXd::Zero(static_cast<Eigen::Index>(m.components[c].vertices.size()), options.draws);
    }
    for (int d = 0; d < options.draws; ++d) {
        std::mt19937_64 random(drawSeed(options.seed, static_cast<std::uint64_t>(d)));
        const std::map<int, double> sigmas = drawnSigmas(noise, random);
        std::normal_distribution<double> normal(0, 1);
        for (std::size_t c = 0; c < m.components.size(); ++c) {
            auto sigma = sigmas.find(m.components[c].number);
            if (sigma == sigmas.end() || !(sigma->second > 0)) continue;
            for (Eigen::Index i = 0; i < noiseOf[c].rows(); ++i) noiseOf[c](i, d) = sigma->second * normal(random);
        }
    }
    const std::size_t width = order.size();
    for (std::size_t c = 0; c < m.components.size(); ++c) {
        const DrawnComponent& comp = m.components[c];
        const auto n = static_cast<Eigen::Index>(comp.vertices.size());
        Eigen::VectorXd local(n);
        for (Eigen::Index i = 0; i < n; ++i) local[i] = b[comp.vertices[static_cast<std::size_t>(i)]];
        const auto lower = comp.factor.triangularView<Eigen::Lower>();
        const auto upper = comp.factor.transpose().triangularView<Eigen::Upper>();
        const Eigen::VectorXd point = upper.solve(lower.solve(local));
        // In fixed blocks of draws, which the threads share: the same numbers on any count.
        constexpr Eigen::Index drawsPerBlock = 64;
        const Eigen::Index blocks = (options.draws + drawsPerBlock - 1) / drawsPerBlock;
        forEachIndex(blocks, n >= 256, [&](std::ptrdiff_t block) {
            const Eigen::Index first = block * drawsPerBlock;
            upper.solveInPlace(noiseOf[c].middleCols(first, std::min(drawsPerBlock, options.draws - first)));
        });
        std::vector<std::size_t> columns(static_cast<std::size_t>(n), width);
        for (Eigen::Index i = 0; i < n; ++i) {
            const auto v = static_cast<std::size_t>(comp.vertices[static_cast<std::size_t>(i)]);
            auto found = column.find(v < m.names.size() ? m.names[v] : std::to_string(v));
            if (found != column.end()) columns[static_cast<std::size_t>(i)] = found->second;
        }
        for (int d = 0; d < options.draws; ++d) {
            Eigen::VectorXd x = point + noiseOf[c].col(d);
            x.array() -= x.mean();
            const double largest = x.maxCoeff();
            Eigen::VectorXd w = (x.array() - largest).unaryExpr([base](double v) { return std::pow(base, v); });
            w /= w.sum();
            double* row = &samples[static_cast<std::size_t>(d) * width];
            for (Eigen::Index i = 0; i < n; ++i) {
                if (columns[static_cast<std::size_t>(i)] < width) row[columns[static_cast<std::size_t>(i)]] = w[i];
            }
        }
    }
}

}  // namespace

std::optional<PropagatedUncertainty> Hierarchy::propagateUncertainty(const TopDownResult& solved,
                                                                     const SolveSettings& settings) {
    const UncertaintyOptions& options = settings.uncertainty;
    const std::string& aggregation = settings.aggregationOf(aggregation_);
    if (solved.levels.empty() || !solved.levels.back().flow) return std::nullopt;
    for (const LevelResult& level : solved.levels) {
        if (!level.flow) return std::nullopt;
    }
    PropagatedUncertainty out;
    out.draws = options.draws;
    out.seed = options.seed;
    out.level = options.level;
    const std::map<int, std::map<int, Noise>> noise = levelNoise(solved.levels, out.quietLevels);
    const FlowResult& last = *solved.levels.back().flow;
    // The last level's alternatives, component by component in name order.
    for (const ComponentResult& c : last.components) {
        for (const auto& entry : c.weights) out.weights.push_back({entry.first, c.number, 0, 0, 0});
    }
    const bool single = solved.levels.size() == 1;
    // A component too large to prepare is solved again in every draw; a single level with one
    // would be nothing else, so its own figures stand alone.
    const bool tooLarge = std::any_of(solved.levels.begin(), solved.levels.end(), [](const LevelResult& level) {
        return std::any_of(level.flow->components.begin(), level.flow->components.end(),
                           [](const ComponentResult& c) { return c.size > linearDrawLimit; });
    });
    if (single && tooLarge && options.linearDraws) return std::nullopt;
    const std::size_t n = out.weights.size();
    std::vector<double> samples(n * static_cast<std::size_t>(options.draws));  // draw-major
    const std::map<int, double> saved = nodeWeights_;
    const std::vector<double> savedGlobal = globalWeights_;
    const std::map<int, Noise> none;
    std::vector<DrawnLevel> models;
    const bool linear = options.linearDraws && !tooLarge && linearModels(solved.levels, aggregation, models);
    nodeWeights_ = saved;
    if (single && !linear && options.linearDraws) return std::nullopt;
    if (single && linear) {
        const DrawnLevel& m = models.front();
        Eigen::VectorXd parentWeights(static_cast<Eigen::Index>(m.parents.size()));
        for (std::size_t p = 0; p < m.parents.size(); ++p) parentWeights[static_cast<Eigen::Index>(p)] = judgementScale(m.parents[p]);
        auto found = noise.find(solved.levels.front().level);
        drawOnlyLevel(m, parentWeights, found == noise.end() ? none : found->second, base_, options, out.weights, samples);
    }
    for (int d = 0; !(single && linear) && d < options.draws; ++d) {
        std::mt19937_64 random(drawSeed(options.seed, static_cast<std::uint64_t>(d)));
        for (std::size_t l = 0; l < solved.levels.size(); ++l) {
            const LevelResult& level = solved.levels[l];
            auto found = noise.find(level.level);
            const std::map<int, double> bySigma = drawnSigmas(found == noise.end() ? none : found->second, random);
            NamedValues weights;
            std::shared_ptr<Flow> flow;  // the level solved again, for its global weights
            if (linear) {
                const DrawnLevel& m = models[l];
                Eigen::VectorXd parentWeights(static_cast<Eigen::Index>(m.parents.size()));
                for (std::size_t p = 0; p < m.parents.size(); ++p) {
                    parentWeights[static_cast<Eigen::Index>(p)] = judgementScale(m.parents[p]);
                }
                weights = drawLevel(m, parentWeights, bySigma, base_, random);
            } else {
                auto perturb = [&](Flow& f) { perturbArcs(f, bySigma, random); };
                flow = makeLevelFlow(level.level, aggregation, perturb);
                weights = flow->weights();
            }
            if (l + 1 < solved.levels.size()) {
                setLevelWeights(weights);
                if (flow) setGlobalWeights(level.level, *flow);
                continue;
            }
            double* row = &samples[static_cast<std::size_t>(d) * n];
            for (std::size_t k = 0; k < n; ++k) {
                const auto w = weights.find(out.weights[k].vertex);
                row[k] = w == weights.end() ? 0.0 : w->second;
            }
        }
    }
    nodeWeights_ = saved;
    globalWeights_ = savedGlobal;
    summariseDraws(samples, options.draws, options.level, out.weights);
    return out;
}

bool Hierarchy::linearModels(const std::vector<LevelResult>& solved, const std::string& aggregation,
                             std::vector<DrawnLevel>& models) {
    if (aggregation == "average") return false;  // an average's inflows depend on the counts
    // A level whose parents lie on several levels is scaled by their global weights, which
    // each draw's components make anew: such a hierarchy's draws solve every level again.
    if (skipsLevels()) return false;
    for (const LevelResult& level : solved) {
        const std::shared_ptr<Flow> flow = makeLevelFlow(level.level, aggregation);
        DrawnLevel m;
        m.level = level.level;
        if (!modelComponents(*flow, m)) return false;
        const auto vertices = static_cast<Eigen::Index>(flow->inflows().size());
        auto parents = levelParents_.find(level.level);
        if (parents != levelParents_.end()) {
            for (int parent : parents->second) {
                if (preferences_.count(parent) > 0) m.parents.push_back(parent);
            }
        }
        m.inflows = Eigen::MatrixXd::Zero(vertices, static_cast<Eigen::Index>(m.parents.size()));
        for (std::size_t p = 0; p < m.parents.size(); ++p) {
            const Edgelist& list = preferences_.at(m.parents[p]);
            const std::vector<double> scaled = normalizedJudgements(m.parents[p], list);
            for (std::size_t e = 0; e < scaled.size(); ++e) {
                const int h = list.arcs().heads[e];
                const int t = list.arcs().tails[e];
                if (h >= vertices || t >= vertices) return false;
                const double inflow = scaled[e] * list.arcs().weight(e);
                m.inflows(h, static_cast<Eigen::Index>(p)) += inflow;
                m.inflows(t, static_cast<Eigen::Index>(p)) -= inflow;
            }
        }
        models.push_back(std::move(m));
        // The next level's parents carry this level's point weights while it is prepared.
        if (&level != &solved.back()) setLevelWeights(flow->weights());
    }
    return true;
}

void summariseDraws(const std::vector<double>& samples, int draws, double level, std::vector<PropagatedWeight>& weights) {
    const std::size_t n = weights.size();
    std::vector<int> firsts(n, 0);
    for (int d = 0; d < draws; ++d) {
        const double* row = &samples[static_cast<std::size_t>(d) * n];
        for (std::size_t start = 0; start < n;) {
            std::size_t end = start;
            while (end < n && weights[end].component == weights[start].component) ++end;
            ++firsts[static_cast<std::size_t>(std::max_element(row + start, row + end) - row)];
            start = end;
        }
    }
    const double tail = (1 - level / 100) / 2;
    std::vector<double> column(static_cast<std::size_t>(draws));
    for (std::size_t k = 0; k < n; ++k) {
        for (int d = 0; d < draws; ++d) column[static_cast<std::size_t>(d)] = samples[static_cast<std::size_t>(d) * n + k];
        weights[k].low = quantile(column, tail);
        weights[k].high = quantile(column, 1 - tail);
        weights[k].pFirst = static_cast<double>(firsts[k]) / draws;
    }
}

std::shared_ptr<const DrawnLevel> prepareDrawnFlow(const Flow& made) {
    auto drawn = std::make_shared<DrawnLevel>();
    if (!modelComponents(made, *drawn)) return nullptr;
    return drawn;
}

NamedValues drawnFlowWeights(const DrawnLevel& flow, const std::vector<double>& inflows, double base) {
    std::mt19937_64 unused;
    const Eigen::Map<const Eigen::VectorXd> b(inflows.data(), static_cast<Eigen::Index>(inflows.size()));
    return drawFromInflows(flow, b, {}, base, unused);
}

// A solved hierarchy's levels prepared for draws of its last level's inflows: the levels
// above the last as the linear draws take them, the last level's inflows per parent and its
// arcs after aggregation, each with its component's noise.
struct InflowDraws {
    std::vector<DrawnLevel> levels;            // every solved level, the last one without its factors
    std::vector<std::map<int, Noise>> noise;   // by level, component number -> noise
    std::vector<int> tails, heads;             // the last level flow's arcs
    std::vector<int> arcComponent;             // each arc's component number
};

std::shared_ptr<const InflowDraws> Hierarchy::prepareInflowDraws(const std::vector<LevelResult>& solved,
                                                                const SolveSettings& settings) {
    if (solved.empty() || !lastLevelFlow_) return nullptr;
    for (const LevelResult& level : solved) {
        if (!level.flow) return nullptr;
    }
    auto out = std::make_shared<InflowDraws>();
    const std::map<int, double> saved = nodeWeights_;
    const bool linear = linearModels(solved, settings.aggregationOf(aggregation_), out->levels);
    nodeWeights_ = saved;
    if (!linear) return nullptr;
    out->levels.back().components.clear();  // the last level is drawn through its arcs, not solved
    std::vector<int> quiet;
    const std::map<int, std::map<int, Noise>> noise = levelNoise(solved, quiet);
    for (const LevelResult& level : solved) {
        auto found = noise.find(level.level);
        out->noise.push_back(found == noise.end() ? std::map<int, Noise>() : found->second);
    }
    const Flow& last = *lastLevelFlow_;
    std::vector<int> component(last.inflows().size(), 0);
    for (int c = 1; c <= last.componentCount(); ++c) {
        for (int v : last.componentVertices(c)) component[static_cast<std::size_t>(v)] = c;
    }
    const Arcs& arcs = last.arcs();
    out->tails = arcs.tails;
    out->heads = arcs.heads;
    for (int t : arcs.tails) out->arcComponent.push_back(component[static_cast<std::size_t>(t)]);
    return out;
}

bool drawsNoise(const InflowDraws& prepared) {
    return std::any_of(prepared.noise.begin(), prepared.noise.end(), [](const auto& level) { return !level.empty(); });
}

std::vector<double> Hierarchy::drawLastInflows(const InflowDraws& prepared, std::mt19937_64& random) const {
    const std::size_t last = prepared.levels.size() - 1;
    // The point weights, and over them each drawn level's, where levels above the last are drawn.
    // A prepared hierarchy skips no level (linearModels), so a parent's judgements are scaled by
    // its weight here (judgementScale's reading of it).
    std::map<int, double> drawn;
    const std::map<int, double>& weights = last > 0 ? drawn : nodeWeights_;
    if (last > 0) drawn = nodeWeights_;
    for (std::size_t l = 0; l < last; ++l) {
        const std::map<int, double> sigmas = drawnSigmas(prepared.noise[l], random);
        const DrawnLevel& m = prepared.levels[l];
        for (const auto& [position, w] : drawLevel(m, weightsOf(m.parents, drawn), sigmas, base_, random)) {
            const int node = positionIndex(position);
            if (node >= 0) drawn[node] = w;
        }
    }
    const DrawnLevel& m = prepared.levels[last];
    const std::map<int, double> sigmas = drawnSigmas(prepared.noise[last], random);
    const Eigen::VectorXd point = m.inflows * weightsOf(m.parents, weights);
    std::vector<double> b(point.data(), point.data() + point.size());
    std::normal_distribution<double> normal(0, 1);
    for (std::size_t e = 0; e < prepared.tails.size(); ++e) {
        auto sigma = sigmas.find(prepared.arcComponent[e]);
        if (sigma == sigmas.end() || !(sigma->second > 0)) continue;
        const double z = sigma->second * normal(random);
        b[static_cast<std::size_t>(prepared.heads[e])] += z;
        b[static_cast<std::size_t>(prepared.tails[e])] -= z;
    }
    return b;
}
