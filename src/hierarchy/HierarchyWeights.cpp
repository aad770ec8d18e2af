// Preference arcs per parent, initial weights, flow norms and the level weight tables.
#include <algorithm>
#include <exception>
#include <iomanip>
#include <sstream>
#include <string_view>

#include "hierarchy/Hierarchy.h"
#include "input/ArcText.h"
#include "text/Failure.h"
#include "text/FailureLog.h"
#include "text/Position.h"
#include "text/Threads.h"
#include "text/maps.h"
#include "text/numbers.h"
#include "text/strings.h"

namespace {

// The message about an arc end that is not a child of the parent, with the children as read.
[[noreturn]] void notAChild(const std::string& parentPos, std::string_view end, const NameGroups& children) {
    std::ostringstream message;
    message << "\n\n" << std::setw(8) << parentPos << " has not a child " << end << " ... exiting!\n\n";
    showMMap(message, children, "Children: (input)", 7, 2);
    throw Failure(message.str(), Channel::out, std::string(end));
}

// Parts' arcs refer to the positions of the parent's children's level by index: each arc has
// its two ends and its value, and every end is one of those positions.
void checkPartArcs(const PreferenceArcs& arcs, std::size_t vertices) {
    if (arcs.heads.size() != arcs.tails.size() || arcs.heads.size() != arcs.values.size()) {
        throw Failure("\n  Input error! The arcs of parent " + arcs.parent + " have " + std::to_string(arcs.heads.size()) +
                      " heads, " + std::to_string(arcs.tails.size()) + " tails and " +
                      std::to_string(arcs.values.size()) + " values.\n");
    }
    if (!arcs.lines.empty() && arcs.lines.size() != arcs.values.size()) {
        throw Failure("\n  Input error! The arcs of parent " + arcs.parent + " have " + std::to_string(arcs.values.size()) +
                      " values and " + std::to_string(arcs.lines.size()) + " lines.\n");
    }
    for (const std::vector<int>* ends : {&arcs.heads, &arcs.tails}) {
        for (const int end : *ends) {
            if (end >= 0 && static_cast<std::size_t>(end) < vertices) continue;
            throw Failure("\n  Input error! Parent " + arcs.parent + " has an arc on vertex " + std::to_string(end) +
                          ", not one of the " + std::to_string(vertices) + " positions of its children's level.\n");
        }
    }
}

}  // namespace

// Checks an arc end's position; gives its vertex index on `childLevel`, or -1 when the end
// is an existing position that is not written as a node of that level.
int Hierarchy::arcVertex(std::string_view end, int childLevel, const NodeNames* names) const {
    const std::optional<Position> position = parsePosition(end);
    const bool exists = position && position->level <= levelCount_ &&
                        position->place <= levelStart_[position->level + 1] - levelStart_[position->level];
    if (!exists && names) {
        const std::string resolved = names->resolve(std::string(end));
        if (resolved != end) return arcVertex(resolved, childLevel, nullptr);
    }
    if (!position) {
        checkPositionStructure(std::string(end));
        checkPositionExistence(std::string(end));
        return -1;
    }
    const int level = position->level;
    const int place = position->place;
    if (level > levelCount_) throw Failure("  Level '" + std::to_string(level) + "' does not exists. \n", Channel::out, std::string(end));
    if (!exists) throw Failure("  Position '" + std::string(end) + "' does not exists.\n", Channel::out, std::string(end));
    return level == childLevel ? place - 1 : -1;
}

NodeNames Hierarchy::nodeNames() const {
    std::vector<std::pair<std::string, Position>> nodes;
    nodes.reserve(idx2name_.size());
    for (std::size_t node = 0; node < idx2name_.size(); ++node) {
        if (const std::optional<Position> position = parsePosition(idx2pos_[node])) nodes.emplace_back(idx2name_[node], *position);
    }
    std::vector<int> sizes;
    for (int level = 1; level <= levelCount_; ++level) sizes.push_back(levelStart_[level + 1] - levelStart_[level]);
    return NodeNames(std::move(nodes), std::move(sizes));
}

