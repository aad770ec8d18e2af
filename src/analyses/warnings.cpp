/*
 * Builds the text of warnings about a hierarchy and about the results of a run, without printing
 * anything. nonChildArcWarnings needs only the hierarchy and compares the ends of each parent's
 * arcs with that parent's children. leftOutWarnings and solveWarnings read a finished run: the
 * first picks the results that belong to the run's model, the second goes through the stored flows
 * of all models. The warnFlow, warnSolve and warnSolves helpers append to the caller's vector, so
 * warnings come out in the order in which the results are visited.
 */
#include "analyses/warnings.h"

#include <algorithm>
#include <set>

#include "hierarchy/Hierarchy.h"

namespace {

std::string described(const Hierarchy& h, const std::string& position) {
    return position + " (" + h.positionName(position) + ")";
}

// The nodes below `root`, the root included.
std::set<int> subtree(const Hierarchy& h, int root) {
    // The set doubles as the record of visited nodes: a node is queued only when its insertion is
    // new. A node with several parents is therefore expanded once, and the walk ends even if the
    // links form a loop.
    std::set<int> nodes{root};
    std::vector<int> todo{root};
    while (!todo.empty()) {
        const int node = todo.back();
        todo.pop_back();
        auto range = h.childLinks().equal_range(node);
        for (auto it = range.first; it != range.second; ++it) {
            if (nodes.insert(it->second).second) todo.push_back(it->second);
        }
    }
    return nodes;
}

std::string leftOutLine(const std::string& what) {
    return "Warning: " + what + " is reached by no arc: it is left out of the weights.\n";
}

// `kept` limits the warnings to a set of nodes; null means no limit. A left-out position that the
// hierarchy does not know (a negative index) is passed over, as it has no level to name.
void warnFlow(const FlowResult& flow, const Hierarchy& h, const std::set<int>* kept, std::vector<std::string>& out) {
    for (const std::string& position : flow.leftOut) {
        const int node = h.positionIndex(position);
        if (node < 0 || (kept && kept->count(node) == 0)) continue;
        out.push_back(leftOutLine("node " + described(h, position) + " of level " + h.levelName(h.nodeLevel(node))));
    }
}

// The warning for a solve of component c of `flow` (`what`: what was solved), if its
// outcome's verdict is one.
void warnSolve(const std::optional<SolveOutcome>& outcome, const std::string& what, const FlowResult& flow,
               const ComponentResult& c, std::vector<std::string>& out) {
    // A solve that was not made and one with another verdict both stay silent here.
    if (!outcome || verdictOf(*outcome) != SolveVerdict::warning) return;
    out.push_back("Warning: the " + what + " of component " + std::to_string(c.number) + " of flow '" + flow.name +
                  "' are inexact: " + describeOutcome(*outcome) + "; they are used.\n");
}

void warnSolves(const FlowResult& flow, std::vector<std::string>& out) {
    for (const ComponentResult& c : flow.components) {
        warnSolve(c.solve, "potentials", flow, c, out);
        // The checks below read the diagnosis, which a component may not have; its potentials have
        // been checked by then.
        if (!c.diagnostics) continue;
        warnSolve(c.diagnostics->solve, "diagnosis's leave-one-out potentials", flow, c, out);
        // The judgements beyond the listed ones: with 20 listed and 35 left out, the warning says
        // 20 worst judgements, not 55. Zero means that the list was not cut short.
        const std::size_t left = c.diagnostics->worstLeftOut;
        if (left == 0) continue;
        const std::size_t listed = c.diagnostics->worst.size();
        out.push_back("Warning: the diagnosis of component " + std::to_string(c.number) + " of flow '" + flow.name +
                      "' lists its " + std::to_string(listed) + " worst judgements, not " +
                      std::to_string(listed + left) + ": the exact values of each take a solve over its " +
                      std::to_string(c.diagnostics->arcs.size()) + " arcs, and the solves of a component are bounded.\n");
    }
}

void warnSolves(const std::vector<LevelResult>& levels, std::vector<std::string>& out) {
    for (const LevelResult& level : levels) {
        if (level.flow) warnSolves(*level.flow, out);
    }
}

}  // namespace

