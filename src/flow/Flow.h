// Flow: an edge list made ready for solving. The hierarchy, the criteria aggregation and
// the group aggregation create one with std::make_shared, load or join arcs, makeFlow()
// (aggregation, components, spanning trees, basic cycles), solve() for least-squares
// potentials per component, then takeResult() (flow/FlowResult.h) for the renderers.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "flow/Edgelist.h"
#include "flow/SolveOutcome.h"
#include "flow/Tree.h"
#include "text/NamedValues.h"

// How solve() finds the potentials of a component that is not complete: the Laplace system,
// or the cycle solver (basic cycles made consistent one by one).
enum class PotentialMethod { laplace, cycles };

class Flow : public Edgelist {
public:
    std::string fname_;                                    // the name getName() returns
    // The heads of the arcs leaving vertex v, in arc order: outHeads_[outStart_[v] ..
    // outStart_[v + 1]) (one list for all vertices rather than a list per vertex).
    std::vector<std::size_t> outStart_;
    std::vector<int> outHeads_;
    int nComp_ = 1;                                        // components that have arcs
    std::vector<int> nameOrder_;                           // vertices by (name, index)
    std::vector<int> nameRank_;                            // vertex -> its place in nameOrder_
    bool distinctNames_ = true;                            // no two vertices share a name
    std::map<int, std::shared_ptr<Tree>> spanningTrees_;   // component (from 1) -> tree
    std::map<int, std::vector<int>> components_;           // component -> its vertices, ascending
    std::set<int> isolatedVertices_;                      // vertices on no arc
    std::map<int, std::vector<int>> chords_;               // component -> chords, in found order
    std::map<int, std::vector<int>> basicCycles_;          // chord -> closed walk of its cycle
    std::map<int, NamedValues> compPotential_;             // component -> name -> potential
    // Component -> name -> weight. A flow with a single solved component keeps its table
    // only once, as weight_ (see componentWeight).
    std::map<int, NamedValues> compWeight_;
    std::vector<double> potential_;                        // vertex -> potential (0 until solved)
    NamedValues weight_;                                   // vertex name -> weight (the result)
    std::vector<double> flowDiff_;                         // vertex -> inflow minus outflow
    std::vector<int> localPosition_;                       // vertex -> its position in its component
    std::map<int, double> incIdx_;                         // component -> index in degrees, -1 unset
    std::map<int, SolveOutcome> solveOutcome_;             // component -> its Laplace solve's outcome
    std::map<int, std::vector<std::pair<int, bool>>> cyclePaths_;  // chord -> (arc, forward)
    std::map<int, int> chordComponent_;                    // chord -> component, see chordComponent()
    std::map<std::string, bool> status_;                   // "edges", "join", "topology"
    std::vector<std::string> messages_;                    // notes of the solve, in order
    Eigen::VectorXd flowDiffVec_;                          // right-hand side being solved
    Eigen::MatrixXd laplace_;                              // Laplace matrix being solved

    // Construction and loading
    explicit Flow(const std::string& name);
    std::string getName() const override;
    virtual void loadEdges(const std::shared_ptr<Edgelist>& e);
    virtual void loadEdges(std::vector<std::string> names, const std::vector<int>& heads,
                           const std::vector<int>& tails, const std::vector<double>& values);
    // Adds g's arcs; g's vertices are matched to this flow's by name (any order), and
    // different sets of names fail with "Vertex names error!".
    void joinEdges(const std::shared_ptr<Flow>& g);
    std::vector<int> namesAt(const std::vector<std::string>& names, const std::string& other) const;
    void testInput();
    void makeFlow();

    // Topology
    void setTopology();
    void setSpanningForest();
    bool setSpanningTree(int comp, std::vector<int>& free);
    void setBasicCycles();
    void setBasicCycle(int chord);
    void setUniquePathNotation(int chord);
    void setConnectedComponents();
    bool isComplete(int c);
    // Vertex name -> vertex (a repeated name gives its largest index), derived from
    // nameOrder_ when asked: the solving path needs it only for repeated names.
    std::map<std::string, int> vertexIndex() const;
    // Vertex -> position within component c (the positions of localPosition_).
    std::map<int, int> localIndex(int c);
    // The component of a chord. chordComponent_ is filled from chords_ on first use: only
    // the basic cycles need it, and a flow may have a great many chords.
    int chordComponent(int chord);
    // A chord's cycle as text, "tail(arc)vertex...": the chord's tail, the chord, its head,
    // then the tree arcs back to the tail (a minus sign marks an arc walked backwards).
    std::string cycle2string(int chord);

