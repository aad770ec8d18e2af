// Hierarchy: one decision hierarchy -- levels, nodes, positions "L.k", parent and child
// links, each parent's preference arcs, initial weights and flow norms -- and, once solved,
// the weight of every node. A hierarchy is made by one of its building operations: read
// from a description file (load), built from its parts (built: a table of comparisons),
// restricted to a root (restrictedTo); the analyses (src/analyses) read one through the
// accessors and change it only by the named operations below (weights, a member's
// judgements about itself). What a run asks of a solve (-a, --diagnose, --uncertainty) is
// not the hierarchy's: it comes with each solve as SolveSettings.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flow/Edgelist.h"
#include "flow/Flow.h"
#include "flow/FlowDiagnose.h"
#include "flow/FlowUncertainty.h"
#include "hierarchy/RunResult.h"
#include "hierarchy/SolveSettings.h"
#include "text/IndexMultimap.h"
#include "text/NameGroups.h"
#include "text/NodeNames.h"
#include "text/Scale.h"
#include "text/Span.h"

class HierarchyFile;
class InputFile;
class FailureLog;
struct DrawnLevel;   // hierarchy/HierarchyDraws.cpp
struct InflowDraws;  // hierarchy/HierarchyDraws.cpp

// One parent's preference arcs by vertex index on its children's level (vertex v is the
// node at place v + 1): arc i prefers heads[i] to tails[i] by values[i].
struct PreferenceArcs {
    std::string parent;                               // the parent's position
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> values;
    std::vector<double> weights = {};                 // observation weights; empty: all 1
    std::vector<std::uint32_t> lines = {};            // where each arc is written; empty: not known
};

// A hierarchy given by its parts instead of a file's text: the sections of a description
// file, with the preference arcs already by vertex index.
struct HierarchyParts {
    std::string name;
    double base = 0;
    Scale scale = Scale::intensity;                   // the scale the arcs' values were written on
    std::vector<std::string> levels;                  // level names, top first
    NameGroups structure;                             // level name -> node names
    NameGroups children;                              // parent position -> child positions
    std::map<std::string, double> initialWeights;     // position -> weight
    std::string htype;
    std::string aggregation;                          // "" keeps "undef"
    std::vector<PreferenceArcs> preferences;
};

class Hierarchy {
public:
    // An empty hierarchy named after its description file; load() reads it.
    explicit Hierarchy(std::string file);

    // Building.
    // Reads the description file; a fault fails with its message, located at the line of
    // the statement it comes from. With `scale` (--scale), the judgements are read on that
    // scale whatever the file's scale statement says.
    void load(std::optional<Scale> scale = std::nullopt);
    // The same from `input` (standard input, held), named as this hierarchy's file.
    void load(const InputFile& input, std::optional<Scale> scale = std::nullopt);
    // The sections of a file read already. With `log` (--check), a position or number that
    // fails goes to the log, located at its section, and the load goes on without it.
    void load(HierarchyFile& text, FailureLog* log);
    // The hierarchy of `parts`, checked as a file's sections are (fails with the same
    // messages) and its arcs' ends against the children's levels; `file` names it in
    // messages. The arcs are moved in.
    static Hierarchy built(std::string file, HierarchyParts parts);
    // The sub-hierarchy below the node at position `root` (fails for a position that names
    // no node), its first level weighted 1. Node indexes, positions and level numbers stay
    // those of `h`. With `leftOut` given, a parent's arc with an end outside the restriction
    // is left out, and a warning naming it is appended there; without, every arc is kept.
    static std::shared_ptr<Hierarchy> restrictedTo(const Hierarchy& h, const std::string& root,
                                                   std::vector<std::string>* leftOut = nullptr);

    // What loading said.
    // The messages of loading (an htype that is not valid), in order.
    const std::vector<std::string>& loadMessages() const { return loadMessages_; }
    // The warnings of loading, for standard error (the structure's loose ends, initial
    // weights below the first level), in order.
    const std::vector<std::string>& loadWarnings() const { return loadWarnings_; }
    // The message about a model type that is not valid ("" for a valid one).
    static std::string invalidHtypeMessage(const std::string& type);

    // The model as described.
    const std::string& name() const { return name_; }  // the "name" section
    double base() const { return base_; }
    // The scale the judgements were written on; they are stored as intensities either way.
    Scale scale() const { return scale_; }
    // The largest |intensity| of the judgements as loaded, 0 for none.
    double largestJudgement() const;
    const std::string& htype() const { return htype_; }  // the file's model type, as written
    const std::string& aggregation() const { return aggregation_; }  // the file's method; see SolveSettings

