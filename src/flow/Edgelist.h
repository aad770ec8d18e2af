// Edgelist: one set of pairwise preference judgements as a directed multigraph on named
// vertices. Arc i runs from tail idxout_[i] to head idxin_[i] with value df_[i]: the head
// is preferred to the tail with that intensity (a negative value is the reversed arc).
// The hierarchy builds one per parent, normalizes and joins them; Flow derives from it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Edgelist : public std::enable_shared_from_this<Edgelist> {
public:
    std::string name_;
    std::vector<std::string> vnames_;           // vertex names; position = vertex index
    std::vector<int> idxnodes_;                 // 0, 1, ..., k-1 in the order names were added
    std::vector<double> df_source_;             // copy of df_ taken by the reloading operations
    std::vector<std::string> aggmethods_{"sum", "average", "undef"};  // accepted methods
    double flownorm_ = -1.0;                    // > 0: normalize scales the largest |value| to it
    double base_ = 2.0;                         // base of weights and of logFlow's logarithm
    std::string aggmethod_ = "undef";           // how aggregate merges parallel arcs
    std::vector<int> idxin_;                    // head of each arc
    std::vector<int> idxout_;                   // tail of each arc
    std::vector<double> df_;                    // value of each arc
    std::size_t Enum_ = 0;                      // number of arcs
    std::size_t Nnum_ = 0;                      // number of vertices (set by addNodes)
    std::map<std::string, std::string> info_;   // first description text per key
    std::map<std::string, bool> loaded_;        // "aggmethod", "flownorm", "xrange", "make"

    // Construction
    explicit Edgelist(std::string name);
    // The given arcs (moved in) on `vertices` vertices that the list does not name.
    Edgelist(std::string name, std::size_t vertices, std::vector<int> heads, std::vector<int> tails,
             std::vector<double> values);
    Edgelist(const Edgelist& other) = default;
    Edgelist& operator=(const Edgelist& other) = default;
    // Declared, since the virtual destructor would otherwise turn every move into a copy.
    Edgelist(Edgelist&& other) = default;
    Edgelist& operator=(Edgelist&& other) = default;
    // Virtual, so that a flow held through a pointer to its edge list is destroyed whole.
    virtual ~Edgelist() = default;

    // Accessors
    virtual void checkEdgelist();
    virtual std::string getName() const;
    void setName(const std::string& name);
    // Vertex index -> name and name -> index (a repeated name gives its last index), derived
    // from vnames_ and idxnodes_ when asked: nothing on the solving path reads them.
    std::map<int, std::string> idx2name() const;
    void setVnames(const std::vector<std::string>& names);
    int head(std::size_t i) const;
    int tail(std::size_t i) const;
    void setFlownorm(double norm);
    bool isLoaded(const std::string& key);
    bool flowHasNegativeValue() const;

    // Appending arcs (no checks). The list forms take copies, so a list may append itself.
    void idxin(int v);
    void idxout(int v);
    void idxin(std::vector<int> v);   // then Enum_ = length of idxin_
    void idxout(std::vector<int> v);
    void df(double x);
    void df(std::vector<double> x);   // then df_source_ = df_

    // Replacing arc lists; an empty list stands for the current one
    void reloadHeads(std::vector<int> v = {});
    void reloadTails(std::vector<int> v = {});
    void reloadValues(std::vector<double> v = {});

    // Operations
    void addNodes(std::vector<std::string> names);  // a copy: may be given vnames_ itself
    // The arc lists replaced by the given ones (empty ones too); df_source_ follows.
    void replaceArcs(std::vector<int> heads, std::vector<int> tails, std::vector<double> values);
    // Removes every arc with an end at the vertex of that name (none when no vertex has it).
    void dropArcsAt(const std::string& vertexName);
    // Removes every arc with an end at the vertex of that index.
    void dropArcsAtVertex(int vertex);
    void join(const std::shared_ptr<Edgelist>& other);
    void join(const std::unique_ptr<Edgelist>& other);
    void multiply(double c);
    void makePositive();
    void normalize(double norm);
    // The values normalize(norm) would set, for norm > 0, leaving the list as it is.
    std::vector<double> normalizedValues(double norm) const;
    void logFlow();
    void setAggmethod(const std::string& method);
    void addToInfo(const std::string& key, const std::string& text);
    void aggregate();
    // Fails with the message about an aggregation method other than sum, average and undef.
    static void checkAggmethod(const std::string& method);

    // Checks: each fails with its message
    void checkName();
    void checkNodes();
    void checkSize();
    void checkLoops();
    void checkIdxs();

    // Printers
    // Turns the arcs positive first (makePositive), as the printed list shows them.
    void showEdgelist(std::ostream& out, bool source, int indent);
    void showEdges(std::ostream& out, bool source, int indent) const;
    // The "idxin", "idxout" and "df" lines of both printers.
    void printArcLists(std::ostream& out, const std::vector<double>& values, int indent) const;

private:
    void joinArcs(Edgelist& other);
};
