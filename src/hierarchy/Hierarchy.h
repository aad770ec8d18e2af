// Hierarchy: one decision hierarchy -- levels, nodes, positions "L.k", parent and child
// links, each parent's preference arcs, initial weights and flow norms -- and, once
// solved, the weight of every node. The run driver holds one; the analyses (restriction,
// aggregation by criteria, dual and group) build further ones beside it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "flow/Edgelist.h"
#include "flow/Flow.h"

class TxtGroup;

class Hierarchy {
public:
    double base_ = 0;                                 // base of the weights ("base" section)
    std::string name_;                                // "name" section
    std::string fileName_;                            // description file (a restriction: the root text)
    std::vector<int> nodes_;                          // every node index, ascending
    std::vector<std::string> firstlevelNodesnames_;   // first-level node names, level order
    std::vector<std::string> lastlevelNodesnames_;    // last-level node names, level order
    std::vector<std::string> lastlevelNodespos_;      // last-level positions, level order
    std::vector<std::string> firstlevelNodespos_;     // first-level positions, level order
    int nodesNumber_ = 0;
    std::vector<int> levelsIdx_;                      // level numbers 1, 2, ... in order
    int levelsNumber_ = 0;
    int lastLevel_ = 0;
    int firstLevel_ = 0;
    std::multimap<int, int> structure_;               // level number -> node index, node order
    std::map<int, std::set<int>> levelParents_;       // level -> nodes that parent some node of it
    std::map<int, int> leaveslevel_;                  // parent -> level of its children
    std::multimap<int, int> parents_;                 // child -> parent
    std::multimap<int, int> children_;                // parent -> child
    std::string aggmethod_ = "undef";
    std::string htype_;
    std::vector<std::string> htypes_{"top-down", "dual", "abc"};
    std::map<int, std::string> levelNames_;
    std::map<std::string, int> levelNumbers_;
    std::map<std::string, double> firstlevelWeightsPos_;
    std::map<std::string, double> firstlevelWeightsName_;
    std::map<int, double> firstlevelWeights_;
    std::map<std::string, double> lastlevelWeightsPos_;
    std::map<std::string, double> lastlevelWeightsName_;
    std::map<int, double> lastlevelWeights_;
    std::map<int, double> nodeWeights_;               // initial, then normalised and solved weights
    std::map<std::string, double> nodeWeightsPos_;    // the same keyed by position
    std::map<int, double> fnorm_;                     // parent -> flow norm (> 0 only)
    std::map<std::string, double> fnormPos_;
    std::map<int, Edgelist> preferences_;             // parent -> its preference arcs
    std::map<std::string, double> memberWeight_;      // group mode: member -> weight
    std::vector<std::string> idx2pos_;                // node index -> position ("" for none)
    std::vector<std::string> idx2name_;               // node index -> name ("" for none)
    // The node at place 1 of level L at [L], the number of nodes at [levelsNumber_ + 1]:
    // position "L.k" names node [L] + k - 1. A restriction keeps the full hierarchy's.
    std::vector<int> levelStart_;
    std::vector<int> idx2lev_;                        // node index -> level number
    std::vector<std::vector<int>> vertexList_;        // node -> children, last given first
    std::shared_ptr<Flow> lastLevelFlow_;             // last level's flow of the latest solve
    // Whether solve() enters the last level's weights in the hierarchy's tables
    // (nodeWeights_, nodeWeightsPos_ and lastlevelWeights*_). The plain top-down run turns
    // it off: it prints the last level's flow and reads no table, which for a level of a
    // million alternatives would cost five tables of a million entries.
    bool lastLevelTables_ = true;
    std::string root_;                                // root position of a restriction
    std::vector<int> restrictedNodes_;                // nodes kept by a restriction

    explicit Hierarchy(std::string fileName);
    virtual ~Hierarchy() = default;

    // Accessors.
    void setBase(const std::string& text, bool quiet);
    void setBase(double value, bool quiet);
    double getBase() const { return base_; }
    void setName(const std::string& name, bool quiet);
    std::string getName() const { return name_; }
    void setRoot(const std::string& root, bool quiet);
    std::string getRoot() const { return root_; }
    void setAggmethod(const std::string& method, bool quiet);
    std::string getAggmethod() const { return aggmethod_; }
    void setHtype(const std::string& type);
    std::string getHtype() const { return htype_; }
    void setMemberWeight(const std::map<std::string, double>& weights) { memberWeight_ = weights; }
    std::map<std::string, double> getMemberWeight() const { return memberWeight_; }
    void setRestrictedNodes(const std::vector<int>& nodes) { restrictedNodes_ = nodes; }
    std::vector<int> getRestrictedNodes() const { return restrictedNodes_; }
    std::shared_ptr<Flow> getLastLevelFlow() const { return lastLevelFlow_; }
    std::string getLevelName(int level) const;
    std::vector<int> getLevelNodes(int level) const;
    std::vector<std::string> getLevelNodesPosition(int level) const;
    void setNodesNumber(const std::multimap<std::string, std::string>& structure);
    std::vector<int> nodeSuccessors(const int& node) const;

