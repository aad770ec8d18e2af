// Flow topology: adjacency lists and net inflows, the spanning forest with its chords,
// the basic cycles of the chords, and the connected components.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "flow/Flow.h"
#include "flow/IndexQueue.h"
#include "text/Position.h"
#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

// The vertices' order by name, from which the tables keyed by name are filled in their own
// order and vertexIndex() is derived (index -> name is vnames_ itself, or idx2name() as a
// table), and whether the names are distinct.
void Flow::setVertexMaps() {
    nameOrder_.assign(idxnodes_.begin(), idxnodes_.end());
    if (namedByPlace()) {
        // Vertex v is "L.(v + 1)": the names sort as the places' texts.
        std::vector<int> places = placesInTextOrder(static_cast<int>(nameOrder_.size()));
        for (std::size_t k = 0; k < places.size(); ++k) nameOrder_[k] = places[k] - 1;
    } else {
        std::sort(nameOrder_.begin(), nameOrder_.end(), [this](int a, int b) {
            int order = vnames_[a].compare(vnames_[b]);
            return order != 0 ? order < 0 : a < b;
        });
    }
    nameRank_.assign(vnames_.size(), -1);
    distinctNames_ = true;
    for (std::size_t k = 0; k < nameOrder_.size(); ++k) {
        const int v = nameOrder_[k];
        nameRank_[v] = static_cast<int>(k);
        if (k + 1 < nameOrder_.size() && vnames_[nameOrder_[k + 1]] == vnames_[v]) distinctNames_ = false;
    }
}

std::map<std::string, int> Flow::vertexIndex() const {
    std::map<std::string, int> index;
    for (std::size_t k = 0; k < nameOrder_.size(); ++k) {
        const int v = nameOrder_[k];
        if (k + 1 < nameOrder_.size() && vnames_[nameOrder_[k + 1]] == vnames_[v]) continue;
        index.emplace_hint(index.end(), vnames_[v], v);
    }
    return index;
}

const std::string& Flow::vertexName(int v) const {
    static const std::string none;
    const bool named = v >= 0 && static_cast<std::size_t>(v) < std::min(Nnum_, vnames_.size());
    return named ? vnames_[v] : none;
}

bool Flow::namedByPlace() const {
    if (idxnodes_.size() != vnames_.size()) return false;
    int firstLevel = 0;
    for (std::size_t v = 0; v < vnames_.size(); ++v) {
        const std::optional<Position> position = parsePosition(vnames_[v]);
        if (idxnodes_[v] != static_cast<int>(v) || !position) return false;
        if (v == 0) firstLevel = position->level;
        if (position->level != firstLevel || position->place != static_cast<int>(v) + 1) return false;
    }
    return true;
}

void Flow::setTopology() {
    if (!status_["edges"]) {
        std::string message = "\n   Input Error! Edges are not loaded.\n";
        if (status_["join"]) message += "   May be you should reload edgelist after \"joinEdges()\".\n\n";
        throw Failure(message);
    }
    // Arcs leaving each vertex counted, then their heads placed in arc order.
    outStart_.assign(Nnum_ + 2, 0);
    for (std::size_t i = 0; i < Enum_; ++i) ++outStart_[idxout_[i] + 1];
    for (std::size_t v = 0; v + 1 < outStart_.size(); ++v) outStart_[v + 1] += outStart_[v];
    outHeads_.resize(Enum_);
    std::vector<std::size_t> fill(outStart_.begin(), outStart_.end() - 1);
    // Net inflows summed per vertex in arc order (0 for a vertex on no arc). An arc may
    // name the vertex just past the names, which then gets its entry too.
    flowDiff_.assign(Nnum_ + 1, 0.0);
    bool pastNames = false;
    for (std::size_t i = 0; i < Enum_; ++i) {
        int h = idxin_[i];
        int t = idxout_[i];
        double f = df_[i];
        outHeads_[fill[t]++] = h;
        flowDiff_[h] += f;
        flowDiff_[t] -= f;
        pastNames = pastNames || static_cast<std::size_t>(std::max(h, t)) == Nnum_;
    }
    if (!pastNames) flowDiff_.pop_back();
    potential_.assign(flowDiff_.size(), 0.0);  // one per vertex, as the inflows; the solvers fill it
    setVertexMaps();
    status_["topology"] = true;
}

// ---- spanning forest ---------------------------------------------------------------
//
// A tree grows by passes over the free arcs from the highest index to the lowest; an arc
// with one end in the tree attaches the other end, an arc with both ends in it is a chord.
// Rather than rescanning every free arc in every pass, only the arcs at newly attached
// vertices are queued: when vertex w is attached by arc u, a free arc x at w is examined
// later in the same pass when x < u, and in the next pass otherwise. The root is present
// from the start, so its arcs are examined in the first pass. An arc is queued once per
// end; once processed, its later entries are skipped.

