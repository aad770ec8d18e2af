#include "flow/Edgelist.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>

#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// The largest absolute value, or -1 for no values (NaN values are passed over).
double largestMagnitude(const std::vector<double>& values) {
    double largest = -1.0;
    // The running maximum has to be the first argument: std::max returns its first argument when
    // the comparison is false, as it is with NaN. Swapped, one NaN would replace the maximum found
    // so far.
    for (double f : values) largest = std::max(largest, std::fabs(f));
    return largest;
}

}  // namespace

Edgelist::Edgelist(std::string name, std::size_t vertexCount, Arcs arcs)
    : name_(std::move(name)), vertexCount_(vertexCount), arcs_(std::move(arcs)) {}

// ---- settings ----------------------------------------------------------------------

void Edgelist::rename(std::string name) { name_ = std::move(name); }
void Edgelist::setVertexNames(std::vector<std::string> names) { vertexNames_ = std::move(names); }
void Edgelist::setBase(double base) { base_ = base; }

void Edgelist::setAggregation(const std::string& method) {
    if (!method.empty()) aggregation_ = method;
}

// ---- vertices and arcs -------------------------------------------------------------

void Edgelist::addVertices(std::vector<std::string> names) {
    vertexCount_ = names.size();
    if (vertexNames_.empty()) vertexNames_ = std::move(names);
    else vertexNames_.insert(vertexNames_.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
}

void Edgelist::appendArcs(Arcs&& arcs) { arcs_.append(std::move(arcs)); }
void Edgelist::replaceArcs(Arcs arcs) { arcs_ = std::move(arcs); }

void Edgelist::addToArcValues(const std::vector<double>& delta) {
    for (std::size_t i = 0; i < arcs_.size(); ++i) arcs_.values[i] += delta[i];
}

void Edgelist::dropArcsAtVertex(int vertex) {
    Arcs kept;
    for (std::size_t i = 0; i < arcs_.size(); ++i) {
        if (arcs_.heads[i] == vertex || arcs_.tails[i] == vertex) continue;
        kept.push(arcs_.tails[i], arcs_.heads[i], arcs_.values[i], arcs_.weight(i));
    }
    replaceArcs(std::move(kept));
}

void Edgelist::join(const Edgelist& other) {
    if (name_.empty()) {
        throw Failure("\n Edgelist has no name\n");
    }
    if (vertexNames_.empty()) addVertices(other.vertexNames_);
    arcs_.append(other.arcs_);
    name_ += "+" + other.name_;
}

// ---- operations on the values ------------------------------------------------------

void Edgelist::multiply(double c) {
    for (double& f : arcs_.values) f *= c;
}

// The largest absolute value is scaled to `norm`; all zeros (or no arcs) stay as they are.
std::vector<double> Edgelist::normalizedValues(double norm) const {
    const std::vector<double>& values = arcs_.values;
    const double largest = largestMagnitude(values);
    if (largest <= 0) return values;
    std::vector<double> scaled;
    scaled.reserve(values.size());
    for (double f : values) scaled.push_back(norm * f / largest);
    return scaled;
}

namespace {

// One arc as the merge reads it: its pair (smaller index, larger index) and its value in
// the orientation from the larger index to the smaller.
struct PairArc {
    int lo;
    int hi;
    double value;
};

// The first `arcs` arcs ordered by their pair, and within a pair in arc order, so that
// every sum adds its contributions in the arcs' order. Two stable counting passes (by
// larger, then by smaller index) when the indexes are small non-negative numbers, as they
// are for vertices; a stable comparison sort otherwise. The arcs are moved whole, so the
// merge then reads them in order.
std::vector<PairArc> arcsInPairOrder(const std::vector<int>& heads, const std::vector<int>& tails,
                                     const std::vector<double>& values, std::size_t arcs) {
    std::vector<PairArc> pairs(arcs);
    int largest = -1;
    bool negative = false;
    for (std::size_t i = 0; i < arcs; ++i) {
        const int h = heads[i];
        const int t = tails[i];
        // An arc whose head is the smaller index already runs from larger to smaller and keeps its
        // value; otherwise the sign flips. An arc from 1 to 4 with value 3 becomes the pair (1, 4)
        // with -3.
        pairs[i] = {std::min(h, t), std::max(h, t), h < t ? values[i] : -values[i]};
        largest = std::max(largest, pairs[i].hi);
        negative = negative || pairs[i].lo < 0;
    }
    // Bounds the counting table by the number of arcs: 100 arcs allow indexes up to 1424. Without
    // arcs, `largest` is still -1 and converts to a huge number, so the empty list leaves here.
    if (negative || static_cast<std::size_t>(largest) > 4 * arcs + 1024) {
        std::stable_sort(pairs.begin(), pairs.end(), [](const PairArc& a, const PairArc& b) {
            return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi;
        });
        return pairs;
    }
    const std::size_t keys = static_cast<std::size_t>(largest) + 1;
    std::vector<std::size_t> start(keys + 1);
    auto countingPass = [&start, keys](const std::vector<PairArc>& in, int PairArc::*key, std::vector<PairArc>& out) {
        std::fill(start.begin(), start.end(), 0);
        // Counts go one slot up, so that the running sums turn start[v] into the first output
        // position of key v. Keys 0, 2, 0 give start = 0, 2, 2, 3: the zeros go to places 0 and 1,
        // the 2 to place 2.
        for (const PairArc& a : in) ++start[a.*key + 1];
        for (std::size_t v = 0; v < keys; ++v) start[v + 1] += start[v];
        // Advancing the position after each write keeps equal keys in input order, which the
        // second pass relies on.
        for (const PairArc& a : in) out[start[a.*key]++] = a;
    };
    // By the larger index into a second buffer, then by the smaller one back.
    std::vector<PairArc> byHi(arcs);
    // The less significant key goes first: the stable pass by `lo` then keeps the `hi` order
    // within each `lo`. Reversed, the result would be ordered by the larger index first.
    countingPass(pairs, &PairArc::hi, byHi);
    countingPass(byHi, &PairArc::lo, pairs);
    return pairs;
}

// The arcs ordered by pair merged into one arc a pair (from the larger index to the smaller,
// weighing 1, as a hierarchy file's): the pair's sum, or with `average` that sum over the
// pair's count, its arcs' total weight where `weights` (ordered alike, their sign turned
// with their arc) are given, else their number.
Arcs mergedPairs(const std::vector<PairArc>& ordered, const std::vector<PairArc>& weights, bool average) {
    const std::size_t arcs = ordered.size();
    Arcs merged;
    merged.reserve(arcs);
    for (std::size_t k = 0; k < arcs;) {
        const int lo = ordered[k].lo;
        const int hi = ordered[k].hi;
        double sum = 0;
        double count = 0;
        for (; k < arcs && ordered[k].lo == lo && ordered[k].hi == hi; ++k) {
            sum += ordered[k].value;
            count += weights.empty() ? 1.0 : std::fabs(weights[k].value);
        }
        merged.push(hi, lo, average ? sum / count : sum);
    }
    return merged;
}

}  // namespace

void Edgelist::checkAggregation(const std::string& method) {
    static const std::vector<std::string> accepted{"sum", "average", "undef"};
    if (std::find(accepted.begin(), accepted.end(), method) != accepted.end()) return;
    std::ostringstream message;
    message << "\n  Input error (Edgelist::aggmethod_) = '" << method << "'\n"
            << "  Aggregation method should be: " << accepted << "\n\n";
    throw Failure(message.str(), Channel::out, method)
        .because("unknown aggregation method '" + method + "': use sum, average or undef");
}

void Edgelist::aggregate() {
    checkAggregation(aggregation_);
    if (aggregation_ == "undef") return;
    const std::size_t arcs = std::min({arcs_.heads.size(), arcs_.tails.size(), arcs_.values.size()});
    const bool average = aggregation_ == "average";
    if (!arcs_.weighted()) {
        replaceArcs(mergedPairs(arcsInPairOrder(arcs_.heads, arcs_.tails, arcs_.values, arcs), {}, average));
        return;
    }
    // An arc of weight k merges as k copies of itself: the pair's sum is that of weight * value,
    // its average that sum over the sum of the weights. The weights are ordered by pair
    // alongside the values (a second ordering pass, taken only for weighted arcs).
    std::vector<double> scaled(arcs);
    for (std::size_t i = 0; i < arcs; ++i) scaled[i] = arcs_.values[i] * arcs_.weights[i];
    const std::vector<PairArc> ordered = arcsInPairOrder(arcs_.heads, arcs_.tails, scaled, arcs);
    scaled = std::vector<double>();
    const std::vector<PairArc> weights =
        average ? arcsInPairOrder(arcs_.heads, arcs_.tails, arcs_.weights, arcs) : std::vector<PairArc>();
    replaceArcs(mergedPairs(ordered, weights, average));
}

// ---- checks ------------------------------------------------------------------------

void Edgelist::checkEdgelist() const {
    checkName();
    checkNodes();
    checkSize();
    checkLoops();
}

void Edgelist::checkName() const {
    if (name_.empty()) {
        throw Failure("\n  Error! Edgelist name is undefined .... exiting\n\n", Channel::err);
    }
}

void Edgelist::checkNodes() const {
    if (vertexNames_.empty()) {
        throw Failure("  Input error! Edgelist::checkNodes()  Nodes are not loaded.\n\n");
    }
}

void Edgelist::checkSize() const {
    if (arcs_.heads.size() != arcs_.tails.size() || arcs_.heads.size() != arcs_.values.size()) {
        std::ostringstream message;
        message << "\nError! Wrong edge size. \n";
        showEdges(message, 10);
        throw Failure(message.str());
    }
}

void Edgelist::checkLoops() const {
    for (std::size_t i = 0; i < arcs_.heads.size() && i < arcs_.tails.size(); ++i) {
        if (arcs_.heads[i] == arcs_.tails[i]) {
            throw Failure("  Loops are not allowed.\n  " + std::to_string(arcs_.tails[i]) + " -> " +
                          std::to_string(arcs_.heads[i]) + "\n");
        }
    }
}

// ---- printers ----------------------------------------------------------------------

void Edgelist::showEdgelist(std::ostream& out, int indent) const {
    out << std::setw(indent + 6) << "  Showing edgelist: (" << name_ << "): " << "\n";
    if (!vertexNames_.empty()) {
        out << std::setw(indent) << "    names: ";
        out << "{" << sjoin(vertexNames_, ',') << "}";
        out << " (size: " << vertexNames_.size() << ")" << "\n";
    }
    if (vertexCount_ != 0) {
        Arcs positive = arcs_;
        for (std::size_t i = 0; i < positive.values.size(); ++i) {
            if (positive.values[i] < 0) {
                std::swap(positive.heads[i], positive.tails[i]);
                positive.values[i] = -positive.values[i];
            }
        }
        printArcLists(out, positive, indent);
    } else {
        out << "    edges: {}" << "\n";
    }
    out << "\n";
}

void Edgelist::showEdges(std::ostream& out, int indent) const {
    out << std::setw(indent + 6) << "  Showing edges: (" << name_ << ")" << "\n";
    printArcLists(out, arcs_, indent);
}

void Edgelist::printArcLists(std::ostream& out, const Arcs& arcs, int indent) {
    out << std::setw(indent) << "    idxin: ";
    out << "{" << sjoin(arcs.heads, ',') << "}";
    out << " (size: " << arcs.heads.size() << ")" << "\n";
    out << std::setw(indent) << "   idxout: ";
    out << "{" << sjoin(arcs.tails, ',') << "}";
    out << "\n";
    out << std::setw(indent) << "       df: " << "{" << sjoin(arcs.values, ',') << "}" << "\n";
}
