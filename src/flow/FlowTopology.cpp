// Flow topology: adjacency lists and net inflows, the spanning forest with its chords, and
// the connected components.
#include <algorithm>
#include <numeric>
#include <cstdint>

#include "flow/Flow.h"
#include "flow/IndexQueue.h"
#include "text/Position.h"
#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

// The vertices' order by name, from which the tables keyed by name are filled in their own
// order and vertexIndex() is derived (index -> name is vertexNames() itself), and whether
// the names are distinct.
void Flow::setVertexMaps() {
    const std::vector<std::string>& names = vertexNames();
    nameOrder_.resize(vertexCount());
    std::iota(nameOrder_.begin(), nameOrder_.end(), 0);
    if (namedByPlace()) {
        // Vertex v is "L.(v + 1)": the names sort as the places' texts.
        std::vector<int> places = placesInTextOrder(static_cast<int>(nameOrder_.size()));
        for (std::size_t k = 0; k < places.size(); ++k) nameOrder_[k] = places[k] - 1;
    } else {
        std::sort(nameOrder_.begin(), nameOrder_.end(), [&names](int a, int b) {
            int order = names[a].compare(names[b]);
            return order != 0 ? order < 0 : a < b;
        });
    }
    nameRank_.assign(names.size(), -1);
    distinctNames_ = true;
    for (std::size_t k = 0; k < nameOrder_.size(); ++k) {
        const int v = nameOrder_[k];
        nameRank_[v] = static_cast<int>(k);
        if (k + 1 < nameOrder_.size() && names[nameOrder_[k + 1]] == names[v]) distinctNames_ = false;
    }
}

std::map<std::string, int> Flow::vertexIndex() const {
    const std::vector<std::string>& names = vertexNames();
    std::map<std::string, int> index;
    for (std::size_t k = 0; k < nameOrder_.size(); ++k) {
        const int v = nameOrder_[k];
        if (k + 1 < nameOrder_.size() && names[nameOrder_[k + 1]] == names[v]) continue;
        index.emplace_hint(index.end(), names[v], v);
    }
    return index;
}

const std::string& Flow::vertexName(int v) const {
    static const std::string none;
    const std::vector<std::string>& names = vertexNames();
    const bool named = v >= 0 && static_cast<std::size_t>(v) < std::min(vertexCount(), names.size());
    return named ? names[v] : none;
}

bool Flow::namedByPlace() const {
    const std::vector<std::string>& names = vertexNames();
    if (vertexCount() != names.size()) return false;
    int firstLevel = 0;
    for (std::size_t v = 0; v < names.size(); ++v) {
        const std::optional<Position> position = parsePosition(names[v]);
        if (!position) return false;
        if (v == 0) firstLevel = position->level;
        if (position->level != firstLevel || position->place != static_cast<int>(v) + 1) return false;
    }
    return true;
}