namespace {

// Sorts distinct vertices below `bound`. A set holding a large share of them (the one tree of
// a long chain, where a comparison sort of a million vertices attached along the chain is
// slow) is read off marks in ascending order instead.
void putInOrder(std::vector<int>& vertices, std::size_t bound) {
    if (vertices.size() * 8 < bound) {
        std::sort(vertices.begin(), vertices.end());
        return;
    }
    std::vector<char> marked(bound, 0);
    for (int v : vertices) marked[static_cast<std::size_t>(v)] = 1;
    std::size_t k = 0;
    for (std::size_t v = 0; v < bound; ++v) {
        if (marked[v]) vertices[k++] = static_cast<int>(v);
    }
}

}  // namespace

struct Flow::ForestState {
    std::vector<std::size_t> start;  // incidence lists in compressed form: arcs at vertex v
    std::vector<int> arcs;           // are arcs[start[v] .. start[v + 1])
    std::vector<char> isFree;        // by arc index
    std::vector<char> inTree;        // by vertex index (trees are disjoint)
    std::vector<int> order;          // the free arcs, ascending
    std::size_t top = 0;             // order[0 .. top) may still hold free arcs
    std::size_t remaining = 0;       // free arcs not processed yet
    IndexQueue thisPass;             // arcs still to examine in the current pass
    IndexQueue nextPass;             // arcs to examine in the pass after it

    explicit ForestState(std::size_t arcCount) : thisPass(arcCount), nextPass(arcCount) {}
};

Flow::ForestState Flow::startForest(const std::vector<int>& free) {
    ForestState s(Enum_);
    int maxVertex = static_cast<int>(Nnum_);
    for (int x : free) maxVertex = std::max({maxVertex, idxin_[x], idxout_[x]});
    std::size_t nv = static_cast<std::size_t>(maxVertex) + 1;
    s.start.assign(nv + 1, 0);
    s.isFree.assign(Enum_, 0);
    s.inTree.assign(nv, 0);
    for (int x : free) {
        ++s.start[idxin_[x] + 1];
        if (idxout_[x] != idxin_[x]) ++s.start[idxout_[x] + 1];
        s.isFree[x] = 1;
    }
    for (std::size_t v = 0; v < nv; ++v) s.start[v + 1] += s.start[v];
    s.arcs.resize(s.start[nv]);
    std::vector<std::size_t> fill(s.start.begin(), s.start.end() - 1);
    for (int x : free) {
        s.arcs[fill[idxin_[x]]++] = x;
        if (idxout_[x] != idxin_[x]) s.arcs[fill[idxout_[x]]++] = x;
    }
    s.order = free;
    if (!std::is_sorted(s.order.begin(), s.order.end())) std::sort(s.order.begin(), s.order.end());
    s.top = s.order.size();
    s.remaining = s.order.size();
    return s;
}

bool Flow::growSpanningTree(int comp, ForestState& s) {
    if (s.remaining == 0) return false;
    while (!s.isFree[s.order[s.top - 1]]) --s.top;
    int root = idxout_[s.order[s.top - 1]];
    auto tree = std::make_shared<Tree>(root, static_cast<int>(Nnum_));
    std::vector<int> chords;
    std::vector<int> attached;  // the vertices the tree's arcs attach, in that order

    // Attaches w by arc `by` (-1 for the root) and queues the free arcs at w.
    auto attach = [&](int w, int by) {
        s.inTree[w] = 1;
        for (std::size_t k = s.start[w]; k < s.start[w + 1]; ++k) {
            int x = s.arcs[k];
            if (s.isFree[x]) (x < by ? s.thisPass : s.nextPass).push(static_cast<std::size_t>(x));
        }
    };
    attach(root, -1);

    while (!s.thisPass.empty() || !s.nextPass.empty()) {
        if (s.thisPass.empty()) std::swap(s.thisPass, s.nextPass);
        int u = static_cast<int>(s.thisPass.popLargest());
        if (!s.isFree[u]) continue;
        int h = idxin_[u];
        int t = idxout_[u];
        s.isFree[u] = 0;
        --s.remaining;
        if (s.inTree[h] && s.inTree[t]) {
            chords.push_back(u);
        } else {
            int w = s.inTree[h] ? t : h;
            tree->addArc(u, h, t);
            attached.push_back(w);
            attach(w, u);
        }
    }
    // The tree's vertex set entered in ascending order at once: what addTreeArc would
    // give, without a search per arc.
    attached.push_back(root);
    putInOrder(attached, s.inTree.size());
    tree->vertices_ = std::move(attached);
    tree->vcount_ = static_cast<int>(Nnum_) + static_cast<int>(tree->vertices_.size());

    spanningTrees_[comp] = tree;
    chords_[comp] = std::move(chords);
    return s.remaining > 0;
}

bool Flow::setSpanningTree(int comp, std::vector<int>& free) {
    ForestState s = startForest(free);
    bool more = growSpanningTree(comp, s);
    free.erase(std::remove_if(free.begin(), free.end(), [&](int x) { return !s.isFree[x]; }),
               free.end());
    return more;
}