    // Levels and nodes. Node indexes run 0 .. nodeCount() - 1, level by level; a
    // restriction holds some of them.
    int nodeCount() const { return nodeCount_; }
    int levelCount() const { return levelCount_; }
    const std::vector<int>& levels() const { return levels_; }  // level numbers, in order
    int firstLevel() const { return firstLevel_; }
    int lastLevel() const { return lastLevel_; }
    std::string levelName(int level) const;
    std::vector<int> levelNodes(int level) const;
    std::vector<std::string> levelNodePositions(int level) const;
    std::vector<std::string> levelNodeNames(int level) const;
    // The node at place 1 of `level`: node index - levelStart(level) is a node's vertex on
    // its level.
    int levelStart(int level) const { return levelStart_.at(static_cast<std::size_t>(level)); }
    const std::string& position(int node) const { return idx2pos_.at(static_cast<std::size_t>(node)); }
    const std::string& nodeName(int node) const { return idx2name_.at(static_cast<std::size_t>(node)); }
    int nodeLevel(int node) const { return idx2lev_.at(static_cast<std::size_t>(node)); }
    // The links: level -> node, parent -> child and child -> parent, each in key order.
    const IndexMultimap& structure() const { return structure_; }
    const IndexMultimap& childLinks() const { return children_; }
    const IndexMultimap& parentLinks() const { return parents_; }
    // The children of a node, last given first; none for a node that is not a parent.
    std::vector<int> nodeSuccessors(int node) const;
    // The level of a parent's children, 0 for a node without children.
    int childLevel(int parent) const;
    // The nodes that parent some node of `level`, ascending.
    const std::set<int>& levelParents(int level) const;

    // Positions "L.k".
    // All checks, then the node index of a position that names a node exactly.
    int nodeIndex(const std::string& pos) const;
    // The node at a position written as the structure writes it ("L.k"), or -1.
    int positionIndex(const std::string& pos) const;
    // The name of the node at a position, "" when no node is there.
    const std::string& positionName(const std::string& pos) const;

    // Judgements.
    // parent -> its preference arcs, on the vertices arcNames(parent) names.
    const std::map<int, Edgelist>& preferences() const { return preferences_; }
    // The vertex names of a parent's preference list: the positions of its children's level
    // (none when no list is read on that level). Valid while the hierarchy is.
    Span<std::string> arcNames(int parent) const;
    // A parent's flow norm, 0 for none.
    double flowNorm(int parent) const;
    std::map<std::string, double> flowNormsByPosition() const;

    // Weights.
    std::map<int, double> levelWeights(int level) const;
    // The first level's weights as last normalised or reset.
    const std::map<int, double>& firstLevelWeights() const { return firstLevelWeights_; }
    const std::map<std::string, double>& firstLevelWeightsByPosition() const { return firstLevelWeightsByPosition_; }
    // The last level's weights of the latest solve (with last-level tables kept).
    const std::map<int, double>& lastLevelWeights() const { return lastLevelWeights_; }
    const std::map<std::string, double>& lastLevelWeightsByName() const { return lastLevelWeightsByName_; }
    // The last level's flow of the latest solve, null before one.
    const std::shared_ptr<Flow>& lastLevelFlow() const { return lastLevelFlow_; }

    // Global weights (D44). A first-level node's global weight is its weight; a lower node's
    // is its weight on its level times its component's global scale, the sum of the global
    // weights of the parents whose judgements reach that component of its level's flow.
    // Whether the parents of `level` lie on more than one level.
    bool parentsSpanLevels(int level) const { return spanningLevels_.count(level) > 0; }
    // Whether the parents of some level lie on more than one level (the hierarchy skips levels).
    bool skipsLevels() const { return !spanningLevels_.empty(); }
    // The global weight of a first-level node or of a parent on a solved level (0 for a parent
    // that no judgement reaches), as of the latest solve.
    double globalWeight(int node) const;
    // The factor a parent's judgements enter its children's level flow with: its global
    // weight where the parents of that level lie on several levels, else its weight on its
    // own level (a layered hierarchy's levels share one factor per level, which this leaves
    // out). 0 for a node without weight.
    double judgementScale(int parent) const;
    // A parent's judgement values after its flow norm, at scale 1 (none without judgements).
    std::vector<double> normalizedJudgements(int parent) const;
    // The values a parent's judgements add to its children's level flow, arc by arc:
    // normalizedJudgements(parent) times judgementScale(parent).
    std::vector<double> scaledJudgements(int parent) const;

