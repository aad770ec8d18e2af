#include "flow/Edgelist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>

#include "text/maps.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// printf-style "%g" formatting of the description texts.
std::string formatted(const char* format, double a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

// The largest absolute value, or -1 for no values (NaN values are passed over).
double largestMagnitude(const std::vector<double>& values) {
    double largest = -1.0;
    for (double f : values) largest = std::max(largest, std::fabs(f));
    return largest;
}

}  // namespace

Edgelist::Edgelist(std::string name) : name_(std::move(name)) {}

Edgelist::Edgelist(std::string name, std::size_t vertices, std::vector<int> heads, std::vector<int> tails,
                   std::vector<double> values)
    : name_(std::move(name)), idxin_(std::move(heads)), idxout_(std::move(tails)), df_(std::move(values)),
      Nnum_(vertices) {}

// ---- accessors -------------------------------------------------------------------

std::string Edgelist::getName() const { return name_; }
void Edgelist::setName(const std::string& name) { name_ = name; }

std::map<int, std::string> Edgelist::idx2name() const {
    std::map<int, std::string> names;
    for (std::size_t i = 0; i < vnames_.size() && i < idxnodes_.size(); ++i) names[idxnodes_[i]] = vnames_[i];
    return names;
}

void Edgelist::setVnames(const std::vector<std::string>& names) { vnames_ = names; }
int Edgelist::head(std::size_t i) const { return idxin_[i]; }
int Edgelist::tail(std::size_t i) const { return idxout_[i]; }
void Edgelist::setFlownorm(double norm) { flownorm_ = norm; }
bool Edgelist::isLoaded(const std::string& key) { return loaded_[key]; }

bool Edgelist::flowHasNegativeValue() const {
    return std::any_of(df_.begin(), df_.end(), [](double f) { return f < 0; });
}

// ---- appending and replacing arcs ------------------------------------------------

void Edgelist::idxin(int v) { idxin_.push_back(v); }
void Edgelist::idxout(int v) { idxout_.push_back(v); }

// The list forms move their argument in when nothing was appended before.
void Edgelist::idxin(std::vector<int> v) {
    if (idxin_.empty()) idxin_ = std::move(v);
    else idxin_.insert(idxin_.end(), v.begin(), v.end());
    Enum_ = idxin_.size();
}

void Edgelist::idxout(std::vector<int> v) {
    if (idxout_.empty()) idxout_ = std::move(v);
    else idxout_.insert(idxout_.end(), v.begin(), v.end());
}

void Edgelist::df(double x) { df_.push_back(x); }

void Edgelist::df(std::vector<double> x) {
    if (df_.empty()) df_ = std::move(x);
    else df_.insert(df_.end(), x.begin(), x.end());
    df_source_ = df_;
}

void Edgelist::reloadHeads(std::vector<int> v) {
    if (!v.empty()) idxin_ = std::move(v);
    Enum_ = idxin_.size();
}

void Edgelist::reloadTails(std::vector<int> v) {
    if (!v.empty()) idxout_ = std::move(v);
}

void Edgelist::reloadValues(std::vector<double> v) {
    if (!v.empty()) df_ = std::move(v);
    df_source_ = df_;
}

// ---- operations --------------------------------------------------------------------