    // Potential solvers
    // Least-squares potentials of every component (a component of one vertex adds a message),
    // then the weights; a Failure for a component whose solve cannot be trusted (verdictOf).
    // The options are the large components' iterative stopping rule.
    void solve(PotentialMethod method = PotentialMethod::laplace, const SparseSolveOptions& options = {});
    void solveLaplace(int c, const SparseSolveOptions& options = {});
    void solveComplete(int c);
    void solveCycle(int c);
    void makeFlowDiffEigen(int c);
    void makeLaplaceMatrix(int c);
    // The arcs of component c as (tail, head) on the component's local positions, once per
    // arc: the sparse form of its Laplace matrix.
    std::vector<std::pair<int, int>> componentArcs(int c);
    Eigen::VectorXd solveLaplaceEq();
    // The mean-zero least-squares solution of one component's system L X = b. The single
    // place that chooses the solver (dense LDLT), so that a sparse path can be added here.
    static Eigen::VectorXd solveLaplaceSystem(const Eigen::MatrixXd& L, const Eigen::VectorXd& b);
    void normalizePotentialEigen(Eigen::VectorXd& X);
    // Sum over the chord's cycle of (+value if forward, -value otherwise) + x per arc; the
    // values are df_ when x is 0 or b is true, zeros otherwise.
    double flowGainAlongCycle(int chord, double x, bool b);

    // Weights and inconsistency index
    void makeWeight();
    // The weights of solved component c: its compWeight_ table, or weight_ when it is the
    // flow's only solved component; null before makeWeight.
    const NamedValues* componentWeight(int c) const;
    // Vertex index -> weight, derived from weight_ when asked: nothing on the solving path
    // reads it, and a table of every vertex would cost as much as weight_ itself.
    std::map<int, double> weightByIndex() const;
    // The potential differences (AX) and the arc values (F) of component c's arcs, in arc order.
    void componentFlowValues(int c, std::vector<double>& ax, std::vector<double>& f);
    double setInconsistencyIndex(int c, const Eigen::VectorXd& X);
    // Reference values of the index for a component of n vertices (0 where none is known).
    static double incReference05(int n);
    static double incReference10(int n);

    // Diagnostics
    void testCOP(std::ostream& out);
    void testRankReversal(std::ostream& out);
    void testTransitivity(std::ostream& out);
    bool isCycleTransitive(const std::vector<std::pair<int, bool>>& path);
    void makeCycleConsistent(int chord);
    void showFlowGainAlongBasicCycles(std::ostream& out);

private:
    struct ForestState;
    // Builds the state for the given free arcs, in ascending order.
    ForestState startForest(const std::vector<int>& free);
    // Grows the spanning tree of component `comp`; true while unprocessed arcs remain.
    bool growSpanningTree(int comp, ForestState& state);
    // Empties everything makeFlow and solve derive, so a flow can be made again.
    void clearDerived();
    void setVertexMaps();
    // The name of vertex v: "" for an index past the loaded names.
    const std::string& vertexName(int v) const;
    // Whether vertex v is named "L.(v + 1)" for one level L, as the vertices of a level flow
    // are: the names' order is then known without comparing them.
    bool namedByPlace() const;
    // Weight = base^x normalized over one component's potentials.
    NamedValues componentWeights(const NamedValues& potentials) const;
    // Ends the run: the flow's arc values or potentials (`what`) are not finite.
    [[noreturn]] void numericalError(const std::string& what) const;
    // A chord's basic cycle and its path notation, built on first use: only the cycle
    // solver, the cycle reports and the diagnostics read them, and building all of them
    // for a flow with many chords would cost far more than solving it.
    const std::vector<int>& basicCycle(int chord);
    const std::vector<std::pair<int, bool>>& cyclePath(int chord);
};
