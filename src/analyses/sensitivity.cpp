/*
 * Finds which weights to sweep, expresses the last level's potentials as a function of each
 * weight's share, and collects the resulting figures by parent. Top-down and restricted
 * hierarchies go through hierarchySweeps: sweptParents picks the parents within the size bounds,
 * buildModel prepares the bases they share, and parentSweeps varies one child at a time. Criteria
 * and group members have no such chain of levels, so their last-level arcs are gathered as sources
 * and swept together by flatSweeps. Both ways end in addParent, which merges a parent's critical
 * changes into those of the whole result. Sizes are checked before the bases are built, and what
 * is skipped for its size is counted in the result.
 */
#include "analyses/sensitivity.h"

#include <algorithm>
#include <memory>

#include "analyses/group.h"
#include "analyses/restriction.h"
#include "analyses/sensitivityModel.h"
#include "text/Failure.h"
#include "text/Position.h"

namespace {

// Sorted by node index and without repeats, so a child linked twice to its parent counts as one
// child and gets one sweep.
std::vector<int> childrenOf(const Hierarchy& h, int parent) {
    std::vector<int> children;
    auto range = h.childLinks().equal_range(parent);
    for (auto it = range.first; it != range.second; ++it) children.push_back(it->second);
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
    return children;
}

// Two or more children, on a level above the last.
bool sweepable(const Hierarchy& h, int parent) {
    const std::vector<int> children = childrenOf(h, parent);
    // The size is tested first, so front() is not called on an empty list. The level of the first
    // child stands for that of all the children.
    return children.size() >= 2 && h.nodeLevel(children.front()) != h.lastLevel();
}

// The node a target names: a position, or else a node's unique name; -1 for none.
int targetNode(const Hierarchy& h, const std::string& target) {
    // A target that reads as a position is not looked up as a name, even when no node lies there.
    if (parsePosition(target)) return h.positionIndex(target);
    int found = -1;
    for (std::size_t node = 0; node < static_cast<std::size_t>(h.nodeCount()); ++node) {
        if (h.nodeName(static_cast<int>(node)) != target) continue;
        // A second node of the same name makes the target ambiguous, which is answered like no
        // match.
        if (found >= 0) return -1;
        found = static_cast<int>(node);
    }
    return found;
}

// The node a target names when it can be swept, else -1.
int sweptTarget(const Hierarchy& h, const std::string& target) {
    const int node = targetNode(h, target);
    return node >= 0 && sweepable(h, node) ? node : -1;
}

// Returned rather than thrown, so that checkSensitivityTarget can mark it as coming from the
// option while resolveTarget throws it as it is.
Failure noSweptTarget(const std::string& target) {
    return Failure("\n  Input error! --sensitivity '" + target +
                       "': no parent of that position or unique name with two or more children above the "
                       "last level.\n",
                   Channel::err, target);
}

int resolveTarget(const Hierarchy& h, const std::string& target) {
    const int node = sweptTarget(h, target);
    if (node < 0) throw noSweptTarget(target);
    return node;
}

// The numbers the bases of h's levels below the first hold: each level's vertices times its
// parents with judgements.
std::size_t basisNumbers(const Hierarchy& h) {
    std::size_t numbers = 0;
    for (int level : h.levels()) {
        if (level == h.firstLevel()) continue;
        std::size_t sources = 0;
        // A parent without judgements adds no column to the level's basis. With 3 parents, 2 of
        // them judged, over 5 vertices, the level holds 2 * 5 = 10 numbers.
        for (int parent : h.levelParents(level)) sources += h.preferences().count(parent);
        numbers += sources * h.levelNodePositions(level).size();
    }
    return numbers;
}

// Whether sweeps that hold and evaluate `numbers` numbers are within kSweptNumbers; when
// not, the parent is counted in `result` as not swept.
bool withinBound(std::size_t numbers, SensitivityResult& result) {
    // The bound itself is still allowed. The limit is written to the result only once something
    // exceeds it.
    if (numbers <= kSweptNumbers) return true;
    ++result.largerParents;
    result.sweptNumbers = kSweptNumbers;
    return false;
}

// The parent asked for, or every sweepable parent whose children lie at most kSweptLevels
// above the last level (the deeper ones counted as such); either one only when the levels'
// bases and the last level's vertices once per child come within kSweptNumbers.
std::vector<int> sweptParents(const Hierarchy& h, const std::string& target, SensitivityResult& result) {
    const std::size_t numbers = basisNumbers(h);
    const std::size_t last = h.levelNodePositions(h.lastLevel()).size();
    // The bases are shared by all parents, so their size enters each parent's test in full and
    // just the second term differs: with 1000 numbers in the bases, 4 children and 50 last-level
    // vertices, the parent needs 1000 + 4 * 50 = 1200.
    const auto bounded = [&](int node) { return withinBound(numbers + childrenOf(h, node).size() * last, result); };
    if (!target.empty()) {
        const int node = resolveTarget(h, target);
        // A named parent skips the depth test below but not the size test; when it is too large
        // the list is empty and the caller stops there.
        return bounded(node) ? std::vector<int>{node} : std::vector<int>{};
    }
    std::vector<int> parents;
    for (int node = 0; node < h.nodeCount(); ++node) {
        if (!h.childLinks().count(node) || !sweepable(h, node)) continue;
        // Depth is tested before size, so a parent that fails both is counted once, among the
        // deeper ones.
        if (h.lastLevel() - h.nodeLevel(childrenOf(h, node).front()) > kSweptLevels) {
            ++result.deeperParents;
        } else if (bounded(node)) {
            parents.push_back(node);
        }
    }
    return parents;
}

ParentSensitivity parentSweeps(const Hierarchy& h, const HierarchyModel& model, int parent, std::size_t limit) {
    ParentSensitivity result{h.position(parent), h.nodeName(parent), {}, {}};
    const std::vector<int> children = childrenOf(h, parent);
    const ParentSweep sweep = prepareSweep(model, children);
    double total = 0;
    for (double w : sweep.current) total += w;
    // Shares are current weights divided by this total. Without a positive total there is no share
    // to start from, and the parent is returned with no children.
    if (!(total > 0)) return result;
    const LevelModel& last = model.levels.back();
    // True when the children lie directly above the last level: with 4 levels, children at index 2
    // give 2 + 2 = 4. No level lies between them and the last, so the last level's potentials are
    // linear in the swept share.
    const bool exact = static_cast<std::size_t>(sweep.childLevel) + 2 == model.levels.size();
    for (std::size_t k = 0; k < children.size(); ++k) {
        ChildSensitivity child;
        child.position = h.position(children[k]);
        child.name = h.nodeName(children[k]);
        const SweepFrame frame{&last.basis.components, &last.names, sweep.current[k] / total, limit};
        if (exact) {
            // Two samples fix the line: column 0 holds the potentials at share 0, and the
            // difference of the columns is their slope.
            const Eigen::MatrixXd x = potentialsAt(sweep, k, {0.0, 1.0});
            exactFigures(x.col(0), x.col(1) - x.col(0), frame, child);
        } else {
            // With levels in between, the potentials need not be linear in the share, so
            // sweptFigures gets a function it can evaluate at the shares it chooses.
            sweptFigures([&](const std::vector<double>& s) { return potentialsAt(sweep, k, s); }, frame, child);
        }
        // Must come before the child is moved into the result, which would leave its figures and
        // name empty.
        updateCritical(child, result.position, result.critical);
        result.children.push_back(std::move(child));
    }
    return result;
}

void addParent(ParentSensitivity parent, SensitivityResult& result) {
    // The critical changes are merged first, because the move below takes them away with the
    // parent.
    mergeCritical(parent.critical, result.critical);
    result.parents.push_back(std::move(parent));
}

// Keeps the worse of `solve` and a basis's outcome in `solve`.
void noteSolve(const std::optional<SolveOutcome>& outcome, std::optional<SolveOutcome>& solve) {
    if (outcome) solve = solve ? worseOf(*solve, *outcome) : *outcome;
}

void hierarchySweeps(const Hierarchy& h, const std::string& aggregation, const std::string& target, std::size_t limit,
                     SensitivityResult& result) {
    const std::vector<int> parents = sweptParents(h, target, result);
    if (result.deeperParents > 0) result.sweptLevels = kSweptLevels;
    // Leaves before the model is built when no parent qualifies; the counts of skipped parents are
    // already in the result.
    if (parents.empty()) return;
    const HierarchyModel model = buildModel(h, aggregation);
    for (const LevelModel& level : model.levels) noteSolve(level.basis.outcome, result.solve);
    // The figures identify the last level's vertices by position, and this table gives the names
    // that go with them.
    for (const std::string& position : model.levels.back().names) result.alternatives[position] = h.positionName(position);
    for (int parent : parents) addParent(parentSweeps(h, model, parent, limit), result);
}

// Sources of one level taken as a parent's children: each source at weight `weights[k]`,
// labelled `labels[k]` and named `childNames[k]` (named before the critical changes are
// taken, which copy the name). The basis's solve is noted in `solve`.
ParentSensitivity flatSweeps(const std::vector<std::string>& names, const std::vector<Arcs>& sources,
                             const std::vector<double>& weights, const std::vector<std::string>& labels,
                             const std::vector<std::string>& childNames, const std::string& aggregation,
                             std::size_t limit, std::optional<SolveOutcome>& solve) {
    ParentSensitivity result;
    // One basis serves all the children: its column k holds the potentials of source k at weight
    // 1, and a weighted mix of sources is a matrix product.
    const LevelBasis basis = levelBasis(static_cast<int>(names.size()), sources, aggregation);
    noteSolve(basis.outcome, solve);
    double total = 0;
    for (double w : weights) total += w;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        // The swept weights are linear in the share, so the ends 0 and 1 describe the whole sweep.
        // A vertex at potential 2 for share 0 and -1 for share 1 has slope -3 and stands at 0.5
        // for share 0.5.
        const std::vector<double> low = sweptWeights(weights, k, 0);
        const std::vector<double> high = sweptWeights(weights, k, 1);
        const Eigen::VectorXd a = basis.potentials * Eigen::Map<const Eigen::VectorXd>(low.data(), static_cast<Eigen::Index>(low.size()));
        const Eigen::VectorXd b = basis.potentials * Eigen::Map<const Eigen::VectorXd>(high.data(), static_cast<Eigen::Index>(high.size()));
        ChildSensitivity child;
        child.position = labels[k];
        child.name = childNames[k];
        exactFigures(a, b - a, SweepFrame{&basis.components, &names, weights[k] / total, limit}, child);
        // The position is empty because these children hang from no parent node of a hierarchy.
        updateCritical(child, "", result.critical);
        result.children.push_back(std::move(child));
    }
    return result;
}