void Edgelist::addNodes(std::vector<std::string> names) {
    const std::size_t count = names.size();
    for (std::size_t i = 0; i < count; ++i) idxnodes_.push_back(static_cast<int>(i));
    if (vnames_.empty()) vnames_ = std::move(names);
    else vnames_.insert(vnames_.end(), std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
    Nnum_ = count;
}

void Edgelist::replaceArcs(std::vector<int> heads, std::vector<int> tails, std::vector<double> values) {
    // Assigned directly: an empty list given to reload_* would stand for the current one.
    idxin_ = std::move(heads);
    idxout_ = std::move(tails);
    df_ = std::move(values);
    reloadHeads();
    reloadTails();
    reloadValues();
}

void Edgelist::dropArcsAt(const std::string& vertexName) {
    auto at = std::find(vnames_.begin(), vnames_.end(), vertexName);
    if (at != vnames_.end()) dropArcsAtVertex(static_cast<int>(at - vnames_.begin()));
}

void Edgelist::dropArcsAtVertex(int vertex) {
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> values;
    for (std::size_t i = 0; i < idxin_.size(); ++i) {
        if (idxin_[i] == vertex || idxout_[i] == vertex) continue;
        heads.push_back(idxin_[i]);
        tails.push_back(idxout_[i]);
        values.push_back(df_[i]);
    }
    replaceArcs(std::move(heads), std::move(tails), std::move(values));
}

void Edgelist::join(const std::shared_ptr<Edgelist>& other) { joinArcs(*other); }
void Edgelist::join(const std::unique_ptr<Edgelist>& other) { joinArcs(*other); }

// Appends the other list's arcs (taken to refer to this list's vertices once it has
// names) and names the result "this+other" through the virtual getName().
void Edgelist::joinArcs(Edgelist& other) {
    if (name_.empty()) {
        throw Failure("\n Edgelist has no name\n");
    }
    if (vnames_.empty()) addNodes(other.vnames_);
    idxin(other.idxin_);
    idxout(other.idxout_);
    df(other.df_);
    name_ = getName() + "+" + other.getName();
}

void Edgelist::multiply(double c) {
    for (double& f : df_) f *= c;
}

void Edgelist::makePositive() {
    for (std::size_t i = 0; i < df_.size(); ++i) {
        if (df_[i] < 0) {
            std::swap(idxin_[i], idxout_[i]);
            df_[i] = -df_[i];
        }
    }
}

void Edgelist::normalize(double norm) {
    loaded_["flownorm"] = false;
    if (norm <= 0) return;
    flownorm_ = norm;
    if (largestMagnitude(df_) <= 0) return;
    reloadValues(normalizedValues(norm));
    addToInfo("flownorm", formatted("flow normalized to: %g", norm));
}

// The largest absolute value is scaled to `norm`; all zeros (or no arcs) stay as they are.
std::vector<double> Edgelist::normalizedValues(double norm) const {
    const double largest = largestMagnitude(df_);
    if (largest <= 0) return df_;
    std::vector<double> scaled;
    scaled.reserve(df_.size());
    for (double f : df_) scaled.push_back(norm * f / largest);
    return scaled;
}

void Edgelist::logFlow() {
    if (std::any_of(df_.begin(), df_.end(), [](double f) { return f == 0; })) {
        throw Failure(" Can't take logarithm! Flow has zero values:\n   - flowvalues = [" + sjoin(df_, ',') + "]\n");
    }
    std::vector<double> logs;
    logs.reserve(df_.size());
    for (double f : df_) logs.push_back(std::log(f) / std::log(base_));
    reloadValues(std::move(logs));
}

void Edgelist::setAggmethod(const std::string& method) {
    loaded_["aggmethod"] = false;
    if (!method.empty()) {
        aggmethod_ = method;
        addToInfo("aggmethod", method);
    }
}

void Edgelist::addToInfo(const std::string& key, const std::string& text) {
    info_.emplace(key, text);
    loaded_[key] = true;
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
        pairs[i] = {std::min(h, t), std::max(h, t), h < t ? values[i] : -values[i]};
        largest = std::max(largest, pairs[i].hi);
        negative = negative || pairs[i].lo < 0;
    }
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
        for (const PairArc& a : in) ++start[a.*key + 1];
        for (std::size_t v = 0; v < keys; ++v) start[v + 1] += start[v];
        for (const PairArc& a : in) out[start[a.*key]++] = a;
    };
    // By the larger index into a second buffer, then by the smaller one back.
    std::vector<PairArc> byHi(arcs);
    countingPass(pairs, &PairArc::hi, byHi);
    countingPass(byHi, &PairArc::lo, pairs);
    return pairs;
}

}  // namespace

// Merges the arcs of every unordered vertex pair into one arc from the larger index
// to the smaller one, by sum or average. "undef" keeps the arcs as they are.
void Edgelist::checkAggmethod(const std::string& method) {
    static const std::vector<std::string> accepted{"sum", "average", "undef"};
    if (std::find(accepted.begin(), accepted.end(), method) != accepted.end()) return;
    std::ostringstream message;
    message << "\n  Input error (Edgelist::aggmethod_) = '" << method << "'\n"
            << "  Aggregation method should be: " << accepted << "\n\n";
    throw Failure(message.str(), Channel::out, method)
        .because("unknown aggregation method '" + method + "': use sum, average or undef");
}