double Hierarchy::storedJudgement(std::string_view number) const {
    double value = 0.0;
    if (scale_ == Scale::ratio) {
        readRatio(number, value);  // checked by the file's reader
        return intensityOfRatio(value, base_);
    }
    readDouble(number, value);
    return value;
}

double Hierarchy::largestJudgement() const {
    double largest = 0;
    for (const auto& [parent, list] : preferences_) {
        for (const double value : list.arcs().values) largest = std::max(largest, std::abs(value));
    }
    return largest;
}

// A parent's arc lists are read in pieces, on as many threads as there are (OpenMP): a long
// list is cut at arc boundaries, and the pieces of all parents are read side by side, each
// into its own vectors, then joined in order. A failure is kept with its piece, and the
// first one in the order of the file is the one thrown, as a reading in order would.
struct Hierarchy::ArcPiece {
    std::string_view text;
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> values;
    std::exception_ptr failure;  // the first failure of the piece; the arcs before it are read
    bool read = false;           // read (up to its failure, if any)
    FailureLog failures;         // read on: the failures of its arcs, every other arc read
};

struct Hierarchy::ParentArcs {
    const std::string* position;
    int parent;
    int childLevel;
    std::size_t firstPiece;
    std::size_t pieceEnd;
    std::exception_ptr failure;  // the parent's position names no node
};

void Hierarchy::setPreferences(const std::multimap<std::string, std::string>& preferences, const NameGroups& children,
                               FailureLog* log) {
    std::vector<ArcPiece> pieces;
    const bool readOn = log != nullptr;
    const std::vector<ParentArcs> parents = cutPreferences(preferences, pieces, readOn);
    if (readOn) {
        // Reading on (--check), the arcs are read with the names of the nodes at once, and
        // an end that fails is logged.
        const NodeNames names = nodeNames();
        readArcPieces(pieces, parents, children, &names, true);
    } else {
        readArcPieces(pieces, parents, children, nullptr, false);
        // An arc end that is not a position fails a piece: it is read again with the names
        // of the nodes, which a file written by positions never gathers.
        bool failed = false;
        for (ArcPiece& piece : pieces) {
            if (!piece.failure) continue;
            piece = ArcPiece{piece.text, {}, {}, {}, nullptr, false, {}};
            failed = true;
        }
        if (failed) {
            const NodeNames names = nodeNames();
            readArcPieces(pieces, parents, children, &names, false);
        }
    }
    for (const ParentArcs& p : parents) {
        if (p.failure) {
            FailureLog::readOn(log, [&] { std::rethrow_exception(p.failure); });
            continue;
        }
        std::vector<int> heads;
        std::vector<int> tails;
        std::vector<double> values;
        for (std::size_t k = p.firstPiece; k < p.pieceEnd; ++k) {
            const std::exception_ptr failure = pieces[k].failure;
            for (Failure& arc : pieces[k].failures.take()) log->add(std::move(arc));  // kept only when reading on
            appendArcs(heads, tails, values, std::move(pieces[k]));
            if (failure) std::rethrow_exception(failure);
        }
        preferences_.emplace(p.parent, Edgelist(*p.position, arcNames(p.parent).size(),
                                                Arcs{std::move(tails), std::move(heads), std::move(values)}));
    }
}