void Flow::setTopology() {
    if (stage_ == Stage::empty) {
        throw Failure("\n   Input Error! Edges are not loaded.\n");
    }
    const std::size_t vertices = vertexCount();
    const std::size_t arcTotal = arcCount();
    const std::vector<int>& heads = arcs().heads;
    const std::vector<int>& tails = arcs().tails;
    const std::vector<double>& values = arcs().values;
    // Arcs leaving each vertex counted, then their heads placed in arc order.
    outStart_.assign(vertices + 2, 0);
    for (std::size_t i = 0; i < arcTotal; ++i) ++outStart_[tails[i] + 1];
    for (std::size_t v = 0; v + 1 < outStart_.size(); ++v) outStart_[v + 1] += outStart_[v];
    outHeads_.resize(arcTotal);
    std::vector<std::size_t> fill(outStart_.begin(), outStart_.end() - 1);
    // Net inflows summed per vertex in arc order (0 for a vertex on no arc). An arc may
    // name the vertex just past the names, which then gets its entry too.
    flowDiff_.assign(vertices + 1, 0.0);
    bool pastNames = false;
    const bool weighted = arcs().weighted();
    if (weighted) outWeights_.resize(arcTotal);
    for (std::size_t i = 0; i < arcTotal; ++i) {
        int h = heads[i];
        int t = tails[i];
        double f = values[i];
        if (weighted) {
            f *= arcs().weights[i];
            outWeights_[fill[t]] = arcs().weights[i];
        }
        outHeads_[fill[t]++] = h;
        flowDiff_[h] += f;
        flowDiff_[t] -= f;
        pastNames = pastNames || static_cast<std::size_t>(std::max(h, t)) == vertices;
    }
    if (!pastNames) flowDiff_.pop_back();
    potential_.assign(flowDiff_.size(), 0.0);  // one per vertex, as the inflows; the solvers fill it
    setVertexMaps();
    stage_ = Stage::made;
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

Flow::ForestState Flow::startForest(const std::vector<int>& free) const {
    const std::size_t arcTotal = arcCount();
    const std::size_t vertices = vertexCount();
    const std::vector<int>& heads = arcs().heads;
    const std::vector<int>& tails = arcs().tails;
    ForestState s(arcTotal);
    int maxVertex = static_cast<int>(vertices);
    for (int x : free) maxVertex = std::max({maxVertex, heads[x], tails[x]});
    std::size_t nv = static_cast<std::size_t>(maxVertex) + 1;
    s.start.assign(nv + 1, 0);
    s.isFree.assign(arcTotal, 0);
    s.inTree.assign(nv, 0);
    for (int x : free) {
        ++s.start[heads[x] + 1];
        if (tails[x] != heads[x]) ++s.start[tails[x] + 1];
        s.isFree[x] = 1;
    }
    for (std::size_t v = 0; v < nv; ++v) s.start[v + 1] += s.start[v];
    s.arcs.resize(s.start[nv]);
    std::vector<std::size_t> fill(s.start.begin(), s.start.end() - 1);
    for (int x : free) {
        s.arcs[fill[heads[x]]++] = x;
        if (tails[x] != heads[x]) s.arcs[fill[tails[x]]++] = x;
    }
    s.order = free;
    if (!std::is_sorted(s.order.begin(), s.order.end())) std::sort(s.order.begin(), s.order.end());
    s.top = s.order.size();
    s.remaining = s.order.size();
    return s;
}

bool Flow::growSpanningTree(ForestState& s) {
    if (s.remaining == 0) return false;
    const std::vector<int>& heads = arcs().heads;
    const std::vector<int>& tails = arcs().tails;
    while (!s.isFree[s.order[s.top - 1]]) --s.top;
    int root = tails[s.order[s.top - 1]];
    SpanningTree tree;
    std::vector<int>& chords = tree.chords;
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
        int h = heads[u];
        int t = tails[u];
        s.isFree[u] = 0;
        --s.remaining;
        if (s.inTree[h] && s.inTree[t]) {
            chords.push_back(u);
        } else {
            int w = s.inTree[h] ? t : h;
            tree.arcs.push_back(u);
            attached.push_back(w);
            attach(w, u);
        }
    }
    // The tree's vertex set entered in ascending order at once, without a search per arc.
    attached.push_back(root);
    putInOrder(attached, s.inTree.size());
    tree.vertices = std::move(attached);
    trees_.push_back(std::move(tree));
    return s.remaining > 0;
}

void Flow::setSpanningForest() {
    std::vector<int> free(arcCount());
    std::iota(free.begin(), free.end(), 0);
    // One state for the whole forest, so that each component costs only its own arcs.
    ForestState s = startForest(free);
    while (growSpanningTree(s)) {
    }
}

// ---- components --------------------------------------------------------------------

void Flow::setConnectedComponents() {
    for (int c = 1; c <= componentCount(); ++c) {
        const std::vector<int>& vertices = componentVertices(c);
        int position = 0;
        for (int v : vertices) {
            if (static_cast<std::size_t>(v) >= localPosition_.size()) localPosition_.resize(v + 1, -1);
            localPosition_[v] = position++;
        }
        incIdx_[c] = -1;
    }
    // A vertex lies in a component exactly when it has a local position.
    for (int v = 0; v < static_cast<int>(vertexCount()); ++v) {
        bool inComponent = static_cast<std::size_t>(v) < localPosition_.size() && localPosition_[v] >= 0;
        if (!inComponent) isolatedVertices_.emplace_hint(isolatedVertices_.end(), v);
    }
}

bool Flow::isComplete(int c) const {
    if (aggregation() != "sum" && aggregation() != "average") return false;
    std::int64_t n = static_cast<std::int64_t>(component(c).vertices.size());
    std::int64_t k = static_cast<std::int64_t>(component(c).chords.size());
    return 2 * (n - 1 + k) == n * (n - 1);
}
