// Flow: an edge list made ready for solving. The hierarchy, the criteria aggregation and
// the group aggregation create one with std::make_shared, load or join arcs, makeFlow()
// (aggregation, components, spanning trees), solve() for least-squares potentials per
// component, then takeResult() (flow/FlowResult.h) for the renderers.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "flow/Edgelist.h"
#include "flow/SolveOutcome.h"
#include "text/NamedValues.h"

struct FlowResult;

// The spanning tree of one connected component of a flow, and the arcs it leaves out.
struct SpanningTree {
    std::vector<int> vertices;  // the component's vertices, ascending
    std::vector<int> arcs;      // the tree arcs, in the order they were added
    std::vector<int> chords;    // the component's other arcs, in the order they were found
};

class Flow : public Edgelist {
public:
    // Construction and loading
    explicit Flow(const std::string& name);
    // Takes the list's vertex names and arcs.
    void loadEdges(const Edgelist& e);
    void loadEdges(std::vector<std::string> names, Arcs arcs);
    // Adds g's arcs; g's vertices are matched to this flow's by name (any order), and
    // different sets of names fail with "Vertex names error!". The first join loads g.
    void joinEdges(const Flow& g);
    // Aggregation, adjacency and inflows, spanning forest and components.
    void makeFlow();
    // Least-squares potentials of every component (a component of one vertex adds a
    // message), then the weights; a Failure for a component whose solve cannot be trusted
    // (verdictOf). The options are the large components' iterative stopping rule.
    void solve(const SparseSolveOptions& options = {});
    // Adds noise[i] to the value of arc i of the made flow, and to the inflows its ends
    // receive, so that the flow can be solved again as if read with those values.
    void addArcNoise(const std::vector<double>& noise);

    // The made flow: components numbered from 1
    int componentCount() const { return static_cast<int>(trees_.size()); }
    const SpanningTree& component(int c) const { return trees_[static_cast<std::size_t>(c - 1)]; }
    const std::vector<int>& componentVertices(int c) const { return component(c).vertices; }
    // Vertex -> its position in its component (-1 for a vertex on no arc; past the last
    // vertex on an arc, none).
    const std::vector<int>& localPositions() const { return localPosition_; }
    const std::set<int>& isolatedVertices() const { return isolatedVertices_; }
    // Vertex -> inflow minus outflow (of weight * value for weighted arcs).
    const std::vector<double>& inflows() const { return flowDiff_; }
    // A complete graph, after aggregation by sum or average (solved in closed form).
    bool isComplete(int c) const;

    // The solved flow
    const std::vector<double>& potentials() const { return potential_; }  // by vertex (0 until solved)
    const NamedValues& weights() const { return weight_; }                // by vertex name
    // The weights of solved component c: its own table, or weights() when it is the flow's
    // only solved component; null before solve.
    const NamedValues* componentWeight(int c) const;
    // Reference values of the index for a component of n vertices (0 where none is known).
    static double incReference05(int n);
    static double incReference10(int n);
    // The potentials that other inflows would give on component c of this solved flow's graph:
    // `inflows` holds `columns` inflow vectors one after the other, one value per vertex of the
    // component by its local position (localPositions()), and the answer holds their
    // potentials alike (0 for a component of one vertex). The component is solved as solve()
    // solves it, centred alike, factored once for every column (by the dense factor where that
    // costs less than the columns' sparse solves); `outcome` receives the worst column's
    // outcome. As the potentials are linear in the inflows, columns that sum to the
    // component's inflows() give potentials that sum to its potentials().
    std::vector<double> componentPotentialsOf(int c, const std::vector<double>& inflows, std::size_t columns,
                                              SolveOutcome& outcome) const;