// The parents in order with their pieces; ends at a parent whose position names no node
// (reading on, goes past it).
std::vector<Hierarchy::ParentArcs> Hierarchy::cutPreferences(const std::multimap<std::string, std::string>& preferences,
                                                             std::vector<ArcPiece>& pieces, bool readOn) {
    std::vector<ParentArcs> parents;
    for (auto it = preferences.begin(); it != preferences.end();) {
        auto end = preferences.upper_bound(it->first);
        ParentArcs p{&it->first, -1, 0, pieces.size(), pieces.size(), nullptr};
        try {
            p.parent = nodeIndex(it->first);
        } catch (...) {
            p.failure = std::current_exception();
            parents.push_back(p);
            if (!readOn) break;
            it = end;
            continue;
        }
        p.childLevel = childLevel_.count(p.parent) ? childLevel_[p.parent] : 0;
        levelPositions_.emplace(p.childLevel, nullptr);  // the level's positions are its run of idx2pos_
        for (; it != end; ++it) {
            for (std::string_view text : arcText::arcListPieces(it->second, pieceCount(it->second.size()))) pieces.push_back(ArcPiece{text, {}, {}, {}, nullptr, false, {}});
        }
        p.pieceEnd = pieces.size();
        parents.push_back(p);
    }
    return parents;
}

void Hierarchy::readArcPieces(std::vector<ArcPiece>& pieces, const std::vector<ParentArcs>& parents,
                              const NameGroups& children, const NodeNames* names, bool readOn) const {
    std::vector<const ParentArcs*> owner(pieces.size());
    std::size_t bytes = 0;
    for (const ParentArcs& p : parents) {
        for (std::size_t k = p.firstPiece; k < p.pieceEnd; ++k) {
            owner[k] = &p;
            if (!pieces[k].read) bytes += pieces[k].text.size();
        }
    }
    // Threads pay for themselves from about a megabyte of arc text.
    forEachIndex(static_cast<std::ptrdiff_t>(pieces.size()), bytes > (std::size_t{1} << 20), [&](std::ptrdiff_t k) {
        if (pieces[k].read) return;
        pieces[k].read = true;
        try {
            readArcPiece(pieces[k], *owner[k]->position, owner[k]->childLevel, children, names, readOn);
        } catch (...) {
            pieces[k].failure = std::current_exception();
        }
    });
}

// Reads the piece's arcs in order up to the first that fails (reading on: every arc, the
// failures kept with the piece). The reader has checked that every arc holds a ":", so the
// piece holds at least as many as it has arcs (as many for arcs as written).
void Hierarchy::readArcPiece(ArcPiece& piece, const std::string& parentPos, int childLevel,
                             const NameGroups& children, const NodeNames* names, bool readOn) const {
    const std::size_t arcs = countOf(piece.text, ':');
    piece.heads.reserve(arcs);
    piece.tails.reserve(arcs);
    piece.values.reserve(arcs);
    FailureLog* log = readOn ? &piece.failures : nullptr;
    auto add = [&](std::string_view first, std::string_view second, double intensity) {
        FailureLog::readOn(log, [&] {
            const int head = arcVertex(first, childLevel, names);
            const int tail = arcVertex(second, childLevel, names);
            if (head < 0) notAChild(parentPos, first, children);
            if (tail < 0) notAChild(parentPos, second, children);
            piece.heads.push_back(head);
            piece.tails.push_back(tail);
            piece.values.push_back(intensity);
        });
    };
    auto written = [this, &add](const arcText::WrittenArc& arc) {
        add(arc.first, arc.second, storedJudgement(arc.number));
        return true;
    };
    // A ratio is read from the text after the arc's first ":", as the reader checked it.
    const bool ratio = scale_ == Scale::ratio;
    arcText::forEachArc(piece.text, written, [this, ratio, &add](std::string_view text) {
        const auto stored = [&](double intensity) {
            return ratio ? storedJudgement(text.substr(std::min(text.find(':') + 1, text.size()))) : intensity;
        };
        if (const std::optional<arcText::ArcView> arc = arcText::plainArcOf(text)) {
            add(arc->first, arc->second, stored(arc->intensity));
        } else {
            const auto [ends, intensity] = arcText::arcOf(text);
            add(ends.first, ends.second, stored(intensity));
        }
        return true;
    });
}

void Hierarchy::appendArcs(std::vector<int>& heads, std::vector<int>& tails, std::vector<double>& values,
                           ArcPiece&& piece) {
    if (heads.empty()) {  // the first piece moves in
        heads = std::move(piece.heads);
        tails = std::move(piece.tails);
        values = std::move(piece.values);
        return;
    }
    heads.insert(heads.end(), piece.heads.begin(), piece.heads.end());
    tails.insert(tails.end(), piece.tails.begin(), piece.tails.end());
    values.insert(values.end(), piece.values.begin(), piece.values.end());
}