void criteriaSweeps(const Hierarchy& h, const SolveSettings& settings, std::size_t limit, SensitivityResult& result) {
    std::vector<Arcs> sources;
    std::vector<double> weights;
    std::vector<std::string> labels;
    // Only the criteria's last-level arcs are swept: their restrictions are solved without
    // the run's diagnosis and intervals.
    SolveSettings arcsOnly;
    arcsOnly.aggregation = settings.aggregation;
    const std::vector<std::string> names = h.levelNodePositions(h.lastLevel());
    std::size_t criteria = 0;
    for (const auto& entry : h.firstLevelWeightsByPosition()) criteria += entry.second > 0;
    // Tested before any restriction is solved: one basis column per criterion plus one evaluation
    // per criterion, each as long as the last level, hence the factor 2.
    if (!withinBound(2 * criteria * names.size(), result)) return;
    for (const auto& [criterion, weight] : h.firstLevelWeightsByPosition()) {
        // A criterion without positive weight is no source and adds no arcs to the basis. The
        // count above uses the same test, so the two agree.
        if (!(weight > 0)) continue;
        std::shared_ptr<Hierarchy> restricted = Hierarchy::restrictedTo(h, criterion);
        std::vector<LevelResult> levels;
        restricted->solveLevels(arcsOnly, levels);
        // flatSweeps reads the arc ends as indices into `names`, taken from the full hierarchy, so
        // a restriction has to number the last level in the same order.
        sources.push_back(restricted->lastLevelFlow()->arcs());
        weights.push_back(weight);
        labels.push_back(criterion);
    }
    for (const std::string& position : names) result.alternatives[position] = h.positionName(position);
    std::vector<std::string> childNames;
    for (const std::string& label : labels) childNames.push_back(h.positionName(label));
    ParentSensitivity parent = flatSweeps(names, sources, weights, labels, childNames, settings.aggregationOf(h.aggregation()),
                                        limit, result.solve);
    parent.name = "criteria";
    addParent(std::move(parent), result);
}

