#include "analyses/pairs.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analyses/sensitivity.h"
#include "text/Failure.h"
#include "text/Position.h"

namespace {

constexpr const char* kGoal = "Goal";

std::string position(int level, std::size_t place) { return formatPosition({level, static_cast<int>(place) + 1}); }

bool withCriteria(const PairsTable& table) { return table.hasCriterion && table.criteria.size() >= 2; }

// Levels and node names; the goal's children, and each criterion's children (the items of
// its rows, in item order).
void loadStructure(Hierarchy& h, const PairsTable& table) {
    const bool criteria = withCriteria(table);
    const int itemLevel = criteria ? 3 : 2;
    NameGroups structure{{kGoal, {kGoal}}, {"Items", table.items}};
    if (criteria) structure.emplace("Criteria", table.criteria);
    const std::vector<std::string> levels =
        criteria ? std::vector<std::string>{kGoal, "Criteria", "Items"} : std::vector<std::string>{kGoal, "Items"};
    h.setStructure(levels, std::move(structure));

    NameGroups children;
    const std::size_t below = criteria ? table.criteria.size() : table.items.size();
    std::vector<std::string>& top = children["1.1"];
    top.reserve(below);
    for (std::size_t k = 0; k < below; ++k) top.push_back(position(2, k));
    if (criteria) {
        std::vector<std::vector<std::int32_t>> items(table.criteria.size());
        for (const PairsTable::Row& row : table.rows) {
            items[static_cast<std::size_t>(row.criterion)].push_back(row.first);
            items[static_cast<std::size_t>(row.criterion)].push_back(row.second);
        }
        for (std::size_t c = 0; c < items.size(); ++c) {
            std::sort(items[c].begin(), items[c].end());
            items[c].erase(std::unique(items[c].begin(), items[c].end()), items[c].end());
            if (items[c].empty()) continue;
            std::vector<std::string>& linked = children[position(2, c)];
            for (const std::int32_t item : items[c]) linked.push_back(position(itemLevel, static_cast<std::size_t>(item)));
        }
    }
    h.setChildren(children);
}

// One parent's (empty) arc list on the positions of its children's level.
Edgelist arcList(const Hierarchy& h, int parent, const std::vector<std::string>& positions) {
    Edgelist arcs(h.idx2pos_[static_cast<std::size_t>(parent)]);
    arcs.addNodes(positions);
    return arcs;
}

// The goal's chain through the criteria: base^potential reproduces the criterion weights.
Edgelist criteriaChain(const Hierarchy& h, const PairsTable& table, const HierarchyOptions& options) {
    Edgelist arcs = arcList(h, 0, h.getLevelNodesPosition(2));
    const auto& weights = options.criterionWeights;
    for (std::size_t c = 0; c + 1 < table.criteria.size(); ++c) {
        double value = 0;
        if (!weights.empty()) {
            value = (std::log(weights.at(table.criteria[c])) - std::log(weights.at(table.criteria[c + 1]))) /
                    std::log(options.base);
        }
        arcs.idxin_.push_back(static_cast<int>(c));
        arcs.idxout_.push_back(static_cast<int>(c) + 1);
        arcs.df_.push_back(value);
    }
    return arcs;
}

// Every row an arc of its criterion (or of the goal), in file order within a parent.
void loadArcs(Hierarchy& h, const PairsTable& table, const HierarchyOptions& options) {
    const bool criteria = withCriteria(table);
    const int itemLevel = criteria ? 3 : 2;
    const std::size_t parents = criteria ? table.criteria.size() : 1;
    // Criterion c is node 1 + c; without criteria the goal (node 0) judges the items.
    const int firstParent = criteria ? 1 : 0;
    const std::vector<std::string> positions = h.getLevelNodesPosition(itemLevel);
    std::vector<Edgelist> lists;
    lists.reserve(parents);
    for (std::size_t p = 0; p < parents; ++p) lists.push_back(arcList(h, firstParent + static_cast<int>(p), positions));
    if (!criteria) {
        lists[0].idxin_.reserve(table.rows.size());
        lists[0].idxout_.reserve(table.rows.size());
        lists[0].df_.reserve(table.rows.size());
    }
    for (const PairsTable::Row& row : table.rows) {
        Edgelist& arcs = lists[criteria ? static_cast<std::size_t>(row.criterion) : 0];
        arcs.idxin_.push_back(row.first);
        arcs.idxout_.push_back(row.second);
        arcs.df_.push_back(row.intensity);
    }
    if (criteria) h.preferences_.emplace(0, criteriaChain(h, table, options));
    for (std::size_t p = 0; p < parents; ++p) h.preferences_.emplace(firstParent + static_cast<int>(p), std::move(lists[p]));
}

// Diagnostics in the table's words: vertices by their names, judgements by their criterion
// (the goal, which the user never wrote, by none).
void nameDiagnostics(const Hierarchy& h, TopDownResult& result) {
    for (LevelResult& level : result.levels) {
        if (!level.flow) continue;
        for (ComponentResult& component : level.flow->components) {
            if (!component.diagnostics) continue;
            ComponentDiagnostics& d = *component.diagnostics;
            if (!d.labels.empty()) d.vertices = std::move(d.labels);
            d.labels.clear();
            for (std::string& parent : d.parents) parent = parent == "1.1" ? std::string() : h.positionName(parent);
        }
    }
}

// The sweeps in the table's words: criteria and items by their names alone (the goal, the
// one parent a table has, is left unnamed in the critical changes).
void nameSensitivity(SensitivityResult& result) {
    auto rename = [](std::optional<CriticalChange>& change) {
        if (!change) return;
        change->parent = "";
        change->child = change->name;
    };
    auto renameAll = [&rename](CriticalChanges& changes) {
        for (auto* change : {&changes.topAbsolute, &changes.topRelative, &changes.rankAbsolute, &changes.rankRelative}) {
            rename(*change);
        }
    };
    for (ParentSensitivity& parent : result.parents) {
        parent.position = parent.name;
        for (ChildSensitivity& child : parent.children) {
            child.position = child.name;
            for (RankSwap& swap : child.swaps) {
                for (std::string* vertex : {&swap.rising, &swap.falling}) {
                    auto found = result.alternatives.find(*vertex);
                    if (found != result.alternatives.end()) *vertex = found->second;
                }
            }
        }
        renameAll(parent.critical);
    }
    renameAll(result.critical);
    result.alternatives.clear();
}

}  // namespace