    // Changes of the analyses.
    // Fails as normalizeInitialWeights() would: when the first level's weights sum to 0.
    void checkInitialWeights() const;
    // Normalises the first level's weights (fails when they sum to 0).
    void normalizeInitialWeights();
    // Every node's weight 0, then the given ones (the dual's next step).
    void resetInitialWeights(const std::map<int, double>& weights);
    // Removes the links of the node at `position` to its parents and every parent's arc with
    // an end at it (a member of a dual group does not judge itself).
    void dropJudgementsOn(const std::string& position);

    // Solving.
    // Every level below the first made into a flow and solved, in order, with the weights
    // the nodes have. `levels` receives each level as it is reached, so that a failure
    // leaves the levels before it in place. `settings` give the aggregation method, the
    // diagnosis and the intervals of each level flow, and whether the last level's tables
    // are kept.
    void solveLevels(const SolveSettings& settings, std::vector<LevelResult>& levels);
    // The top-down solve of this solved hierarchy repeated options.draws times, every level's
    // arc values perturbed by their component's sigma (from `solved`, the point solution with
    // its uncertainty) times standard normal draws: the last level's weight intervals and each
    // alternative's probability of ranking first in its component. Each draw first scales each
    // sigma by sqrt(dof / chi^2_dof) (the noise's own uncertainty). Draw d is seeded from
    // options.seed and d alone (options: settings.uncertainty). The weights are as before
    // once it returns. Nothing when a level failed to solve.
    std::optional<PropagatedUncertainty> propagateUncertainty(const TopDownResult& solved,
                                                              const SolveSettings& settings);
    // For a group's draws: this solved hierarchy (`solved`, its levels with their uncertainty,
    // the last one's flow still lastLevelFlow()) prepared to give drawn inflows of its last
    // level; null where a level cannot be prepared (as linearModels).
    std::shared_ptr<const InflowDraws> prepareInflowDraws(const std::vector<LevelResult>& solved,
                                                         const SolveSettings& settings);
    // One draw of the prepared hierarchy, from `random`: the levels above the last drawn as
    // propagateUncertainty draws them, then the last level's inflows at the drawn weights of
    // its parents plus its arcs' noise (each arc its component's sigma, scaled as there, times
    // a standard normal draw), one per vertex of the last level flow. The hierarchy's own
    // weights stay as they are: draws may run side by side.
    std::vector<double> drawLastInflows(const InflowDraws& prepared, std::mt19937_64& random) const;
    // The level's judgements as loaded into its flow, on the flow's vertex indexes.
    FlowSources levelSources(int level) const;

    // --explain (HierarchyExplain.cpp).
    // The judgements of `parent` (a parent with some) solved alone: scaled to its flow norm
    // where it has one, not by its weight, on the children they reach, merged by
    // `aggregation`.
    FlowResult judgementSet(int parent, const std::string& aggregation) const;
    // Every parent's judgement set and, for this hierarchy solved top-down into `solved` with
    // `aggregation`, the last level's potentials split by parent.
    ExplainResult explain(const std::string& aggregation, const TopDownResult& solved) const;

private:
    double base_ = 0;                                 // base of the weights ("base" section)
    Scale scale_ = Scale::intensity;                  // the judgements' scale as written
    std::string name_;                                // "name" section
    std::string file_;                                // description file (a restriction: the root text)
    std::string root_;                                // root position of a restriction
    std::string htype_;
    std::string aggregation_ = "undef";
    int nodeCount_ = 0;
    int levelCount_ = 0;
    std::vector<int> levels_;                         // level numbers 1, 2, ... in order
    int firstLevel_ = 0;
    int lastLevel_ = 0;
    std::map<int, std::string> levelNames_;
    IndexMultimap structure_;                         // level number -> node index, node order
    std::map<int, std::set<int>> levelParents_;       // level -> nodes that parent some node of it
    std::map<int, int> childLevel_;                   // parent -> level of its children
    IndexMultimap parents_;                           // child -> parent
    IndexMultimap children_;                          // parent -> child
    // The node at place 1 of level L at [L], the number of nodes at [levelCount_ + 1]:
    // position "L.k" names node [L] + k - 1. A restriction keeps the full hierarchy's.
    std::vector<int> levelStart_;
    std::vector<std::string> idx2pos_;                // node index -> position ("" for none)
    std::vector<std::string> idx2name_;               // node index -> name ("" for none)
    std::vector<int> idx2lev_;                        // node index -> level number (0 for none)
    // parent -> its preference arcs; the vertex names (the positions of the children's
    // level) are not in the lists but shared by the level's parents: see arcNames().
    std::map<int, Edgelist> preferences_;
    // parent -> the line where each of its arcs is written (a table's rows), for the
    // diagnosis; a parent without an entry has none known.
    std::map<int, std::vector<std::uint32_t>> judgementLines_;
    // child level -> its positions, for the levels that preference lists are read on. A
    // loaded hierarchy's entries are null: the level's run of idx2pos_ is its positions. A
    // restriction's idx2pos_ keeps its own nodes only, so it holds the full level's here.
    std::map<int, std::shared_ptr<const std::vector<std::string>>> levelPositions_;
    std::map<int, double> flowNorms_;                 // parent -> flow norm (> 0 only)
    std::map<int, double> nodeWeights_;               // initial, then normalised and solved weights
    // Node -> global weight, for the nodes above the last level (the parents) below the first.
    std::vector<double> globalWeights_;
    std::set<int> spanningLevels_;                    // levels whose parents lie on several levels
    std::map<int, double> firstLevelWeights_;
    std::map<std::string, double> firstLevelWeightsByPosition_;
    std::map<int, double> lastLevelWeights_;
    std::map<std::string, double> lastLevelWeightsByName_;
    std::shared_ptr<Flow> lastLevelFlow_;             // last level's flow of the latest solve
    std::vector<std::string> loadMessages_;
    std::vector<std::string> loadWarnings_;