void Edgelist::aggregate() {
    checkAggmethod(aggmethod_);
    if (aggmethod_ == "undef") return;
    const std::size_t arcs = std::min({idxin_.size(), idxout_.size(), df_.size()});
    const std::vector<PairArc> ordered = arcsInPairOrder(idxin_, idxout_, df_, arcs);
    const bool summing = aggmethod_ == "sum";
    std::vector<int> heads, tails;
    std::vector<double> values;
    heads.reserve(arcs);
    tails.reserve(arcs);
    values.reserve(arcs);
    for (std::size_t k = 0; k < arcs;) {
        const int lo = ordered[k].lo;
        const int hi = ordered[k].hi;
        double sum = 0;
        int count = 0;
        for (; k < arcs && ordered[k].lo == lo && ordered[k].hi == hi; ++k) {
            sum += ordered[k].value;
            ++count;
        }
        heads.push_back(lo);
        tails.push_back(hi);
        values.push_back(summing ? sum : sum / count);
    }
    replaceArcs(std::move(heads), std::move(tails), std::move(values));
}

// ---- checks ------------------------------------------------------------------------

void Edgelist::checkEdgelist() {
    checkName();
    checkNodes();
    checkSize();
    checkLoops();
}

void Edgelist::checkName() {
    if (name_.empty()) {
        throw Failure("\n  Error! Edgelist name is undefined .... exiting\n\n", Channel::err);
    }
}

void Edgelist::checkNodes() {
    if (vnames_.empty()) {
        throw Failure("  Input error! Edgelist::checkNodes()  Nodes are not loaded.\n\n");
    }
}

void Edgelist::checkSize() {
    if (idxin_.size() != idxout_.size() || idxin_.size() != df_.size()) {
        std::ostringstream message;
        message << "\nError! Wrong edge size. \n";
        showEdges(message, false, 10);
        throw Failure(message.str());
    }
}

void Edgelist::checkLoops() {
    for (std::size_t i = 0; i < idxin_.size() && i < idxout_.size(); ++i) {
        if (idxin_[i] == idxout_[i]) {
            throw Failure("  Loops are not allowed.\n  " + std::to_string(idxout_[i]) + " -> " +
                          std::to_string(idxin_[i]) + "\n");
        }
    }
}

void Edgelist::checkIdxs() {
    auto check = [this](const std::vector<int>& idxs, const char* label) {
        for (std::size_t i = 0; i < idxs.size(); ++i) {
            if (static_cast<std::size_t>(idxs[i]) >= Nnum_) {
                std::ostringstream message;
                message << " \nInput error. Index to big! Should be less then " << Nnum_ << "\n"
                        << label << static_cast<std::uint64_t>(idxs[i]) << " at position " << i << ".\n\n";
                throw Failure(message.str());
            }
        }
    };
    check(idxin_, "   idx_in = ");
    check(idxout_, "   idx_out = ");
}

// ---- printers ----------------------------------------------------------------------

void Edgelist::showEdgelist(std::ostream& out, bool source, int indent) {
    makePositive();
    const std::vector<double>& values = source ? df_source_ : df_;
    out << std::setw(indent + 6) << "  Showing edgelist: (" << name_ << "): " << "\n";
    if (!vnames_.empty()) {
        out << std::setw(indent) << "    names: ";
        out << "{" << sjoin(vnames_, ',') << "}";
        out << " (size: " << vnames_.size() << ")" << "\n";
    }
    if (Nnum_ != 0) {
        printArcLists(out, values, indent);
    } else {
        out << "    edges: {}" << "\n";
    }
    out << "\n";
}

void Edgelist::showEdges(std::ostream& out, bool source, int indent) const {
    const std::vector<double>& values = source ? df_source_ : df_;
    out << std::setw(indent + 6) << "  Showing edges: (" << name_ << ")" << "\n";
    printArcLists(out, values, indent);
}

void Edgelist::printArcLists(std::ostream& out, const std::vector<double>& values, int indent) const {
    out << std::setw(indent) << "    idxin: ";
    out << "{" << sjoin(idxin_, ',') << "}";
    out << " (size: " << idxin_.size() << ")" << "\n";
    out << std::setw(indent) << "   idxout: ";
    out << "{" << sjoin(idxout_, ',') << "}";
    out << "\n";
    out << std::setw(indent) << "       df: " << "{" << sjoin(values, ',') << "}" << "\n";
}
