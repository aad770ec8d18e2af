#include "input/HierarchyFile.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>
#include <vector>

#include "input/ArcText.h"
#include "input/Statements.h"
#include "text/Failure.h"
#include "text/numbers.h"
#include "text/strings.h"
#include "text/Threads.h"

namespace {

// Cuts a list of groups "a:{..},b:{..}" into the groups: every "}," ends a group.
std::vector<std::string> splitGroups(std::string list) {
    for (std::size_t at = list.find("},"); at != std::string::npos; at = list.find("},", at + 2)) {
        list[at + 1] = ';';
    }
    return splitAt(std::move(list), ';');
}

template <typename Pred>
void eraseIf(std::string& text, Pred pred) {
    text.erase(std::remove_if(text.begin(), text.end(), pred), text.end());
}

// A group "name:{list}": after its first ":" one braced list and no other brace.
bool hasBracedList(const std::string& group) {
    std::size_t colon = group.find(':');
    if (colon == std::string::npos || group.size() < colon + 3) return false;
    if (group[colon + 1] != '{' || group.back() != '}') return false;
    return group.find_first_of("{}", colon + 2) == group.size() - 1;
}

// A list with an empty item (",," or a "," at either end) is refused before it is split:
// a list of commas would otherwise become millions of empty names.
void checkNoEmptyItem(const std::string& list, const std::string& what) {
    if (list.empty()) return;
    if (list.front() == ',' || list.back() == ',' || list.find(",,") != std::string::npos) {
        inputError(what + " has an empty name", list.substr(0, std::min<std::size_t>(list.size(), 80)));
    }
}

// Calls part(from, to) on pieces of [0, size) side by side (one a megabyte, at most one a
// thread) and gives the results in the pieces' order.
template <typename Result, typename Part>
std::vector<Result> overPieces(std::size_t size, const Part& part) {
    const std::size_t pieces = pieceCount(size);
    const std::size_t step = size / pieces + 1;
    std::vector<Result> results(pieces);
    forEachIndex(static_cast<std::ptrdiff_t>(pieces), pieces > 1, [&](std::ptrdiff_t k) {
        const std::size_t from = std::min(size, static_cast<std::size_t>(k) * step);
        results[static_cast<std::size_t>(k)] = part(from, std::min(size, from + step));
    });
    return results;
}

// A ")" followed by ":" and then "," or "(": an arc written without its intensity.
bool lacksIntensity(const std::string& group) {
    const char* text = group.data();
    const std::size_t last = group.size() < 2 ? 0 : group.size() - 2;  // a ")" from here on has no two characters after it
    const std::vector<unsigned char> found = overPieces<unsigned char>(group.size(), [text, last](std::size_t from, std::size_t to) {
        // Without an early exit, so that the compiler can test many characters at once.
        unsigned char any = 0;
        for (std::size_t at = from; at < std::min(to, last); ++at) {
            any |= static_cast<unsigned char>((text[at] == ')') & (text[at + 1] == ':') &
                                              ((text[at + 2] == ',') | (text[at + 2] == '(')));
        }
        return any;
    });
    return std::find(found.begin(), found.end(), 1) != found.end();
}

// The first ":{" at or after `from`: a list holds few "{", which memchr finds quickly.
std::size_t findListOpen(const std::string& text, std::size_t from) {
    for (std::size_t at = text.find('{', from + 1); at != std::string::npos; at = text.find('{', at + 1)) {
        if (text[at - 1] == ':') return at - 1;
    }
    return std::string::npos;
}

// "position:number" -> (position, number read in single precision); `kind` names the
// section in the messages about an item without ":" or with a number not read whole.
std::pair<std::string, double> numberItem(const std::string& item, const std::string& kind) {
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) inputError(kind + " item has no ':'", item);
    double number = 0;
    if (!wholeFloat(item.substr(colon + 1), number)) inputError(kind + " is not a number", item);
    return {item.substr(0, colon), number};
}

// The marks of an arc list that its checks count.
struct ArcMarks {
    std::size_t opens = 0;
    std::size_t closes = 0;
    std::size_t colons = 0;
    std::size_t braces = 0;
};