    // Loading steps, in the order load() and built() take them.
    // Numbers the nodes level by level; the names move over from `structure`.
    void setStructure(const std::vector<std::string>& levels, NameGroups structure);
    // The steps that resolve positions: with `log`, an item that fails is logged and left out.
    void setChildren(const NameGroups& children, FailureLog* log = nullptr);
    void setChildrenOf(const std::string& parentPos, const std::vector<std::string>& childPositions, FailureLog* log);
    void loadInitialWeights(const std::map<std::string, double>& weights, FailureLog* log = nullptr);
    void loadInitialWeight(const std::string& pos, double weight);
    void setInitialFnorm(const std::map<std::string, double>& norms, FailureLog* log = nullptr);
    void setHtype(const std::string& type);
    void setLevelParents();
    // The levels whose parents (levelParents_) lie on more than one level.
    void setSpanningLevels();
    void setPreferences(const std::multimap<std::string, std::string>& preferences, const NameGroups& children,
                        FailureLog* log = nullptr);
    // The parts' arcs, moved in.
    void setPreferenceArcs(std::vector<PreferenceArcs> preferences);
    // Warns of a node below the first level without a parent and of one above the last
    // level without children.
    void checkLooseEnds();

    // setPreferences' pieces of arc text and the parents they belong to.
    struct ArcPiece;
    struct ParentArcs;
    // With `readOn`, a parent or an arc that fails is kept with its failure and the rest read.
    std::vector<ParentArcs> cutPreferences(const std::multimap<std::string, std::string>& preferences,
                                           std::vector<ArcPiece>& pieces, bool readOn);
    // Reads the pieces that have not failed yet; `names` (null at first: a failed piece is
    // read again with them) resolve an arc end that is not a position.
    void readArcPieces(std::vector<ArcPiece>& pieces, const std::vector<ParentArcs>& parents,
                       const NameGroups& children, const NodeNames* names, bool readOn) const;
    void readArcPiece(ArcPiece& piece, const std::string& parentPos, int childLevel, const NameGroups& children,
                      const NodeNames* names, bool readOn) const;
    // The nodes by name, for the arc ends that are not positions.
    NodeNames nodeNames() const;
    // An arc's number as stored: the intensity, or log_base of the ratio.
    double storedJudgement(std::string_view number) const;
    static void appendArcs(std::vector<int>& heads, std::vector<int>& tails, std::vector<double>& values, ArcPiece&& piece);

    // Restriction steps (HierarchyRestriction.cpp).
    // The root, then generation after generation of children, each generation in ascending
    // node order; a node reached twice is kept once.
    std::vector<int> nodesBelow(int root) const;
    void copyNodeTables(const Hierarchy& h, const std::vector<int>& nodes);
    void copyLevels(const Hierarchy& h, std::vector<int> nodes);
    void copyLinks(const Hierarchy& h, const std::vector<int>& nodes);
    void copyPreferences(const Hierarchy& h, const std::vector<bool>& kept, std::vector<std::string>* leftOut);