void Hierarchy::setPreferenceArcs(std::vector<PreferenceArcs> preferences) {
    for (PreferenceArcs& arcs : preferences) {
        const int parent = nodeIndex(arcs.parent);
        const int level = childLevel(parent);
        if (level > 0) levelPositions_.emplace(level, nullptr);  // the level's positions are its run of idx2pos_
        const std::size_t vertices = arcNames(parent).size();
        checkPartArcs(arcs, vertices);
        if (!arcs.lines.empty()) judgementLines_.emplace(parent, std::move(arcs.lines));
        preferences_.emplace(parent, Edgelist(std::move(arcs.parent), vertices,
                                              Arcs{std::move(arcs.tails), std::move(arcs.heads), std::move(arcs.values),
                                                   std::move(arcs.weights)}));
    }
}

Span<std::string> Hierarchy::arcNames(int parent) const {
    auto level = childLevel_.find(parent);
    if (level == childLevel_.end()) return {};
    auto positions = levelPositions_.find(level->second);
    if (positions == levelPositions_.end()) return {};
    if (positions->second) return *positions->second;
    const std::size_t first = static_cast<std::size_t>(levelStart_.at(level->second));
    const std::size_t end = static_cast<std::size_t>(levelStart_.at(level->second + 1));
    return {idx2pos_.data() + first, end - first};
}

// Initial weights are those of the first level: a negative one is refused, one given to a
// node of another level is left out with a warning (it would scale its children's arcs).
void Hierarchy::loadInitialWeights(const std::map<std::string, double>& weights, FailureLog* log) {
    for (const auto& kv : weights) {
        FailureLog::readOn(log, [&] { loadInitialWeight(kv.first, kv.second); });
    }
}

void Hierarchy::loadInitialWeight(const std::string& pos, double weight) {
    const int node = nodeIndex(pos);
    if (weight < 0) {
        std::string message = "\n  Input error! The initial weight of " + pos + " is negative: ";
        appendNumber(message, weight);
        throw Failure(message + ".\n", Channel::out, pos);
    }
    if (idx2lev_.at(node) != firstLevel_) {
        loadWarnings_.push_back("Warning! " + file_ + ": the initial weight of " + pos + " (" + idx2name_.at(node) +
                                ") is ignored: only the first level '" + levelName(firstLevel_) +
                                "' takes initial weights.\n");
        return;
    }
    nodeWeights_[node] = weight;
}

void Hierarchy::checkLooseEnds() {
    // Whether each node has a parent, from one walk over the links.
    std::vector<char> hasParent(static_cast<std::size_t>(nodeCount_), 0);
    for (const auto& link : parents_) {
        if (link.first >= 0 && link.first < nodeCount_) hasParent[static_cast<std::size_t>(link.first)] = 1;
    }
    auto where = [this](int node, int level) {
        return " " + idx2pos_.at(node) + " (" + idx2name_.at(node) + ") of level '" + levelName(level) + "'";
    };
    for (int level : levels_) {
        for (int node : levelNodes(level)) {
            if (level != firstLevel_ && !hasParent[static_cast<std::size_t>(node)]) {
                loadWarnings_.push_back("Warning! " + file_ + ": node" + where(node, level) +
                                        " has no parent: no judgement reaches it.\n");
            }
            if (level != lastLevel_ && children_.count(node) == 0) {
                loadWarnings_.push_back("Warning! " + file_ + ": node" + where(node, level) +
                                        " has no children: its weight reaches no level below.\n");
            }
        }
    }
}

void Hierarchy::setInitialFnorm(const std::map<std::string, double>& norms, FailureLog* log) {
    for (const auto& kv : norms) {
        if (!(kv.second > 0)) continue;
        FailureLog::readOn(log, [&] { flowNorms_[nodeIndex(kv.first)] = kv.second; });
    }
}