void Flow::setSpanningForest() {
    if (!status_["topology"]) {
        throw Failure("\n    Input Error! Flow topology is missing ...\n\n");
    }
    std::vector<int> free(Enum_);
    for (std::size_t i = 0; i < Enum_; ++i) free[i] = static_cast<int>(i);
    // One state for the whole forest, so that each component costs only its own arcs.
    ForestState s = startForest(free);
    while (growSpanningTree(nComp_, s)) nComp_ += 1;
}

// ---- basic cycles ------------------------------------------------------------------

int Flow::chordComponent(int chord) {
    if (chordComponent_.empty()) {
        for (const auto& [comp, chords] : chords_) {
            for (int c : chords) chordComponent_.emplace(c, comp);
        }
    }
    return chordComponent_[chord];
}

void Flow::setBasicCycles() {
    for (const auto& [comp, chords] : chords_) {
        (void)comp;
        for (int u : chords) setBasicCycle(u);
    }
}

// The closed walk from the chord's tail along the tree path to its head and back to the
// tail along the chord.
void Flow::setBasicCycle(int u) {
    const std::shared_ptr<Tree>& tree = spanningTrees_[chordComponent(u)];
    std::vector<int> walk = tree->path(idxout_[u], idxin_[u]);
    walk.push_back(idxout_[u]);
    basicCycles_[u] = std::move(walk);
    setUniquePathNotation(u);
}

// The cycle is oriented by its chord: the chord from tail to head, then the tree path
// from the head back to the tail, that is the walk of basicCycles_ read backwards. Each
// tree arc is marked forward when this orientation passes it from its tail to its head.
void Flow::setUniquePathNotation(int u) {
    std::vector<std::pair<int, bool>> notation{{u, true}};
    const std::vector<int>& walk = basicCycles_[u];
    const std::shared_ptr<Tree>& tree = spanningTrees_[chordComponent(u)];
    tree->indexEdges();
    // walk = tail, ..., head, tail; its last step is the chord itself.
    for (std::size_t k = walk.size() >= 2 ? walk.size() - 2 : 0; k > 0; --k) {
        int a = walk[k];
        int b = walk[k - 1];
        auto it = tree->edges_.find({b, a});
        if (it != tree->edges_.end()) notation.push_back(it->second);
    }
    cyclePaths_[u] = std::move(notation);
}

const std::vector<int>& Flow::basicCycle(int chord) {
    if (basicCycles_.count(chord) == 0) setBasicCycle(chord);
    return basicCycles_[chord];
}

const std::vector<std::pair<int, bool>>& Flow::cyclePath(int chord) {
    if (cyclePaths_.count(chord) == 0) setBasicCycle(chord);
    return cyclePaths_[chord];
}

// ---- components --------------------------------------------------------------------

void Flow::setConnectedComponents() {
    for (int c = 1; c <= nComp_; ++c) {
        const std::vector<int>& vertices = spanningTrees_[c]->vertices_;
        components_[c] = vertices;
        int position = 0;
        for (int v : vertices) {
            if (static_cast<std::size_t>(v) >= localPosition_.size()) localPosition_.resize(v + 1, -1);
            localPosition_[v] = position++;
        }
        incIdx_[c] = -1;
    }
    // A vertex lies in a component exactly when it has a local position.
    for (int v : idxnodes_) {
        bool inComponent = static_cast<std::size_t>(v) < localPosition_.size() && localPosition_[v] >= 0;
        if (!inComponent) isolatedVertices_.emplace_hint(isolatedVertices_.end(), v);
    }
}

std::map<int, int> Flow::localIndex(int c) {
    std::map<int, int> local;
    for (int v : components_[c]) local.emplace_hint(local.end(), v, localPosition_[v]);
    return local;
}

bool Flow::isComplete(int c) {
    if (aggmethod_ != "sum" && aggmethod_ != "average") return false;
    std::int64_t n = static_cast<std::int64_t>(components_[c].size());
    std::int64_t k = static_cast<std::int64_t>(chords_[c].size());
    return 2 * (n - 1 + k) == n * (n - 1);
}

// Rebuilds a path from a predecessor map in one walk over its entries in ascending key
// order, after printing the map as a trace.


// The cycle in the orientation of its path notation: the chord's tail, the chord, its
// head, then the tree arcs back to the tail (the walk of basicCycles_ read backwards).
std::string Flow::cycle2string(int u) {
    const std::vector<int>& walk = basicCycle(u);
    const std::vector<std::pair<int, bool>>& notation = cyclePath(u);
    std::ostringstream out;
    if (walk.empty()) return "";
    out << walk.front();
    std::size_t last = walk.size() - 1;
    for (std::size_t k = 0; k < notation.size() && k + 1 <= last; ++k) {
        out << "(" << (notation[k].second ? "" : "-") << notation[k].first << ")"
            << walk[last - (k + 1)];
    }
    return out.str();
}