    void checkChildLevels(int parent, const std::vector<int>& children) const;
    // Checks of a position that is not written as a node's own ("2.01", "9.9", "x").
    void checkPositionStructure(const std::string& pos) const;
    void checkPositionExistence(const std::string& pos) const;
    // The vertex of an arc end on `childLevel`, -1 for a position of another level; an end
    // that is not a position is a node's name resolved by `names` (without them it fails).
    int arcVertex(std::string_view end, int childLevel, const NodeNames* names) const;
    // Level weights keyed by position or by name (`byPosition` false).
    std::map<std::string, double> levelWeights(int level, bool byPosition) const;
    void setFirstLevelTables();
    void fillLastLevelTables();
    void setLevelWeights(const NamedValues& weights);
    // normalizedJudgements and scaledJudgements of a parent whose list is at hand.
    std::vector<double> normalizedJudgements(int parent, const Edgelist& list) const;
    std::vector<double> scaledJudgements(int parent, const Edgelist& list) const;
    // After `level`'s flow is solved and its weights set: the global weights of its nodes that
    // parent a level, and each component's global scale (component c at c - 1).
    std::vector<double> setGlobalWeights(int level, const Flow& flow);
    // Each solved level prepared for linear draws (HierarchyDraws.cpp); false where a level
    // cannot be (an average's arcs, a component above the dense limit): its draws solve again.
    bool linearModels(const std::vector<LevelResult>& solved, const std::string& aggregation,
                      std::vector<DrawnLevel>& models);
    // The level flow of level L built from its parents' preferences, aggregated by
    // `aggregation`, made and solved; `beforeSolve`, when given, changes the made flow's arcs
    // first (the draws of --uncertainty).
    std::shared_ptr<Flow> makeLevelFlow(int level, const std::string& aggregation,
                                        const std::function<void(Flow&)>& beforeSolve = nullptr);
    // Loads into `flow` the preferences of the level's parents, each parent's as
    // scaledJudgements gives them, on the positions of the parents' edge lists.
    void loadLevelArcs(int level, Flow& flow);
    // --explain's shortcut for a level made by one parent's judgements alone (HierarchyExplain.cpp).
    const FlowResult* levelMadeBy(int parent, const TopDownResult& solved) const;
    FlowResult ownCopy(const FlowResult& level, int parent) const;
    // The last level's flow of this solved hierarchy (its result `level`) split by parent.
    PotentialSplit splitLastLevel(const std::string& aggregation, const FlowResult& level) const;
    // For each component of the last level's flow (c at c - 1), the parents (indexes into
    // `parents`, ascending) with an arc on it; `componentOf` gives each vertex's component
    // (0 for one not split).
    std::vector<std::vector<std::size_t>> reachingParents(const std::vector<int>& parents,
                                                          const std::vector<int>& componentOf) const;
    // The `limit` of `reaching` (indexes into `parents`) whose judgements enter at the largest
    // scale (ties: the first), ascending; all of them when they are no more.
    std::vector<std::size_t> largestParents(const std::vector<int>& parents, const std::vector<std::size_t>& reaching,
                                            std::size_t limit) const;
    // Adds each parent's scaledJudgements (shared as "average" merges them) to the inflows of
    // its column in each component it reaches: columnsOf[p] lists (component, column) by
    // component; inflows[c - 1] holds component c's columns one after the other, by local vertex.
    void addParentInflows(const std::vector<int>& parents, const std::string& aggregation, const std::vector<int>& componentOf,
                          const std::vector<std::vector<std::pair<int, std::size_t>>>& columnsOf,
                          std::vector<std::vector<double>>& inflows) const;
    // Component c's nodes ranked and its parts solved from its columns' inflows (with one
    // column, the potentials themselves), into `component`, whose columns are set.
    void fillSplitComponent(const ComponentResult& c, const std::vector<double>& inflows, SplitComponent& component,
                            double& deviation) const;
    // The level flow's diagnosis, the `worst` judgements of each component named.
    void diagnoseLevel(int level, const Flow& flow, const DiagnoseOptions& options, FlowResult& result) const;
};

// The plain top-down solution of `h`: its first level's weights normalised, then every level
// solved in order with `settings`, entered into `result` as it goes.
// With --uncertainty (settings.uncertainty), also the propagated figures of the last level
// (see Hierarchy::propagateUncertainty).
void solveTopDown(Hierarchy& h, const SolveSettings& settings, TopDownResult& result);

