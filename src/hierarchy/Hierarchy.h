// Hierarchy: one decision hierarchy -- levels, nodes, positions "L.k", parent and child
// links, each parent's preference arcs, initial weights and flow norms -- and, once solved,
// the weight of every node. load() reads a description file; solveLevels() is the top-down
// solution. The analyses (src/analyses) read one and build further ones beside it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "flow/Edgelist.h"
#include "flow/Flow.h"
#include "flow/FlowDiagnose.h"
#include "hierarchy/RunResult.h"
#include "text/IndexMultimap.h"
#include "text/NameGroups.h"
#include "text/Span.h"

class HierarchyFile;

class Hierarchy {
public:
    // The tables are the hierarchy's state, read by the analyses that build new hierarchies
    // from it (restriction) or change its weights and judgements (dual, group).
    double base_ = 0;                                 // base of the weights ("base" section)
    std::string name_;                                // "name" section
    std::string fileName_;                            // description file (a restriction: the root text)
    int nodesNumber_ = 0;
    std::vector<int> levelsIdx_;                      // level numbers 1, 2, ... in order
    int levelsNumber_ = 0;
    int firstLevel_ = 0;
    int lastLevel_ = 0;
    IndexMultimap structure_;                         // level number -> node index, node order
    std::map<int, std::set<int>> levelParents_;       // level -> nodes that parent some node of it
    std::map<int, int> leaveslevel_;                  // parent -> level of its children
    IndexMultimap parents_;                           // child -> parent
    IndexMultimap children_;                          // parent -> child
    std::string aggmethod_ = "undef";
    std::string htype_;
    std::map<int, std::string> levelNames_;
    std::map<std::string, double> firstlevelWeightsPos_;
    std::map<int, double> firstlevelWeights_;
    std::map<std::string, double> lastlevelWeightsName_;
    std::map<int, double> lastlevelWeights_;
    std::map<int, double> nodeWeights_;               // initial, then normalised and solved weights
    std::map<int, double> fnorm_;                     // parent -> flow norm (> 0 only)
    std::map<std::string, double> fnormPos_;
    // parent -> its preference arcs; the vertex names (the positions of the children's
    // level) are not in the lists but shared by the level's parents: see arcNames().
    std::map<int, Edgelist> preferences_;
    // child level -> its positions, for the levels that preference lists are read on. A
    // loaded hierarchy's entries are null: the level's run of idx2pos_ is its positions. A
    // restriction's idx2pos_ keeps its own nodes only, so it holds the full level's here.
    std::map<int, std::shared_ptr<const std::vector<std::string>>> levelPositions_;
    std::vector<std::string> idx2pos_;                // node index -> position ("" for none)
    std::vector<std::string> idx2name_;               // node index -> name ("" for none)
    // The node at place 1 of level L at [L], the number of nodes at [levelsNumber_ + 1]:
    // position "L.k" names node [L] + k - 1. A restriction keeps the full hierarchy's.
    std::vector<int> levelStart_;
    std::vector<int> idx2lev_;                        // node index -> level number
    std::map<int, std::vector<int>> vertexList_;      // parent -> children, last given first
    std::shared_ptr<Flow> lastLevelFlow_;             // last level's flow of the latest solve
    // Whether solveLevels() enters the last level's weights in the hierarchy's tables
    // (nodeWeights_ and lastlevelWeights*_). The plain top-down run turns it off: it reports
    // the last level's flow and reads no table, which for a level of a million alternatives
    // would cost several tables of a million entries.
    bool lastLevelTables_ = true;
    std::string root_;                                // root position of a restriction
    DiagnoseOptions diagnose_;                        // solveLevels diagnoses each level flow

    explicit Hierarchy(std::string fileName);

    // Loading: reads the description file; a fault fails with its message, located at the
    // line of the statement it comes from.
    void load();
    // The messages of loading (an htype that is not valid), in order.
    const std::vector<std::string>& loadMessages() const { return loadMessages_; }
    // The warnings of loading, for standard error (the structure's loose ends, initial
    // weights below the first level), in order.
    const std::vector<std::string>& loadWarnings() const { return loadWarnings_; }
    // The vertex names of a parent's preference list: the positions of its children's level
    // (none when no list is read on that level). Valid while the hierarchy's tables are.
    Span<std::string> arcNames(int parent) const;