// The marks of a piece, counted in runs of at most 255 characters into bytes, which the
// compiler can count many at a time.
ArcMarks marksIn(std::string_view piece) {
    ArcMarks marks;
    for (std::size_t run = 0; run < piece.size(); run += 255) {
        unsigned char opens = 0, closes = 0, colons = 0, braces = 0;
        for (const char c : piece.substr(run, 255)) {
            opens += c == '(';
            closes += c == ')';
            colons += c == ':';
            braces += (c == '{') | (c == '}');
        }
        marks.opens += opens;
        marks.closes += closes;
        marks.colons += colons;
        marks.braces += braces;
    }
    return marks;
}

// The marks of text[from, to), counted a piece at a time side by side.
ArcMarks countMarks(const std::string& text, std::size_t from, std::size_t to) {
    const std::string_view list = std::string_view(text).substr(from, to - from);
    ArcMarks total;
    for (const ArcMarks& piece : overPieces<ArcMarks>(list.size(), [list](std::size_t begin, std::size_t end) {
             return marksIn(list.substr(begin, end - begin));
         })) {
        total.opens += piece.opens;
        total.closes += piece.closes;
        total.colons += piece.colons;
        total.braces += piece.braces;
    }
    return total;
}

// Moves the arc list text[from, to) to the front of the text without its braces, and counts
// its marks. A list as written holds its two outer braces only and moves whole.
ArcMarks takeArcList(std::string& text, std::size_t from, std::size_t to) {
    const ArcMarks marks = countMarks(text, from, to);
    if (marks.braces == 2 && text[from] == '{' && text[to - 1] == '}') {
        text.resize(to - 1);
        text.erase(0, from + 1);
        return marks;
    }
    std::size_t out = 0;
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        text[out] = c;
        out += c != '{' && c != '}';
    }
    text.resize(out);
    return marks;
}

// An arc without a ":" or a "," before it, or with more than two ends, fails; otherwise its
// first ":". One pass up to the ":": an arc text is a few bytes long, shorter than what pays
// for a call of memchr per search.
std::size_t checkArcEnds(std::string_view arc) {
    std::size_t commas = 0;
    std::size_t colon = 0;
    for (; colon < arc.size() && arc[colon] != ':'; ++colon) commas += arc[colon] == ',';
    if (colon == arc.size() || commas == 0) inputError("Preference arc has no ':' or no ',' in its pair", std::string(arc));
    if (commas > 1) inputError("Preference arc has more than two ends", std::string(arc));
    return colon;
}

// An arc whose intensity, after its first ":", is not a whole number fails.
void checkArcNumber(std::string_view arc, std::size_t colon) {
    if (!isWholeDouble(arc.substr(colon + 1))) inputError("Flow intensity is not a number", std::string(arc));
}

// One piece of an arc list, checked on its own (possibly on another thread).
struct CheckedPiece {
    std::string_view text;
    bool empty = true;
    std::exception_ptr endsFailure;     // the first arc with a faulty pair
    std::exception_ptr numberFailure;   // the first arc with a faulty number
};

// Checks the piece's arcs in one pass. A faulty pair decides the outcome of the whole list
// (pairs are checked before numbers), so the pass ends there. An arc as written passes
// both checks.
void checkPiece(CheckedPiece& piece) {
    auto written = [&piece](const arcText::WrittenArc&) {
        piece.empty = false;
        return true;
    };
    arcText::forEachArc(piece.text, written, [&piece](std::string_view arc) {
        piece.empty = false;
        std::size_t colon = 0;
        try {
            colon = checkArcEnds(arc);
        } catch (...) {
            piece.endsFailure = std::current_exception();
            return false;
        }
        if (piece.numberFailure) return true;
        try {
            checkArcNumber(arc, colon);
        } catch (...) {
            piece.numberFailure = std::current_exception();
        }
        return true;
    });
}

// Every arc needs a ":" and a "," before it, then a whole number after the ":". The pairs of
// all arcs are checked before their numbers. A long list is checked in pieces side by side;
// the failure thrown is the one a check in order would meet first. False for a list with no
// arc at all.
bool checkArcList(std::string_view list) {
    std::vector<CheckedPiece> pieces;
    for (std::string_view text : arcText::arcListPieces(list, pieceCount(list.size()))) pieces.push_back(CheckedPiece{text, true, nullptr, nullptr});
    forEachIndex(static_cast<std::ptrdiff_t>(pieces.size()), true, [&pieces](std::ptrdiff_t k) { checkPiece(pieces[k]); });
    for (const CheckedPiece& piece : pieces) {
        if (piece.endsFailure) std::rethrow_exception(piece.endsFailure);
    }
    for (const CheckedPiece& piece : pieces) {
        if (piece.numberFailure) std::rethrow_exception(piece.numberFailure);
    }
    return std::any_of(pieces.begin(), pieces.end(), [](const CheckedPiece& piece) { return !piece.empty; });
}

}  // namespace