void loadPairsHierarchy(Hierarchy& h, const PairsTable& table, const HierarchyOptions& options) {
    if (auto error = checkHierarchyOptions(table, options)) {
        throw Failure("korvan: error: " + *error + "\n", Channel::err).because(*error);
    }
    h.name_ = options.name;
    h.base_ = options.base;
    loadStructure(h, table);
    h.loadInitialWeights({{"1.1", 1.0}});
    h.setHtype("top-down");
    h.setAggmethod(options.aggregation);
    h.setLevelParents();
    loadArcs(h, table, options);
}

void solvePairs(PairsTable table, const HierarchyOptions& options, RunResult& result, const PairsAnalyses& analyses) {
    Hierarchy h(result.file);
    loadPairsHierarchy(h, table, options);
    table = PairsTable();
    h.lastLevelTables_ = false;
    h.diagnose_ = analyses.diagnose;
    if (analyses.sensitivity) checkSensitivityTarget(h, analyses.sensitivityParent);
    result.model = Model::topDown;
    result.name = h.name_;
    result.htype = h.htype_;
    result.loadMessages = h.loadMessages();
    result.levelNames.assign(static_cast<std::size_t>(h.levelsNumber_) + 1, {});
    for (int level : h.levelsIdx_) result.levelNames[static_cast<std::size_t>(level)] = h.levelNodeNames(level);
    result.labelByName = true;
    result.started = true;
    solveTopDown(h, result.topDown);
    if (h.diagnose_.enabled) nameDiagnostics(h, result.topDown);
    if (analyses.sensitivity) {
        analyseSensitivity(h, Model::topDown, "", analyses.sensitivityParent, kReportedSwaps, result.sensitivity);
        nameSensitivity(result.sensitivity);
    }
    result.aggregation = h.aggmethod_;
    result.base = h.base_;
    result.finished = true;
}