// A restricted hierarchy's level flow may also weigh nodes of the full level outside the
// restriction: they have no position in it and are left out. The weights by index are
// gathered and entered in index order.
double Hierarchy::flowNorm(int parent) const {
    auto norm = flowNorms_.find(parent);
    return norm == flowNorms_.end() ? 0 : norm->second;
}

std::map<std::string, double> Hierarchy::flowNormsByPosition() const {
    std::map<std::string, double> norms;
    for (const auto& [node, norm] : flowNorms_) norms.emplace(position(node), norm);
    return norms;
}

void Hierarchy::setLevelWeights(const NamedValues& weights) {
    std::vector<std::pair<int, double>> byIndex;
    byIndex.reserve(weights.size());
    for (const auto& kv : weights) {
        const int node = positionIndex(kv.first);
        if (node >= 0) byIndex.emplace_back(node, kv.second);
    }
    assignInKeyOrder(nodeWeights_, std::move(byIndex));
}

double Hierarchy::globalWeight(int node) const {
    if (nodeLevel(node) != firstLevel_) {
        const auto at = static_cast<std::size_t>(node);
        return at < globalWeights_.size() ? globalWeights_[at] : 0;
    }
    auto found = nodeWeights_.find(node);
    return found == nodeWeights_.end() ? 0 : found->second;
}

double Hierarchy::judgementScale(int parent) const {
    if (skipsLevels() && parentsSpanLevels(childLevel(parent))) return globalWeight(parent);
    auto found = nodeWeights_.find(parent);
    return found == nodeWeights_.end() ? 0 : found->second;
}

std::vector<double> Hierarchy::normalizedJudgements(int parent) const {
    auto arcs = preferences_.find(parent);
    return arcs == preferences_.end() ? std::vector<double>{} : normalizedJudgements(parent, arcs->second);
}

std::vector<double> Hierarchy::normalizedJudgements(int parent, const Edgelist& list) const {
    const double norm = flowNorm(parent);
    return norm > 0 ? list.normalizedValues(norm) : list.arcs().values;
}

std::vector<double> Hierarchy::scaledJudgements(int parent) const {
    auto arcs = preferences_.find(parent);
    return arcs == preferences_.end() ? std::vector<double>{} : scaledJudgements(parent, arcs->second);
}

std::vector<double> Hierarchy::scaledJudgements(int parent, const Edgelist& list) const {
    std::vector<double> values = normalizedJudgements(parent, list);
    const double scale = judgementScale(parent);
    for (double& f : values) f *= scale;
    return values;
}

