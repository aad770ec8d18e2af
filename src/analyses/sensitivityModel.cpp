/*
 * Recomputes a hierarchy's weights from linear bases and re-evaluates the lower levels when one
 * child's share changes. buildModel multiplies each level's basis by its parents' weights and
 * normalises the potentials into the weights that later levels read. prepareSweep sorts the basis
 * columns below the children by how a sweep touches them, and potentialsAt adds the resulting
 * changes to the stored potentials, level by level. A ParentSweep holds a pointer to its
 * HierarchyModel, so the model must outlive it and stay unchanged.
 */
#include "analyses/sensitivityModel.h"

#include <algorithm>
#include <numeric>

namespace {

// A level's vertices (those of its parents' edge lists, as the level flow has them), its
// parents with judgements, and its basis.
LevelModel levelModel(const Hierarchy& h, int level, const std::string& aggregation) {
    LevelModel m;
    m.level = level;
    std::vector<Arcs> sources;
    for (int parent : h.levelParents(level)) {
        auto arcs = h.preferences().find(parent);
        if (arcs == h.preferences().end()) continue;
        // The arcs refer to vertices by index, so the names of the first parent with judgements
        // fix the vertex order for all the level's sources.
        if (m.names.empty()) m.names = h.arcNames(parent).toVector();
        // Both lists grow together, so basis column j belongs to m.sources[j]; a parent without
        // judgements gets neither.
        m.sources.push_back(parent);
        sources.push_back(Arcs{arcs->second.arcs().tails, arcs->second.arcs().heads, h.normalizedJudgements(parent),
                               arcs->second.arcs().weights});
    }
    if (m.names.empty()) m.names = h.levelNodePositions(level);
    for (const std::string& name : m.names) m.nodes.push_back(h.positionIndex(name));
    m.basis = levelBasis(static_cast<int>(m.names.size()), sources, aggregation);
    return m;
}

}  // namespace

HierarchyModel buildModel(const Hierarchy& h, const std::string& aggregation) {
    HierarchyModel model;
    model.base = h.base();
    model.weight.assign(h.nodeCount(), 0.0);
    model.levelOf.assign(h.nodeCount(), -1);
    model.vertexOf.assign(h.nodeCount(), -1);
    for (const auto& [node, w] : h.firstLevelWeights()) model.weight[node] = w;
    // The levels must come top first: a parent whose level has not been reached yet would still
    // count with weight 0.
    for (int level : h.levels()) {
        if (level == h.firstLevel()) continue;
        LevelModel m = levelModel(h, level, aggregation);
        Eigen::VectorXd w(static_cast<Eigen::Index>(m.sources.size()));
        for (std::size_t j = 0; j < m.sources.size(); ++j) w(static_cast<Eigen::Index>(j)) = model.weight[m.sources[j]];
        m.x = m.basis.potentials * w;
        const Eigen::VectorXd weights = componentWeights(m.basis, m.x, model.base);
        for (std::size_t v = 0; v < m.nodes.size(); ++v) {
            const int node = m.nodes[v];
            // A vertex without a node still takes part in the normalisation above, but has no slot
            // to store its weight in.
            if (node < 0) continue;
            model.weight[node] = weights(static_cast<Eigen::Index>(v));
            // m is appended after this loop, so the present size is the index it will get.
            model.levelOf[node] = static_cast<int>(model.levels.size());
            model.vertexOf[node] = static_cast<int>(v);
        }
        model.levels.push_back(std::move(m));
    }
    return model;
}

ParentSweep prepareSweep(const HierarchyModel& model, const std::vector<int>& children) {
    ParentSweep sweep;
    sweep.model = &model;
    sweep.children = children;
    for (int c : children) sweep.current.push_back(model.weight[c]);
    // The list of children must not be empty, and all of them are taken to lie on the level of the
    // first.
    sweep.childLevel = model.levelOf[children.front()];
    const std::size_t count = model.levels.size();
    sweep.childColumns.assign(count, std::vector<int>(children.size(), -1));
    sweep.childPotentials.assign(count, Eigen::VectorXd());
    sweep.innerColumns.assign(count, {});
    // If childLevel is -1 (children on the first level), the cast and the + 1 wrap round to 0, so
    // the loop starts at the model's top level.
    for (std::size_t L = static_cast<std::size_t>(sweep.childLevel) + 1; L < count; ++L) {
        const LevelModel& m = model.levels[L];
        sweep.childPotentials[L] = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(m.names.size()));
        for (std::size_t j = 0; j < m.sources.size(); ++j) {
            const int q = m.sources[j];
            auto child = std::find(children.begin(), children.end(), q);
            if (child != children.end()) {
                sweep.childColumns[L][child - children.begin()] = static_cast<int>(j);
                sweep.childPotentials[L] += model.weight[q] * m.basis.potentials.col(static_cast<Eigen::Index>(j));
            } else if (model.levelOf[q] > sweep.childLevel) {
                // Other parents, on the children's level or above it, keep their weights in a
                // sweep; their part is already in m.x and needs no column list.
                sweep.innerColumns[L].push_back(static_cast<int>(j));
            }
        }
    }
    return sweep;
}

