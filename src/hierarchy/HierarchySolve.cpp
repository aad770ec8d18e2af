// Loading a hierarchy from its description file, and the top-down solution.
#include "hierarchy/Hierarchy.h"
#include "input/Statements.h"
#include "input/HierarchyFile.h"
#include "text/FailureLog.h"
#include "text/Failure.h"
#include "text/numbers.h"

void Hierarchy::load(std::optional<Scale> scale) { load(InputFile(file_), scale); }

void Hierarchy::load(const InputFile& input, std::optional<Scale> scale) {
    HierarchyFile text(input);
    if (scale) text.setScale(*scale);
    text.load();
    load(text, nullptr);
}

namespace {

// Runs one step of the load that reads `section` of the file; a failure it ends with is
// thrown again located at the section's line (or its item's, from there on), and the ones
// it logged are located at the section. The steps fail in lookups (a position, a level) that
// serve callers with no file too, so the failure is located here, where the section a step
// reads is known, not where it is thrown.
template <typename Step>
void readingSection(const HierarchyFile& text, FailureLog* log, const char* section, const Step& step) {
    const std::size_t logged = log == nullptr ? 0 : log->size();
    try {
        step();
    } catch (Failure& failure) {
        StatementPlace{text.fileName(), text.sectionLine(section), section, true, &text.input()}.fail(std::move(failure));
    }
    if (log != nullptr) log->locateFrom(logged, text.fileName(), text.sectionLine(section), section);
}

}  // namespace

Hierarchy Hierarchy::built(std::string file, HierarchyParts parts) {
    Hierarchy h(std::move(file));
    h.name_ = std::move(parts.name);
    h.base_ = parts.base;
    h.scale_ = parts.scale;
    h.setStructure(parts.levels, std::move(parts.structure));
    h.setChildren(parts.children);
    h.loadInitialWeights(parts.initialWeights);
    h.setHtype(parts.htype);
    if (!parts.aggregation.empty()) h.aggregation_ = std::move(parts.aggregation);
    h.setLevelParents();
    h.setPreferenceArcs(std::move(parts.preferences));
    return h;
}

void Hierarchy::load(HierarchyFile& text, FailureLog* log) {
    name_ = text.name();
    if (!text.base().empty()) base_ = leadingDouble(text.base());
    scale_ = text.scale();
    readingSection(text, log, "structure", [&] { setStructure(text.levels(), text.takeStructure()); });
    readingSection(text, log, "children", [&] { setChildren(text.children(), log); });
    readingSection(text, log, "weight", [&] { loadInitialWeights(text.initialWeights(), log); });
    readingSection(text, log, "flownorm", [&] { setInitialFnorm(text.flowNorms(), log); });
    readingSection(text, log, "htype", [&] { setHtype(text.htype()); });
    if (!text.aggregation().empty()) aggregation_ = text.aggregation();
    readingSection(text, log, "children", [&] { setLevelParents(); });
    readingSection(text, log, "preferences", [&] {
        setPreferences(text.preferences(), text.children(), log);
        checkLooseEnds();
    });
}

// Joins the preferences of every parent of `level`, each scaled by judgementScale (after its
// flow norm), into one flow on all positions of the level, made and solved.
// The vertices are those of the parents' edge lists: every position of the level in the
// hierarchy the preferences were read from. For a loaded hierarchy that is its own level;
// a restricted hierarchy thereby keeps the full level's numbering that its copied edge
// lists use, and the nodes outside it stay isolated.
std::shared_ptr<Flow> Hierarchy::makeLevelFlow(int level, const std::string& aggregation,
                                               const std::function<void(Flow&)>& beforeSolve) {
    const std::string name = "lev_" + std::to_string(level) + ":";
    auto flow = std::make_shared<Flow>(name);
    flow->setAggregation(aggregation);
    loadLevelArcs(level, *flow);
    flow->makeFlow();
    if (!(base_ > 1)) throw Failure("Base should be > 1.\n");
    flow->setBase(base_);
    if (beforeSolve) beforeSolve(*flow);
    flow->solve();
    return flow;
}

// The joined arcs are gathered here, so that they are freed before the flow is made.
void Hierarchy::loadLevelArcs(int level, Flow& flow) {
    std::vector<std::string> names;
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> values;
    std::vector<double> weights;  // the observation weights, held once some parent's arcs have them
    auto parents = levelParents_.find(level);
    if (parents != levelParents_.end()) {
        // The lists move into the flow: reserved at the level's size, they hold no spare room.
        std::size_t count = 0;
        for (int parent : parents->second) {
            auto arcs = preferences_.find(parent);
            if (arcs != preferences_.end()) count += arcs->second.arcCount();
        }
        heads.reserve(count);
        tails.reserve(count);
        values.reserve(count);
        for (int parent : parents->second) {
            auto arcs = preferences_.find(parent);
            if (arcs == preferences_.end()) continue;  // a parent without preferences adds no arc
            const Edgelist& list = arcs->second;
            // Every parent's values are scaled on a copy of its values alone.
            const std::vector<double> scaled = scaledJudgements(parent, list);
            if (names.empty()) names = arcNames(parent).toVector();
            heads.insert(heads.end(), list.arcs().heads.begin(), list.arcs().heads.end());
            tails.insert(tails.end(), list.arcs().tails.begin(), list.arcs().tails.end());
            if (list.arcs().weighted() || !weights.empty()) {
                weights.resize(values.size(), 1.0);
                const Arcs& own = list.arcs();
                if (own.weighted()) weights.insert(weights.end(), own.weights.begin(), own.weights.end());
                else weights.resize(values.size() + scaled.size(), 1.0);
            }
            values.insert(values.end(), scaled.begin(), scaled.end());
        }
    }
    if (names.empty()) names = levelNodePositions(level);
    flow.loadEdges(std::move(names), Arcs{std::move(tails), std::move(heads), std::move(values), std::move(weights)});
}

void Hierarchy::solveLevels(const SolveSettings& settings, std::vector<LevelResult>& levels) {
    const std::string& aggregation = settings.aggregationOf(aggregation_);
    for (int level : levels_) {
        if (level == firstLevel_) continue;
        levels.push_back(LevelResult{level, levelName(level), std::nullopt});
        std::shared_ptr<Flow> flow = makeLevelFlow(level, aggregation);
        const bool last = level == lastLevel_;
        if (!last || settings.lastLevelTables) setLevelWeights(flow->weights());
        if (last) {
            if (settings.lastLevelTables) fillLastLevelTables();
            lastLevelFlow_ = flow;
        }
        const std::vector<double> scales = setGlobalWeights(level, *flow);
        levels.back().flow = takeResult(*flow);
        for (ComponentResult& c : levels.back().flow->components) c.globalScale = scales[static_cast<std::size_t>(c.number - 1)];
        if (settings.diagnose.enabled) diagnoseLevel(level, *flow, settings.diagnose, *levels.back().flow);
        if (settings.uncertainty.enabled) estimateUncertainty(*flow, *levels.back().flow, settings.uncertainty);
    }
}

void solveTopDown(Hierarchy& h, const SolveSettings& settings, TopDownResult& result) {
    h.normalizeInitialWeights();
    result.initialWeights = h.firstLevelWeightsByPosition();
    result.flowNorms = h.flowNormsByPosition();
    h.solveLevels(settings, result.levels);
    if (settings.explain) result.explain = h.explain(settings.aggregationOf(h.aggregation()), result);
    // With one solved level the draws are of its own noise alone (its P(first)).
    if (settings.uncertainty.enabled && !result.levels.empty()) {
        result.propagated = h.propagateUncertainty(result, settings);
    }
}