// Which vertices of a parent's arc list are its children: vertex v of the list is the node
// at place v + 1 of the children's level. A table over the level for a parent of many
// children; a sorted list (searched) for one of a few, so that many small parents on a large
// level cost no table each.
class ChildVertices {
public:
    ChildVertices(const Hierarchy& h, int parent, std::size_t levelSize) {
        auto range = h.childLinks().equal_range(parent);
        for (auto it = range.first; it != range.second; ++it) {
            const int child = it->second;
            // Converts a node's index in the hierarchy to its place in its own level, counted from
            // 0: with a level starting at 5, child 7 becomes vertex 2.
            sorted_.push_back(child - h.levelStart(static_cast<std::size_t>(h.nodeLevel(child))));
        }
        // On a level of 1000 nodes, 15 children (15 * 64 = 960) keep the sorted list and 16 (1024)
        // get the table. A level size of 0 must take the list, because contains() tells the two
        // forms apart by whether the table is empty.
        if (levelSize == 0 || sorted_.size() * 64 < levelSize) {
            std::sort(sorted_.begin(), sorted_.end());
            return;
        }
        table_.assign(levelSize, false);
        for (int v : sorted_) {
            // Places outside the level are dropped, since writing them would run past the table's
            // end.
            if (v >= 0 && static_cast<std::size_t>(v) < levelSize) table_[static_cast<std::size_t>(v)] = true;
        }
    }
    bool contains(int v) const {
        // The table is indexed without a check, so the caller must pass a vertex from 0 up to, but
        // not including, the level size; nonChildArcWarnings tests this first. The binary search
        // relies on the sort done in the constructor.
        if (!table_.empty()) return table_[static_cast<std::size_t>(v)];
        return std::binary_search(sorted_.begin(), sorted_.end(), v);
    }

private:
    std::vector<int> sorted_;
    std::vector<bool> table_;
};

std::vector<std::string> nonChildArcWarnings(const Hierarchy& h) {
    std::vector<std::string> warnings;
    for (const auto& [parent, arcs] : h.preferences()) {
        // Starts afresh for each parent: a node on several arcs of one parent is reported once,
        // with the first such arc, but may be reported again for another parent.
        std::set<int> reported;
        const Span<std::string> names = h.arcNames(parent);
        const ChildVertices children(h, parent, names.size());
        // Heads and tails are parallel lists; the shorter length bounds the index for both.
        const std::size_t n = std::min(arcs.arcs().heads.size(), arcs.arcs().tails.size());
        for (std::size_t i = 0; i < n; ++i) {
            for (int end : {arcs.arcs().heads[i], arcs.arcs().tails[i]}) {
                if (end < 0 || static_cast<std::size_t>(end) >= names.size()) continue;
                if (children.contains(end)) continue;
                const int node = h.positionIndex(names[end]);
                // A failed insertion means that this node has already been reported for the
                // parent.
                if (node < 0 || !reported.insert(node).second) continue;
                const std::string arc = "(" + names[arcs.arcs().heads[i]] + "," + names[arcs.arcs().tails[i]] + ")";
                warnings.push_back("Warning: parent " + described(h, h.position(parent)) + " has the arc " + arc +
                                   " on " + described(h, names[end]) +
                                   ", which is not its child: the arc is used.\n");
            }
        }
    }
    return warnings;
}

std::vector<std::string> leftOutWarnings(const RunResult& run, const Hierarchy* h) {
    std::vector<std::string> warnings;
    // Handled before the null check on `h`, because a group's alternatives are named directly and
    // need no hierarchy.
    if (run.model == Model::group) {
        if (run.group.joined) {
            for (const auto& name : run.group.joined->leftOut) warnings.push_back(leftOutLine("alternative '" + name + "'"));
        }
        return warnings;
    }
    if (!h) return warnings;
    // The joined flow is not limited to a subtree, hence the null. A criteria run then returns at
    // the next test, without looking at the top-down levels.
    if (run.model == Model::criteria && run.criteria.joined) warnFlow(*run.criteria.joined, *h, nullptr, warnings);
    if (run.model != Model::topDown && run.model != Model::restriction) return warnings;
    std::set<int> kept;
    // An empty root and one the hierarchy does not know both end as -1, and then no subtree is
    // built and the levels are reported unfiltered. Otherwise only nodes at or below the root
    // count.
    const int root = run.topDown.root.empty() ? -1 : h->positionIndex(run.topDown.root);
    if (root >= 0) kept = subtree(*h, root);
    for (const LevelResult& level : run.topDown.levels) {
        if (level.flow) warnFlow(*level.flow, *h, root >= 0 ? &kept : nullptr, warnings);
    }
    return warnings;
}

std::vector<std::string> solveWarnings(const RunResult& run) {
    std::vector<std::string> warnings;
    // The model of the run is not consulted: a result that holds no levels, flows or members
    // simply adds nothing. The order of these calls is the order of the warnings.
    warnSolves(run.topDown.levels, warnings);
    for (const auto& [criterion, levels] : run.criteria.criterionLevels) warnSolves(levels, warnings);
    if (run.criteria.joined) warnSolves(*run.criteria.joined, warnings);
    warnSolves(run.dual.levels, warnings);
    for (const auto& [member, flow] : run.group.members) warnSolves(flow, warnings);
    if (run.group.joined) warnSolves(*run.group.joined, warnings);
    const std::optional<SolveOutcome>& sensitivity = run.sensitivity.solve;
    // The sensitivity analysis keeps one outcome for the whole run, so it is checked here and its
    // text names no component or flow.
    if (sensitivity && verdictOf(*sensitivity) == SolveVerdict::warning) {
        warnings.push_back("Warning: the potentials of the sensitivity analysis are inexact: " +
                           describeOutcome(*sensitivity) + "; they are used.\n");
    }
    return warnings;
}