// Where every component has the same scale (one component, or one parent's judgements) the
// components' vertices are not looked up.
std::vector<double> Hierarchy::setGlobalWeights(int level, const Flow& flow) {
    std::vector<double> scales(static_cast<std::size_t>(flow.componentCount()), 0.0);
    std::vector<int> judging;  // the parents with judgements on the level
    auto parents = levelParents_.find(level);
    if (parents != levelParents_.end()) {
        // Both ascending: one walk over the judgements.
        auto arcs = preferences_.lower_bound(*parents->second.begin());
        for (int parent : parents->second) {
            while (arcs != preferences_.end() && arcs->first < parent) ++arcs;
            if (arcs != preferences_.end() && arcs->first == parent && arcs->second.arcCount() > 0) judging.push_back(parent);
        }
    }
    const bool shared = scales.size() <= 1 || judging.size() <= 1;
    std::vector<int> componentOf;  // vertex -> component from 0, where the scales differ
    if (shared) {
        double sum = 0;
        for (int parent : judging) sum += globalWeight(parent);
        std::fill(scales.begin(), scales.end(), sum);
    } else {
        componentOf.assign(flow.localPositions().size(), -1);
        for (int c = 1; c <= flow.componentCount(); ++c) {
            for (int v : flow.componentVertices(c)) componentOf[static_cast<std::size_t>(v)] = c - 1;
        }
        std::vector<int> counted(scales.size(), -1);  // component -> the last parent added to it
        for (std::size_t p = 0; p < judging.size(); ++p) {
            const double g = globalWeight(judging[p]);
            for (int head : preferences_.at(judging[p]).arcs().heads) {
                const int c = componentOf[static_cast<std::size_t>(head)];
                if (c < 0 || counted[static_cast<std::size_t>(c)] == static_cast<int>(p)) continue;
                counted[static_cast<std::size_t>(c)] = static_cast<int>(p);
                scales[static_cast<std::size_t>(c)] += g;
            }
        }
    }
    // The level's nodes that parent a level below: a run of node indexes among the parents,
    // all before the last level's.
    globalWeights_.resize(static_cast<std::size_t>(levelStart(lastLevel_)), 0.0);
    const std::vector<int>& local = flow.localPositions();
    const int first = levelStart(level);
    auto end = childLevel_.lower_bound(levelStart(level + 1));
    auto w = nodeWeights_.lower_bound(first);  // walked alongside, both ascending
    for (auto it = childLevel_.lower_bound(first); it != end; ++it) {
        const int node = it->first;
        const auto v = static_cast<std::size_t>(node - first);
        while (w != nodeWeights_.end() && w->first < node) ++w;
        double g = 0;
        if (v < local.size() && local[v] >= 0 && !scales.empty()) {
            const double weight = w != nodeWeights_.end() && w->first == node ? w->second : 0;
            g = weight * (shared ? scales.front() : scales[static_cast<std::size_t>(componentOf[v])]);
        }
        globalWeights_[static_cast<std::size_t>(node)] = g;
    }
    return scales;
}

std::map<int, double> Hierarchy::levelWeights(int level) const {
    std::map<int, double> weights;
    for (int n : levelNodes(level)) {
        auto w = nodeWeights_.find(n);
        weights.emplace_hint(weights.end(), n, w == nodeWeights_.end() ? 0 : w->second);
    }
    return weights;
}

std::map<std::string, double> Hierarchy::levelWeights(int level, bool byPosition) const {
    std::map<std::string, double> weights;
    std::vector<std::pair<std::string, double>> entries;
    for (const auto& [n, w] : levelWeights(level)) entries.emplace_back(byPosition ? idx2pos_[n] : idx2name_[n], w);
    assignInKeyOrder(weights, std::move(entries));
    return weights;
}

void Hierarchy::setFirstLevelTables() {
    firstLevelWeights_ = levelWeights(firstLevel_);
    firstLevelWeightsByPosition_ = levelWeights(firstLevel_, true);
}

void Hierarchy::fillLastLevelTables() {
    lastLevelWeights_ = levelWeights(lastLevel_);
    lastLevelWeightsByName_ = levelWeights(lastLevel_, false);
}

// Dividing by 0 would make every weight of the run non-finite.
static void checkWeightSum(const std::map<int, double>& weights, const std::string& level) {
    double sum = 0;
    for (const auto& kv : weights) sum += kv.second;
    if (sum == 0) {
        throw Failure("\n  Input error! The initial weights of the first level '" + level +
                      "' sum to 0.\n  Example: weight: {1.1:1} ; \n");
    }
}

void Hierarchy::checkInitialWeights() const { checkWeightSum(levelWeights(firstLevel_), levelName(firstLevel_)); }

void Hierarchy::normalizeInitialWeights() {
    std::map<int, double> weights = levelWeights(firstLevel_);
    checkWeightSum(weights, levelName(firstLevel_));
    normalizeWeights(weights);
    for (const auto& [n, w] : weights) nodeWeights_[n] = w;
    setFirstLevelTables();
}

void Hierarchy::resetInitialWeights(const std::map<int, double>& weights) {
    for (int i = 0; i < nodeCount_; ++i) nodeWeights_[i] = 0;
    for (const auto& kv : weights) nodeWeights_[kv.first] = kv.second;
    setFirstLevelTables();
}