// The sweeps take every parent's judgements at its weight on its own level: where a level's
// parents lie on several levels (global weights, D44) they would sweep another model.
void checkLayered(const Hierarchy& h) {
    for (int level : h.levels()) {
        if (!h.parentsSpanLevels(level)) continue;
        throw Failure("\n  Input error! --sensitivity does not sweep a hierarchy that skips levels: the parents of level '" +
                          h.levelName(level) + "' lie on several levels.\n",
                      Channel::err);
    }
}

}  // namespace

void checkSensitivityTarget(const Hierarchy& h, const std::string& target) {
    // An empty target asks for every parent and passes even when none can be swept.
    if (!target.empty() && sweptTarget(h, target) < 0) throw noSweptTarget(target).ofOption();
}

void analyseSensitivity(const Hierarchy& h, const SolveSettings& settings, Model model, const std::string& root,
                        const std::string& target, std::size_t limit, SensitivityResult& result) {
    const std::string& aggregation = settings.aggregationOf(h.aggregation());
    // Set before the choice of model, so the result shows that the analysis was asked for even
    // when all its parents are skipped.
    result.requested = true;
    result.target = target;
    result.swapLimit = limit;
    if (model == Model::topDown) {
        checkLayered(h);
        hierarchySweeps(h, aggregation, target, limit, result);
    } else if (model == Model::restriction) {
        const std::shared_ptr<Hierarchy> restricted = Hierarchy::restrictedTo(h, root);
        // The check applies to the restricted hierarchy, so levels are judged by the parents that
        // remain under the root. The target is looked up there too.
        checkLayered(*restricted);
        hierarchySweeps(*restricted, aggregation, target, limit, result);
    } else if (model == Model::criteria) {
        criteriaSweeps(h, settings, limit, result);
    } else {
        throw Failure("\n  Input error! --sensitivity is not available for the dual model.\n", Channel::err);
    }
}

