// Edgelist: one set of pairwise preference judgements as a directed multigraph on named
// vertices 0 .. vertexCount() - 1, its arcs as flow/Arcs.h keeps them. The hierarchy builds
// one per parent, normalizes and joins them; Flow derives from it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "flow/Arcs.h"

class Edgelist {
public:
    // Construction
    // A list of the given arcs (moved in) on `vertexCount` vertices, which it does not name.
    explicit Edgelist(std::string name, std::size_t vertexCount = 0, Arcs arcs = {});
    Edgelist(const Edgelist& other) = default;
    Edgelist& operator=(const Edgelist& other) = default;
    // Declared, since the virtual destructor would otherwise turn every move into a copy.
    Edgelist(Edgelist&& other) = default;
    Edgelist& operator=(Edgelist&& other) = default;
    // Virtual, so that a flow held through a pointer to its edge list is destroyed whole.
    virtual ~Edgelist() = default;

    // Accessors
    const std::string& name() const { return name_; }
    const std::vector<std::string>& vertexNames() const { return vertexNames_; }
    std::size_t vertexCount() const { return vertexCount_; }
    std::size_t arcCount() const { return arcs_.size(); }
    const Arcs& arcs() const { return arcs_; }
    double base() const { return base_; }                  // base of the weights
    const std::string& aggregation() const { return aggregation_; }  // sum, average or undef

    // Settings
    void rename(std::string name);
    // The vertex names replaced, the vertex count kept (the names a report shows).
    void setVertexNames(std::vector<std::string> names);
    void setBase(double base);
    // How aggregate merges parallel arcs; an empty method keeps the current one.
    void setAggregation(const std::string& method);

    // Arcs
    // Removes every arc with an end at the vertex of that index.
    void dropArcsAtVertex(int vertex);
    // Appends the other list's arcs (taken to refer to this list's vertices once it has
    // names; without names it takes the other's) and names the result "this+other".
    void join(const Edgelist& other);

    // Operations on the values
    void multiply(double c);
    // The values with the largest |value| scaled to norm > 0 (all zeros, or no arcs, stay as
    // they are), leaving the list as it is.
    std::vector<double> normalizedValues(double norm) const;
    // Merges the arcs of every unordered vertex pair into one arc from the larger index to
    // the smaller one, by sum or average (an arc of weight k as k copies of itself; the merged
    // arcs weigh 1); "undef" keeps the arcs as they are.
    void aggregate();
    // Fails with the message about an aggregation method other than sum, average and undef.
    static void checkAggregation(const std::string& method);

    // Fails with its message on a list without a name, without vertex names, with arc
    // lists of different lengths, or with a loop.
    void checkEdgelist() const;

    // The list with every arc made positive (a negative arc turned round).
    void showEdgelist(std::ostream& out, int indent) const;

protected:
    // Appends the names as vertices; the vertex count becomes their number.
    void addVertices(std::vector<std::string> names);
    // Appends arcs (no checks); appended to no arcs, they are moved in.
    void appendArcs(Arcs&& arcs);
    // Adds delta[i] to the value of arc i, for every arc.
    void addToArcValues(const std::vector<double>& delta);

private:
    void replaceArcs(Arcs arcs);
    void checkName() const;
    void checkNodes() const;
    void checkSize() const;
    void checkLoops() const;
    void showEdges(std::ostream& out, int indent) const;
    // The "idxin", "idxout" and "df" lines of both printers.
    static void printArcLists(std::ostream& out, const Arcs& arcs, int indent);

    std::string name_;
    std::vector<std::string> vertexNames_;  // position = vertex index
    std::size_t vertexCount_ = 0;
    Arcs arcs_;
    double base_ = 2.0;
    std::string aggregation_ = "undef";
};
