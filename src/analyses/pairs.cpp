#include "analyses/pairs.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "analyses/ratings.h"
#include "analyses/sensitivity.h"
#include "analyses/tableWarnings.h"
#include "text/Failure.h"
#include "text/Position.h"
#include "text/Threads.h"

namespace {

constexpr const char* kGoal = "Goal";

// Table indexes count from 0 and places from 1, so position(2, 0) is the first node of the second
// level.
std::string position(int level, std::size_t place) { return formatPosition({level, static_cast<int>(place) + 1}); }

// A single criterion would have nothing to be weighed against, so it gets no level and its rows go
// to the goal.
bool withCriteria(const PairsTable& table) { return table.hasCriterion && table.criteria.size() >= 2; }

// Levels and node names; the goal's children, and each criterion's children (the items of
// its rows, in item order).
void addStructure(HierarchyParts& parts, const PairsTable& table) {
    const bool criteria = withCriteria(table);
    const int itemLevel = criteria ? 3 : 2;
    parts.structure = NameGroups{{kGoal, {kGoal}}, {"Items", table.items}};
    if (criteria) parts.structure.emplace("Criteria", table.criteria);
    parts.levels = criteria ? std::vector<std::string>{kGoal, "Criteria", "Items"} : std::vector<std::string>{kGoal, "Items"};

    const std::size_t below = criteria ? table.criteria.size() : table.items.size();
    std::vector<std::string>& top = parts.children["1.1"];
    top.reserve(below);
    for (std::size_t k = 0; k < below; ++k) top.push_back(position(2, k));
    if (!criteria) return;
    std::vector<std::vector<std::int32_t>> items(table.criteria.size());
    for (const PairsTable::Row& row : table.rows) {
        items[static_cast<std::size_t>(row.criterion)].push_back(row.first);
        items[static_cast<std::size_t>(row.criterion)].push_back(row.second);
    }
    for (std::size_t c = 0; c < items.size(); ++c) {
        std::sort(items[c].begin(), items[c].end());
        items[c].erase(std::unique(items[c].begin(), items[c].end()), items[c].end());
        if (items[c].empty()) continue;
        std::vector<std::string>& linked = parts.children[position(2, c)];
        for (const std::int32_t item : items[c]) linked.push_back(position(itemLevel, static_cast<std::size_t>(item)));
    }
}

// The goal's chain through the criteria: base^potential reproduces the criterion weights.
PreferenceArcs criteriaChain(const PairsTable& table, const HierarchyOptions& options) {
    PreferenceArcs arcs{"1.1", {}, {}, {}, {}};
    const auto& weights = options.criterionWeights;
    for (std::size_t c = 0; c + 1 < table.criteria.size(); ++c) {
        double value = 0;
        if (!weights.empty()) {
            value = (std::log(weights.at(table.criteria[c])) - std::log(weights.at(table.criteria[c + 1]))) /
                    std::log(options.base);
        }
        arcs.heads.push_back(static_cast<int>(c));
        arcs.tails.push_back(static_cast<int>(c) + 1);
        arcs.values.push_back(value);
    }
    return arcs;
}

// Every row of positive weight an arc of its criterion (or of the goal), in file order within
// a parent, its value the intensity less the home advantage where a side played at home; the
// rows' weights with them (rows of weight 0 count as no game); with `lines`, each with the
// line of its row.
void addArcs(HierarchyParts& parts, const PairsTable& table, const HierarchyOptions& options, double home,
             bool lines) {
    const bool criteria = withCriteria(table);
    const std::size_t parents = criteria ? table.criteria.size() : 1;
    // Criterion c is at 2.(c + 1); without criteria the goal judges the items.
    std::vector<PreferenceArcs> lists;
    lists.reserve(parents + 1);
    for (std::size_t p = 0; p < parents; ++p) lists.push_back({criteria ? position(2, p) : "1.1", {}, {}, {}, {}, {}});
    const bool weighted = !table.weights.empty();
    if (!criteria) {
        lists[0].heads.reserve(table.rows.size());
        lists[0].tails.reserve(table.rows.size());
        lists[0].values.reserve(table.rows.size());
        if (weighted) lists[0].weights.reserve(table.rows.size());
        if (lines) lists[0].lines.reserve(table.rows.size());
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const PairsTable::Row& row = table.rows[r];
        if (weighted && !(table.weights[r] > 0)) continue;
        PreferenceArcs& arcs = lists[criteria ? static_cast<std::size_t>(row.criterion) : 0];
        arcs.heads.push_back(row.first);
        arcs.tails.push_back(row.second);
        const double value = table.home.empty() ? row.intensity : row.intensity - home * table.home[r];
        arcs.values.push_back(value == 0 ? 0.0 : value);  // a -0 written is the 0 a hierarchy file holds
        if (weighted) arcs.weights.push_back(table.weights[r]);
        if (lines) arcs.lines.push_back(row.line);
    }
    if (criteria) lists.push_back(criteriaChain(table, options));
    parts.preferences = std::move(lists);
}

// Diagnostics in the table's words: vertices by their names, judgements by their criterion
// (the goal, which the user never wrote, by none).
void nameDiagnostics(const Hierarchy& h, TopDownResult& result) {
    for (LevelResult& level : result.levels) {
        if (!level.flow) continue;
        for (ComponentResult& component : level.flow->components) {
            if (!component.diagnostics) continue;
            ComponentDiagnostics& d = *component.diagnostics;
            // Names replace positions only where there are labels. A moved-from vector has no
            // specified content, so it is cleared afterwards.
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
                    // A swap names its alternatives by position; one that is not in the map keeps
                    // its text. The map is cleared only at the end, after every swap has been
                    // looked up.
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

// The table's hierarchy (see pairs.h), named `file` in messages, its arcs' values less the
// home advantage `home`, with the rows' lines for the diagnosis when `lines`. Fails as
// checkHierarchyOptions does.
Hierarchy pairsHierarchy(std::string file, const PairsTable& table, const HierarchyOptions& options, double home,
                         bool lines) {
    checkHierarchyOptions(table, options);
    HierarchyParts parts;
    parts.name = options.name;
    parts.base = options.base;
    parts.scale = options.scale;
    addStructure(parts, table);
    parts.initialWeights = {{"1.1", 1.0}};
    parts.htype = "top-down";
    parts.aggregation = options.aggregation;
    addArcs(parts, table, options, home, lines);
    return Hierarchy::built(std::move(file), std::move(parts));
}

[[noreturn]] void refuse(const std::string& reason) {
    throw Failure("korvan: error: " + reason + "\n", Channel::err).because(reason).ofOption();
}

// What the ratings cannot be combined with (see pairs.h).
void checkRatingsOptions(const PairsTable& table, const HierarchyOptions& options, const PairsAnalyses& analyses) {
    const bool home = !table.home.empty();
    if (!home && !analyses.predict) return;
    const std::string what = home ? "the column 'home'" : "--predict";
    if (withCriteria(table)) refuse(what + " needs a table without criteria (one rating per item)");
    if (options.aggregation != "undef") {
        refuse(what + " needs every row as one game: drop -a " + options.aggregation);
    }
}

}  // namespace

void checkPairsRun(const PairsTable& table, const HierarchyOptions& options, const PairsAnalyses& analyses) {
    checkHierarchyOptions(table, options);
    checkRatingsOptions(table, options, analyses);
    if (!table.home.empty()) fitHomeAdvantage(table);
}

void solvePairs(PairsTable table, const HierarchyOptions& options, RunResult& result, const PairsAnalyses& analyses) {
    checkRatingsOptions(table, options, analyses);
    result.table.itemLevel = withCriteria(table) ? 3 : 2;
    result.table.records = itemRecords(table);
    result.table.halfLife = analyses.halfLife;
    std::optional<HomeFit> home;
    if (!table.home.empty()) home = fitHomeAdvantage(table);
    PredictionBasis basis;
    if (analyses.predict) basis = predictionBasis(table);
    // The warnings read the table as the hierarchy is built from it, on a thread of their own
    // in a large table; they are the run's once the table makes a hierarchy.
    constexpr std::size_t kParallelRows = 100000;
    std::optional<Hierarchy> built;
    std::vector<TableWarning> warnings;
    const double advantage = home ? home->value : 0;
    sideBySide(
        table.rows.size() >= kParallelRows,
        [&] { built.emplace(pairsHierarchy(result.file, table, options, advantage, analyses.diagnose.enabled)); },
        [&] { warnings = tableWarnings(table); });
    for (const TableWarning& warning : warnings) result.warnings.push_back(warningText(result.file, warning));
    Hierarchy h = std::move(*built);
    built.reset();
    table = PairsTable();
    SolveSettings settings;
    settings.diagnose = analyses.diagnose;
    settings.uncertainty = analyses.uncertainty;
    settings.uncertainty.sharedParameters = home ? 1 : 0;
    settings.lastLevelTables = false;
    settings.explain = analyses.explain;
    if (analyses.sensitivity) checkSensitivityTarget(h, analyses.sensitivityParent);
    result.model = Model::topDown;
    result.name = h.name();
    result.htype = h.htype();
    result.loadMessages = h.loadMessages();
    result.levelNames.assign(static_cast<std::size_t>(h.levelCount()) + 1, {});
    for (int level : h.levels()) result.levelNames[static_cast<std::size_t>(level)] = h.levelNodeNames(level);
    result.labelByName = true;
    result.started = true;
    solveTopDown(h, settings, result.topDown);
    if (home) result.table.home = homeAdvantage(*home, *h.lastLevelFlow());
    if (analyses.predict) {
        const std::vector<std::string>& items = result.levelNames[static_cast<std::size_t>(result.table.itemLevel)];
        predictMatchUps(*h.lastLevelFlow(), items, analyses.matchUps, home, basis, analyses.predictFile, result.table);
    }
    if (settings.diagnose.enabled) nameDiagnostics(h, result.topDown);
    if (analyses.sensitivity) {
        analyseSensitivity(h, settings, Model::topDown, "", analyses.sensitivityParent, kReportedSwaps, result.sensitivity);
        nameSensitivity(result.sensitivity);
    }
    result.aggregation = h.aggregation();
    result.base = h.base();
    result.finished = true;
}