namespace {

// The siblings' part of the potentials is the children's part less child k's, and their
// weight the total less child k's; below kSiblingsApart of the total both are summed on
// their own instead (siblingsWeight).

Eigen::VectorXd siblingsPotentials(const ParentSweep& sweep, std::size_t L, std::size_t k) {
    const LevelModel& m = sweep.model->levels[L];
    Eigen::VectorXd siblings = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(m.names.size()));
    for (std::size_t q = 0; q < sweep.current.size(); ++q) {
        const int column = sweep.childColumns[L][q];
        if (q != k && column >= 0) siblings += sweep.current[q] * m.basis.potentials.col(column);
    }
    return siblings;
}

// The change of a level's potentials from the children's sweep: child k's column times its
// change, and the siblings' columns (their current share less child k's) times theirs.
void addChildChange(const ParentSweep& sweep, std::size_t L, std::size_t k, const std::vector<double>& shares,
                    Eigen::MatrixXd& x) {
    const LevelModel& m = sweep.model->levels[L];
    const int column = sweep.childColumns[L][k];
    const Eigen::Index n = static_cast<Eigen::Index>(m.names.size());
    // A child that is no parent on this level adds nothing itself, but its siblings may, so the
    // work goes on with a zero column.
    const Eigen::VectorXd own = column >= 0 ? Eigen::VectorXd(m.basis.potentials.col(column)) : Eigen::VectorXd::Zero(n);
    const double total = std::accumulate(sweep.current.begin(), sweep.current.end(), 0.0);
    const double w0 = sweep.current[k];
    // With current weights 0.9995 and 0.0005, the rest of 0.0005 is below 0.001 of the total, so
    // the siblings of the first child are summed directly.
    const bool apart = total - w0 < kSiblingsApart * total;
    const double rest = apart ? siblingsWeight(sweep.current, k) : total - w0;
    const Eigen::VectorXd siblings =
        apart ? siblingsPotentials(sweep, L, k) : Eigen::VectorXd(sweep.childPotentials[L] - w0 * own);
    for (std::size_t s = 0; s < shares.size(); ++s) {
        // The siblings shrink or grow together so that the total stays. For weights 0.2, 0.3, 0.5
        // with the first child at share 0.6, its own change is 0.4 and scale is 0.4 / 0.8 - 1 =
        // -0.5, which halves the siblings to 0.15 and 0.25. At the current share both changes are
        // 0, up to rounding. The -1 avoids dividing by a rest of 0.
        const double scale = rest > 0 ? total * (1 - shares[s]) / rest - 1 : -1;
        x.col(static_cast<Eigen::Index>(s)) += (total * shares[s] - w0) * own + scale * siblings;
    }
}

// The change from the parents on the levels between the children's and this one.
void addInnerChange(const ParentSweep& sweep, std::size_t L, const std::vector<Eigen::MatrixXd>& weights,
                    Eigen::MatrixXd& x) {
    const HierarchyModel& model = *sweep.model;
    const std::vector<int>& columns = sweep.innerColumns[L];
    // Without parents in between, the level's potentials change only through the children's
    // columns and so stay affine in the share.
    if (columns.empty()) return;
    const LevelModel& m = model.levels[L];
    Eigen::MatrixXd Y(m.basis.potentials.rows(), static_cast<Eigen::Index>(columns.size()));
    Eigen::MatrixXd D(static_cast<Eigen::Index>(columns.size()), x.cols());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int q = m.sources[columns[i]];
        const auto row = static_cast<Eigen::Index>(i);
        Y.col(row) = m.basis.potentials.col(columns[i]);
        // Reads the swept weights of a higher level, which potentialsAt must have filled before it
        // gets to this one. Row i of D is that parent's weight change at each share, matching
        // column i of Y.
        D.row(row) = weights[model.levelOf[q]].row(model.vertexOf[q]).array() - model.weight[q];
    }
    x.noalias() += Y * D;
}

}  // namespace

Eigen::MatrixXd potentialsAt(const ParentSweep& sweep, std::size_t k, const std::vector<double>& shares) {
    const HierarchyModel& model = *sweep.model;
    const std::size_t count = model.levels.size();
    const auto samples = static_cast<Eigen::Index>(shares.size());
    std::vector<Eigen::MatrixXd> weights(count);
    for (std::size_t L = static_cast<std::size_t>(sweep.childLevel) + 1; L < count; ++L) {
        const LevelModel& m = model.levels[L];
        // Each column starts from the current potentials, and both steps below add only
        // differences to it.
        Eigen::MatrixXd x = m.x.replicate(1, samples);
        addChildChange(sweep, L, k, shares, x);
        addInnerChange(sweep, L, weights, x);
        // The last level is returned as potentials, before normalisation; only the levels above it
        // need weights, as input to addInnerChange.
        if (L + 1 == count) return x;
        weights[L].resize(x.rows(), samples);
        for (Eigen::Index s = 0; s < samples; ++s) weights[L].col(s) = componentWeights(m.basis, x.col(s), model.base);
    }
    // Reached when the loop has no level to run on, as with children on the last level; the caller
    // then gets a 0 x 0 matrix.
    return Eigen::MatrixXd();
}