    // Positions "L.k".
    int pos2ilev(const std::string& pos) const;
    int pos2inode(const std::string& pos) const;
    void checkPositionStructure(const std::string& pos) const;
    void checkPositionExistence(const std::string& pos) const;
    // All checks, then the node index of a position that names a node exactly.
    int nodeIndex(const std::string& pos) const;
    // The node at a position written as the structure writes it ("L.k"), or -1.
    int positionIndex(const std::string& pos) const;
    // The name of the node at a position, "" when no node is there.
    const std::string& positionName(const std::string& pos) const;

    // Structure, children and parents.
    void setStructure(const std::vector<std::string>& levels,
                      const std::multimap<std::string, std::string>& structure, bool quiet);
    void setFirstlevelNodesnames();
    void setLastlevelNodesnames();
    void setChildren(const std::multimap<std::string, std::string>& children, bool quiet);
    void setLevelParents(bool quiet);
    void checkParents(bool quiet);
    void checkChildren(bool quiet);
    void checkNodeWeights(bool quiet);
    void checkAggregationMethod(bool quiet);
    void checkHierarchy(bool quiet);

    // Preferences and weights.
    void setPreferences(const std::multimap<std::string, std::string>& preferences,
                        const std::multimap<std::string, std::string>& children, bool quiet);
    void loadTxtWeights(const std::map<std::string, double>& weights, bool quiet);
    void setInitialFnorm(const std::map<std::string, double>& norms, bool quiet);
    void setLevelWeights(int level, const std::map<std::string, double>& weights);
    std::map<int, double> getLevelWeights(int level);
    std::map<std::string, double> getLevelWeights(int level, const std::string& key);
    void setFirstLeveWeights();
    void setLastlevelWeights();
    void normalizeInitialWeights();
    void reloadInitialWeights(const std::map<int, double>& weights);
    void testInitialWeights();

    // Loading and solving.
    void loadTxt(bool quiet);
    void solve(bool quiet);

    // Reports.
    void printHierarchy();
    void printStructure();
    void printChildren(std::multimap<int, int> children);
    void printParents(std::multimap<int, int> parents);
    void printPreferences();
    void printHierarchyWeights();
    void showWeights(bool sorted, bool extra, int width);
    void showInitialWeights_pos(int width);
    void printVertexList(const std::vector<int>& list) const;

    // Restriction to a root (a pipeline of steps on the new hierarchy).
    std::shared_ptr<Hierarchy> restrictHierarchy(const std::string& root);
    std::shared_ptr<Hierarchy> restrictionNodes(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionMaps(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionLevels(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionChildren(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionLevelParents(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionNodeweight(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionInitialWeights(std::shared_ptr<Hierarchy> h);
    std::shared_ptr<Hierarchy> restrictionPreferences(std::shared_ptr<Hierarchy> h);

    // Dual hierarchies.
    void solveDuality(bool quiet);
    void checkLevelsInDuality();
    std::map<int, double> remapWeights(const std::map<int, double>& lastLevelWeights);
    std::map<std::string, double> mapRenameKeys_pos2name(const std::map<std::string, double>& m);

    // Aggregation by criteria.
    std::shared_ptr<Flow> ABC();
    std::shared_ptr<Flow> makeABCflow();

    // Group of decision makers.
    TxtGroup loadGroup(const std::string& folder);
    std::shared_ptr<Flow> solveGroup(TxtGroup group);
    std::shared_ptr<Flow> aggregateMembers(TxtGroup group);
    void reduceGroupSelfPriorities(const TxtGroup& group);

private:
    // Group mode: member files as loaded, by path, so that the group fixed point reads
    // every file once (the members to solve are copies, see cachedMember).
    std::map<std::string, std::shared_ptr<const Hierarchy>> memberCache_;

    // A member's hierarchy loaded quietly from `file`: the first time from the file, then
    // from the cache, printing what a load prints (an invalid type).
    const Hierarchy& cachedMember(const std::string& file);
    // The message of setHtype about a type that is not valid, if it is not.
    void warnInvalidHtype(const std::string& type) const;
    // The level flow of level L built from its parents' preferences.
    std::shared_ptr<Flow> makeLevelFlow(int level);
    // Loads into `flow` the preferences of the level's parents, each scaled by the parent's
    // weight (after its flow norm), on the positions of the parents' edge lists.
    void loadLevelArcs(int level, Flow& flow);
    void checkChildLevels(int parent) const;
};