    // Accessors.
    void setAggmethod(const std::string& method);     // an empty method keeps the current one
    std::string getLevelName(int level) const;
    std::vector<int> getLevelNodes(int level) const;
    std::vector<std::string> getLevelNodesPosition(int level) const;
    std::vector<std::string> levelNodeNames(int level) const;
    // The children of a node, last given first; none for a node that is not a parent.
    std::vector<int> nodeSuccessors(int node) const;
    // The message about a model type that is not valid ("" for a valid one).
    static std::string invalidHtypeMessage(const std::string& type);

    // Positions "L.k".
    // All checks, then the node index of a position that names a node exactly.
    int nodeIndex(const std::string& pos) const;
    // The node at a position written as the structure writes it ("L.k"), or -1.
    int positionIndex(const std::string& pos) const;
    // The name of the node at a position, "" when no node is there.
    const std::string& positionName(const std::string& pos) const;

    // Weights.
    std::map<int, double> getLevelWeights(int level) const;
    // Level weights keyed by position or by name (`byPosition` false).
    std::map<std::string, double> getLevelWeights(int level, bool byPosition) const;
    // Normalises the first level's weights (fails when they sum to 0) and refreshes the
    // first-level tables.
    void normalizeInitialWeights();
    // Every node's weight 0, then the given ones; refreshes the first-level tables.
    void resetInitialWeights(const std::map<int, double>& weights);

    // Every level below the first made into a flow and solved, in order, with the weights
    // the nodes have. `levels` receives each level as it is reached, so that a failure
    // leaves the levels before it in place.
    void solveLevels(std::vector<LevelResult>& levels);
    // The level's judgements as loaded into its flow, on the flow's vertex indexes.
    FlowSources levelSources(int level) const;

    // Loading steps, in the order load() takes them (public for the tests of each step).
    // Numbers the nodes level by level; the names move over from `structure`.
    void setStructure(const std::vector<std::string>& levels, NameGroups structure);
    void setChildren(const NameGroups& children);
    void loadInitialWeights(const std::map<std::string, double>& weights);
    void setInitialFnorm(const std::map<std::string, double>& norms);
    void setHtype(const std::string& type);
    void setLevelParents();
    void setPreferences(const std::multimap<std::string, std::string>& preferences, const NameGroups& children);

private:
    // setPreferences' pieces of arc text and the parents they belong to.
    struct ArcPiece;
    struct ParentArcs;
    std::vector<ParentArcs> cutPreferences(const std::multimap<std::string, std::string>& preferences,
                                           std::vector<ArcPiece>& pieces);
    void readArcPieces(std::vector<ArcPiece>& pieces, const std::vector<ParentArcs>& parents,
                       const NameGroups& children) const;
    void readArcPiece(ArcPiece& piece, const std::string& parentPos, int childLevel, const NameGroups& children) const;
    static void appendArcs(Edgelist& arcs, ArcPiece&& piece);
    std::vector<std::string> loadMessages_;
    std::vector<std::string> loadWarnings_;

    // Warns of a node below the first level without a parent and of one above the last
    // level without children.
    void checkLooseEnds();

    // Reads the file's sections into the tables (load() locates the failures).
    // Takes the node names over from the reader's structure.
    void loadSections(HierarchyFile& text);

    void checkChildLevels(int parent) const;
    // Checks of a position that is not written as a node's own ("2.01", "9.9", "x").
    void checkPositionStructure(const std::string& pos) const;
    void checkPositionExistence(const std::string& pos) const;
    // The vertex of an arc end on `childLevel`, -1 for a position of another level.
    int arcVertex(std::string_view end, int childLevel) const;
    void setFirstLevelTables();
    void setLastLevelTables();
    void setLevelWeights(const NamedValues& weights);
    // The level flow of level L built from its parents' preferences, made and solved.
    std::shared_ptr<Flow> makeLevelFlow(int level);
    // Loads into `flow` the preferences of the level's parents, each scaled by the parent's
    // weight (after its flow norm), on the positions of the parents' edge lists.
    void loadLevelArcs(int level, Flow& flow);
    // The level flow's diagnosis.
    void diagnoseLevel(int level, const Flow& flow, FlowResult& result) const;
};

// The plain top-down solution of `h`: its first level's weights normalised, then every level
// solved in order, entered into `result` as it goes.
void solveTopDown(Hierarchy& h, TopDownResult& result);