void analyseGroupSensitivity(const GroupInfo& info, const std::string& override, std::optional<Scale> scale,
                             const GroupResult& group,
                             std::size_t limit, SensitivityResult& result) {
    result.requested = true;
    result.swapLimit = limit;
    // "undef" counts as no override here: the basis then takes the group's own method, and the
    // members are solved with their settings left as they are.
    const std::string method = override.empty() || override == "undef" ? info.aggregation() : override;
    std::vector<Arcs> sources;
    std::vector<double> weights;
    std::vector<std::string> labels;
    std::vector<std::string> names;
    // The last entry holds the weights of the last aggregation; the group result must have at
    // least one.
    const std::map<std::string, double>& current = group.memberWeights.back();
    SolveSettings memberSettings;
    if (!override.empty() && override != "undef") memberSettings.aggregation = override;
    for (const auto& path : info.files(".txt")) {
        Hierarchy m(path.string());
        m.load(scale);
        auto weight = current.find(m.name());
        // A file whose hierarchy is not listed among the members is passed over, as is a member
        // without positive weight below.
        if (std::find(info.members().begin(), info.members().end(), m.name()) == info.members().end()) continue;
        if (weight == current.end() || !(weight->second > 0)) continue;
        // Self-judgements have to go before the weights are normalised and the levels solved, or
        // they would enter the arcs taken below.
        if (info.gtype() == "dual") dropSelfJudgements(m);
        m.normalizeInitialWeights();
        std::vector<LevelResult> levels;
        m.solveLevels(memberSettings, levels);
        // The first member kept names the vertices for all, so the others must list the last level
        // in the same order.
        if (names.empty()) names = m.levelNodeNames(m.lastLevel());
        sources.push_back(m.lastLevelFlow()->arcs());
        weights.push_back(weight->second);
        labels.push_back(m.name());
    }
    // The bound can be tested only now, since the number of sources and of vertices comes from the
    // loaded members.
    if (!withinBound(2 * sources.size() * names.size(), result)) return;
    // Members have no positions, so their names serve both as labels and as child names.
    ParentSensitivity parent = flatSweeps(names, sources, weights, labels, labels, method, limit, result.solve);
    parent.name = "members";
    addParent(std::move(parent), result);
}