HierarchyFile::HierarchyFile(std::string fileName) : fileName_(std::move(fileName)) {}

const std::vector<std::string>& HierarchyFile::reservedWords() {
    static const std::vector<std::string> words{"name",     "base",     "levels",      "structure",   "weight",
                                                "flownorm", "children", "preferences", "aggregation", "htype",
                                                "members",  "interface", "gtype",      "method"};
    return words;
}

bool HierarchyFile::isLoaded(const std::string& key) const {
    auto it = loadFlags_.find(key);
    return it != loadFlags_.end() && it->second;
}

std::size_t HierarchyFile::sectionLine(const std::string& section) const {
    auto it = sectionLines_.find(section);
    return it == sectionLines_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- load sequence

void HierarchyFile::load() {
    try {
        loadFile();
    } catch (Failure& failure) {
        failure.locate(fileName_, 0, "");
        throw;
    }
}

void HierarchyFile::loadFile() {
    std::vector<Statement> statements = readStatements(fileName_, reservedWords());
    checkKeys(statements, reservedWords(), fileName_, fileName_);
    for (const Statement& statement : statements) {
        const std::string key = statement.text.substr(0, statement.text.find(':'));
        sectionLines_.emplace(key, statement.line);
    }
    loadStatements(std::move(statements), fileName_,
                   [this](const std::string& key, std::string value) { loadSection(key, std::move(value)); });
    // A "children" statement after "preferences" may have added a parent without arcs.
    if (isLoaded("preferences")) checkParentsHavePreferences();
    if (!isLoaded("aggregation")) {
        throw Failure("  Aggregation method is not loaded. Should be: [average|summ|undef]}\n"
                      "  Example: aggregation: {sum} ; \n");
    }
}

void HierarchyFile::loadSection(const std::string& key, std::string value) {
    if (key == "name") loadName(std::move(value));
    else if (key == "base") loadBase(std::move(value));
    else if (key == "levels") loadLevels(std::move(value));
    else if (key == "structure") loadStructure(std::move(value));
    else if (key == "weight") loadWeights(std::move(value));
    else if (key == "children") loadChildren(std::move(value));
    else if (key == "flownorm") loadFlowNorm(std::move(value));
    else if (key == "preferences") loadPreferences(std::move(value));
    else if (key == "aggregation") loadAggregationMethod(std::move(value));
    else if (key == "htype") htype_ = std::move(value);
    // The keys of the group file pass the key check and are ignored here.
}

// ---------------------------------------------------------------- section loaders

void HierarchyFile::loadName(std::string value) {
    name_ = std::move(value);
    loadFlags_["name"] = true;
}

void HierarchyFile::loadBase(std::string value) {
    double base = 0;
    if (!wholeDouble(value, base)) inputError("Base is not a number", value);
    base_ = std::move(value);
}

void HierarchyFile::loadLevels(std::string value) {
    if (!isLoaded("name")) throw Failure("name should be loaded before levels. Quiting!\n");
    checkNoEmptyItem(value, "Levels");
    for (std::string& level : splitAt(std::move(value), ',')) levels_.push_back(std::move(level));
    loadFlags_["levels"] = true;
}

std::vector<std::string> HierarchyFile::loadGroups(std::string value, const std::string& section,
                                             NameGroups& groups) const {
    std::vector<std::string> names;
    for (std::string& group : splitGroups(std::move(value))) {
        if (!hasBracedList(group)) inputError(section + " group has no braced list", group);
        auto [name, list] = splitStatement(std::move(group));
        checkNoEmptyItem(list, section + " list");
        std::vector<std::string> members = splitAt(std::move(list), ',');
        if (!members.empty()) {  // an empty list files no group
            std::vector<std::string>& stored = groups[name];  // after the members filed under it already
            if (stored.empty()) {
                stored = std::move(members);
            } else {
                stored.insert(stored.end(), std::make_move_iterator(members.begin()),
                              std::make_move_iterator(members.end()));
            }
        }
        names.push_back(std::move(name));
    }
    return names;
}

void HierarchyFile::loadStructure(std::string value) {
    if (!isLoaded("levels")) throw Failure("\n  Levels are not loaded. \n");
    loadGroups(std::move(value), "Structure", structure_);
    loadFlags_["structure"] = true;
}

void HierarchyFile::loadChildren(std::string value) {
    if (!isLoaded("structure")) throw Failure("\n  Structure is not loaded. \n");
    // Every parent has a flow norm of 0 until a "flownorm" statement gives one.
    for (const std::string& parent : loadGroups(std::move(value), "Children", children_)) flownorm_[parent] = 0;
    loadFlags_["children"] = true;
}

void HierarchyFile::loadWeights(std::string value) {
    if (!isLoaded("structure")) {
        throw Failure("    Structure is not defined\n    May be weights are given before structure in input file.\n"
                      "                ... exiting!\n");
    }
    for (const std::string& item : splitAt(std::move(value), ',')) {
        const auto [node, weight] = numberItem(item, "Weight");
        initWeights_[node] = weight;
    }
    loadFlags_["weights"] = true;
}

void HierarchyFile::loadFlowNorm(std::string value) {
    if (!isLoaded("children")) throw Failure("  Children should be loaded before flownorm. \n");
    for (const std::string& item : splitAt(std::move(value), ',')) {
        const auto [parent, norm] = numberItem(item, "Flownorm");
        flownorm_[parent] = norm;
    }
    loadFlags_["flownorm"] = true;
}

void HierarchyFile::loadAggregationMethod(std::string value) {
    aggregation_ = std::move(value);
    eraseIf(aggregation_, [](char c) { return c == '{' || c == '}'; });
    loadFlags_["aggregation"] = true;
}

// ---------------------------------------------------------------- preferences

std::pair<std::string, std::string> HierarchyFile::preferenceGroup(std::string group,
                                                             const std::vector<std::string>& parents) const {
    if (lacksIntensity(group)) inputError("Preference line has no flow intensity", group);
    // The parent stands before the first ":{", the arc list up to the next ":{"; the list
    // is cut out of the group in place.
    const std::size_t open = findListOpen(group, 0);
    const std::size_t close = group.find('}', open == std::string::npos ? group.size() : open);
    if (close != std::string::npos && close + 1 < group.size()) {
        inputError("Preference group has text after its braced list", group);
    }
    std::string parent = group.substr(0, open);
    if (!std::binary_search(parents.begin(), parents.end(), parent)) {
        throw Failure(" '" + parent + "' is not a parent: \n    Parents = {" + sjoin(parents, ',') + "}\n", Channel::out,
                      parent);
    }
    // The list runs from its "{" to the next ":{" or the end.
    std::string& arcs = group;
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    const std::size_t to = open == std::string::npos ? 0 : std::min(findListOpen(arcs, open + 2), arcs.size());
    const ArcMarks marks = takeArcList(arcs, from, to);
    if (marks.opens != marks.closes) {
        throw Failure("  Pairs are not balanced in preferences:\n   " + parent + ":" + arcs + "\n");
    }
    if (marks.opens != marks.colons) {
        throw Failure("  Missing ':' in preferences:\n   " + parent + ":" + arcs + "\n");
    }
    return {std::move(parent), std::move(arcs)};
}

void HierarchyFile::loadPreferences(std::string value) {
    if (!isLoaded("children")) throw Failure("\n  Children are not loaded. \n");
    const std::vector<std::string> parents = groupNames(children_);  // ascending
    for (std::string& group : splitGroups(std::move(value))) {
        auto [parent, arcs] = preferenceGroup(std::move(group), parents);
        if (!checkArcList(arcs)) continue;
        // One entry per arc list, after the lists stored under the parent already.
        preferences_.emplace_hint(preferences_.upper_bound(parent), parent, std::move(arcs));
    }
    checkParentsHavePreferences();
    loadFlags_["preferences"] = true;
}

void HierarchyFile::checkParentsHavePreferences() const {
    for (const auto& group : children_) {
        const std::string& parent = group.first;
        if (preferences_.find(parent) == preferences_.end()) {
            throw Failure("  Parent '" + parent + "'' has not defined preferences: \n    ", Channel::out, parent)
                .because("parent " + parent + " has no preferences");
        }
    }
}