    // The solve's results, moved out: the weight and potential tables of the flow are
    // emptied (read weights() before).
    friend FlowResult takeResult(Flow& flow);

private:
    struct ForestState;
    // Empties everything makeFlow and solve derive, so a flow can be made again.
    void clearDerived();
    void testInput() const;
    // Vertex names matched to this flow's: see joinEdges.
    std::vector<int> namesAt(const std::vector<std::string>& names, const std::string& other) const;

    // Topology
    void setTopology();
    void setVertexMaps();
    void setSpanningForest();
    // Builds the state for the given free arcs, in ascending order.
    ForestState startForest(const std::vector<int>& free) const;
    // Grows the spanning tree of the next component; true while unprocessed arcs remain.
    bool growSpanningTree(ForestState& state);
    void setConnectedComponents();
    // Vertex name -> vertex (a repeated name gives its largest index), derived from
    // nameOrder_ when asked: the solving path needs it only for repeated names.
    std::map<std::string, int> vertexIndex() const;
    // The name of vertex v: "" for an index past the loaded names.
    const std::string& vertexName(int v) const;
    // Whether vertex v is named "L.(v + 1)" for one level L, as the vertices of a level flow
    // are: the names' order is then known without comparing them.
    bool namedByPlace() const;

    // Solvers
    [[noreturn]] void numericalError(const std::string& what) const;
    void solveLaplace(int c, const SparseSolveOptions& options);
    void solveComplete(int c);
    // componentPotentialsOf's choice for a component above the dense limit.
    bool denseFactorCheaper(int c, std::size_t columns) const;
    // Component c's potentials by name, from its vertices' potentials.
    void namePotentials(int c);
    // The arcs of component c as (tail, head) on the component's local positions, once per
    // arc: the sparse form of its Laplace matrix; their weights into `weights` (left empty
    // for unweighted arcs).
    std::vector<std::pair<int, int>> componentArcs(int c, std::vector<double>& weights) const;

    // Weights and inconsistency index
    void makeWeight();
    // Weight = base^x normalized over one component's potentials.
    NamedValues componentWeights(const NamedValues& potentials) const;
    // The potential differences (AX) and the arc values (F) of component c's arcs, in arc order
    // (weighted arcs' both scaled by the root of the weight).
    void componentFlowValues(int c, std::vector<double>& ax, std::vector<double>& f) const;
    // The index of solved component c, in degrees rounded to 0.01.
    double inconsistencyIndex(int c) const;

    // Where makeFlow has got to: solve needs the topology.
    enum class Stage { empty, loaded, made };
    Stage stage_ = Stage::empty;
    // The heads of the arcs leaving vertex v, in arc order: outHeads_[outStart_[v] ..
    // outStart_[v + 1]) (one list for all vertices rather than a list per vertex).
    std::vector<std::size_t> outStart_;
    std::vector<int> outHeads_;
    std::vector<double> outWeights_;               // their arcs' weights, beside outHeads_ (weighted arcs only)
    std::vector<double> flowDiff_;                 // vertex -> inflow minus outflow
    std::vector<int> nameOrder_;                   // vertices by (name, index)
    std::vector<int> nameRank_;                    // vertex -> its place in nameOrder_
    bool distinctNames_ = true;                    // no two vertices share a name
    std::vector<SpanningTree> trees_;              // component c at c - 1
    std::vector<int> localPosition_;               // vertex -> its position in its component
    std::set<int> isolatedVertices_;               // vertices on no arc
    std::map<int, double> incIdx_;                 // component -> index in degrees, -1 unset
    std::map<int, SolveOutcome> solveOutcome_;     // component -> its Laplace solve's outcome
    std::vector<double> potential_;                // vertex -> potential (0 until solved)
    std::map<int, NamedValues> compPotential_;     // component -> name -> potential
    // Component -> name -> weight. A flow with a single solved component keeps its table
    // only once, as weight_ (see componentWeight).
    std::map<int, NamedValues> compWeight_;
    NamedValues weight_;                           // vertex name -> weight (the result)
    std::vector<std::string> messages_;            // notes of the solve, in order
};
