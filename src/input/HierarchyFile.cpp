#include "input/HierarchyFile.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "input/ArcText.h"
#include "input/Statements.h"
#include "text/Failure.h"
#include "text/FailureLog.h"
#include "text/Position.h"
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
void checkNoEmptyItem(const std::string& list, const std::string& what, const StatementPlace& at) {
    if (list.empty()) return;
    if (list.front() == ',' || list.back() == ',' || list.find(",,") != std::string::npos) {
        at.inputError(what + " has an empty name", list.substr(0, std::min<std::size_t>(list.size(), 80)));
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
std::pair<std::string, double> numberItem(const std::string& item, const std::string& kind, const StatementPlace& at) {
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) at.inputError(kind + " item has no ':'", item);
    double number = 0;
    if (!wholeFloat(item.substr(colon + 1), number)) at.inputError(kind + " is not a number", item);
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

// What is wrong with the ends of an arc: no ":" or no "," before it, or more than two ends;
// nullptr when nothing is, and then `colon` is its first ":". One pass up to the ":": an arc
// text is a few bytes long, shorter than what pays for a call of memchr per search.
const char* arcEndsProblem(std::string_view arc, std::size_t& colon) {
    std::size_t commas = 0;
    for (colon = 0; colon < arc.size() && arc[colon] != ':'; ++colon) commas += arc[colon] == ',';
    if (colon == arc.size() || commas == 0) return "Preference arc has no ':' or no ',' in its pair";
    if (commas > 1) return "Preference arc has more than two ends";
    return nullptr;
}

// One piece of an arc list, checked on its own (possibly on another thread): the first arc
// with faulty ends and the first with a faulty number, views into the list.
struct CheckedPiece {
    std::string_view text;
    bool empty = true;
    const char* endsProblem = nullptr;  // what is wrong with badEnds' ends, nullptr for none
    std::string_view badEnds{};
    bool numberFault = false;           // badNumber's judgement is not a number of the scale
    std::string_view badNumber{};
};

// Whether an arc's number is one of the scale: a whole number of intensity, or a positive
// finite ratio (a number or a fraction "a/b").
bool isJudgement(std::string_view number, Scale scale) {
    if (scale == Scale::intensity) return isWholeDouble(number);
    double ratio = 0;
    return readRatio(number, ratio) && isRatio(ratio);
}

// Checks the piece's arcs in one pass. A faulty pair decides the outcome of the whole list
// (pairs are checked before numbers), so the pass ends there. An arc as written passes
// both checks of an intensity; as a ratio, its number must be positive.
void checkPiece(CheckedPiece& piece, Scale scale) {
    auto written = [&piece, scale](const arcText::WrittenArc& arc) {
        piece.empty = false;
        if (scale == Scale::ratio && !piece.numberFault && !isJudgement(arc.number, scale)) {
            piece.numberFault = true;
            piece.badNumber = piece.text.substr(static_cast<std::size_t>(arc.first.data() - 1 - piece.text.data()),
                                                static_cast<std::size_t>(arc.number.data() + arc.number.size() -
                                                                         arc.first.data() + 1));
        }
        return true;
    };
    arcText::forEachArc(piece.text, written, [&piece, scale](std::string_view arc) {
        piece.empty = false;
        std::size_t colon = 0;
        if (const char* problem = arcEndsProblem(arc, colon)) {
            piece.endsProblem = problem;
            piece.badEnds = arc;
            return false;
        }
        if (!piece.numberFault && !isJudgement(arc.substr(colon + 1), scale)) {
            piece.numberFault = true;
            piece.badNumber = arc;
        }
        return true;
    });
}

// Every arc needs a ":" and a "," before it, then a number of the scale after the ":". The
// pairs of all arcs are checked before their numbers. A long list is checked in pieces side
// by side; the failure (at `at`) is the one a check in order would meet first. False for a
// list with no arc at all.
bool checkArcList(std::string_view list, Scale scale, const StatementPlace& at) {
    std::vector<CheckedPiece> pieces;
    for (std::string_view text : arcText::arcListPieces(list, pieceCount(list.size()))) pieces.push_back(CheckedPiece{text});
    forEachIndex(static_cast<std::ptrdiff_t>(pieces.size()), true, [&pieces, scale](std::ptrdiff_t k) { checkPiece(pieces[k], scale); });
    for (const CheckedPiece& piece : pieces) {
        if (piece.endsProblem) at.inputError(piece.endsProblem, std::string(piece.badEnds));
    }
    const char* problem = scale == Scale::ratio ? "Flow ratio is not a positive finite number" : "Flow intensity is not a number";
    for (const CheckedPiece& piece : pieces) {
        if (piece.numberFault) at.inputError(problem, std::string(piece.badNumber));
    }
    return std::any_of(pieces.begin(), pieces.end(), [](const CheckedPiece& piece) { return !piece.empty; });
}

}  // namespace

HierarchyFile::HierarchyFile(InputFile input) : input_(std::move(input)), read_(sections().size(), false) {}

// ---------------------------------------------------------------- the table of sections

const std::vector<HierarchyFile::Section>& HierarchyFile::sections() {
    static const std::vector<Section> table{
        {"name", &HierarchyFile::readName, nullptr, nullptr},
        {"base", &HierarchyFile::readBase, nullptr, nullptr},
        {"scale", &HierarchyFile::readScale, nullptr, nullptr},
        {"levels", &HierarchyFile::readLevels, "name", "name should be loaded before levels. Quiting!\n"},
        {"structure", &HierarchyFile::readStructure, "levels", "\n  Levels are not loaded. \n"},
        {"weight", &HierarchyFile::readWeights, "structure",
         "    Structure is not defined\n    May be weights are given before structure in input file.\n"
         "                ... exiting!\n"},
        {"flownorm", &HierarchyFile::readFlowNorms, "children", "  Children should be loaded before flownorm. \n"},
        {"children", &HierarchyFile::readChildren, "structure", "\n  Structure is not loaded. \n"},
        {"preferences", &HierarchyFile::readPreferences, "children", "\n  Children are not loaded. \n"},
        {"aggregation", &HierarchyFile::readAggregation, nullptr, nullptr},
        {"htype", &HierarchyFile::readHtype, nullptr, nullptr},
        // The keys of group.info pass the key check of a hierarchy file and are read by GroupInfo.
        {"members", nullptr, nullptr, nullptr},
        {"interface", nullptr, nullptr, nullptr},
        {"gtype", nullptr, nullptr, nullptr},
        {"method", nullptr, nullptr, nullptr},
    };
    return table;
}

int HierarchyFile::sectionIndex(const std::string& key) {
    const std::vector<Section>& table = sections();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (key == table[i].key) return static_cast<int>(i);
    }
    return -1;
}

const std::vector<std::string>& HierarchyFile::reservedWords() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> keys;
        for (const Section& section : sections()) keys.emplace_back(section.key);
        return keys;
    }();
    return words;
}

bool HierarchyFile::isRead(const char* key) const {
    const int index = sectionIndex(key);
    return index >= 0 && read_[static_cast<std::size_t>(index)];
}

namespace {

bool replacesOnRepeat(const std::string& key) {
    return key == "name" || key == "base" || key == "scale" || key == "aggregation" || key == "htype";
}

}  // namespace

void HierarchyFile::readSection(const std::string& key, std::string value, const StatementPlace& at) {
    const int index = sectionIndex(key);
    if (index < 0 || sections()[static_cast<std::size_t>(index)].read == nullptr) return;
    const Section& section = sections()[static_cast<std::size_t>(index)];
    if (section.after != nullptr && !isRead(section.after)) at.fail(Failure(section.missing));
    // A statement of a list (levels, structure, children, weight, flownorm, preferences) adds
    // to the ones before it; any other would replace the one before.
    if (read_[static_cast<std::size_t>(index)] && replacesOnRepeat(key)) {
        const std::string first = std::to_string(sectionLine(key));
        at.fail(Failure("\nInput error! The " + key + " statement is given twice: in line " + first + " and in line " +
                        std::to_string(at.line) + ".\n\n")
                    .because("the " + key + " statement is given twice (first in line " + first + ")"));
    }
    (this->*section.read)(std::move(value), at);
    read_[static_cast<std::size_t>(index)] = true;
}

void HierarchyFile::noteSections(const std::vector<Statement>& statements) {
    for (const Statement& statement : statements) {
        sectionLines_.emplace(statement.text.substr(0, statement.text.find(':')), statement.line);
    }
}

std::size_t HierarchyFile::sectionLine(const std::string& section) const {
    auto it = sectionLines_.find(section);
    return it == sectionLines_.end() ? 0 : it->second;
}

// ---------------------------------------------------------------- load sequence

void HierarchyFile::load() {
    const std::string& fileName = input_.name();
    std::vector<Statement> statements = readStatements(input_, reservedWords(), fileName);
    checkKeys(statements, reservedWords(), fileName, fileName);
    noteSections(statements);
    loadStatements(std::move(statements), input_, [this](const std::string& key, std::string value, const StatementPlace& at) {
        readSection(key, std::move(value), at);
    });
    const StatementPlace wholeFile{fileName, 0, "", false};
    // A "children" statement after "preferences" may have added a parent without arcs.
    if (isRead("preferences")) checkParentsHavePreferences(wholeFile);
    if (!isRead("aggregation")) {
        wholeFile.fail(Failure("  Aggregation method is not loaded. Should be: [average|summ|undef]}\n"
                               "  Example: aggregation: {sum} ; \n"));
    }
}

// ---------------------------------------------------------------- section readers

void HierarchyFile::readName(std::string value, const StatementPlace&) { name_ = std::move(value); }

void HierarchyFile::readBase(std::string value, const StatementPlace& at) {
    double base = 0;
    if (!wholeDouble(value, base)) at.inputError("Base is not a number", value);
    base_ = std::move(value);
}

void HierarchyFile::setScale(Scale scale) {
    scale_ = scale;
    scaleGiven_ = true;
}

// The scale is read before the judgements are, which it tells how to read.
void HierarchyFile::readScale(std::string value, const StatementPlace& at) {
    eraseIf(value, [](char c) { return c == '{' || c == '}'; });
    const std::optional<Scale> scale = scaleNamed(value);
    if (!scale) at.inputError(std::string("Scale is not one of ") + scaleNames(), value);
    if (isRead("preferences")) {
        at.fail(Failure("\nInput error! The scale statement comes after the preferences it should tell how to read.\n\n")
                    .because("the scale statement must come before the preferences"));
    }
    if (!scaleGiven_) scale_ = *scale;
}

void HierarchyFile::readLevels(std::string value, const StatementPlace& at) {
    names_.reset();
    checkNoEmptyItem(value, "Levels", at);
    for (std::string& level : splitAt(std::move(value), ',')) levels_.push_back(std::move(level));
}

std::vector<std::string> HierarchyFile::readGroups(std::string value, const std::string& section, NameGroups& groups,
                                                   const StatementPlace& at, bool positions) {
    std::vector<std::string> names;
    for (std::string& group : splitGroups(std::move(value))) {
        if (!hasBracedList(group)) at.inputError(section + " group has no braced list", group);
        auto [name, list] = splitStatement(std::move(group));
        checkNoEmptyItem(list, section + " list", at);
        std::vector<std::string> members = splitAt(std::move(list), ',');
        if (positions) {
            // Reading on (a log), a text that names no node is logged and left out: a group
            // by its name, a member alone.
            // (the binding passed by reference: a lambda does not capture one in C++17)
            std::string& groupName = name;
            if (!FailureLog::readOn(log_, [&] { resolvePosition(groupName, at); })) continue;
            std::size_t kept = 0;
            for (std::size_t k = 0; k < members.size(); ++k) {
                if (!FailureLog::readOn(log_, [&] { resolvePosition(members[k], at); })) continue;
                if (kept != k) members[kept] = std::move(members[k]);
                ++kept;
            }
            members.resize(kept);
        }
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

void HierarchyFile::readStructure(std::string value, const StatementPlace& at) {
    names_.reset();
    readGroups(std::move(value), "Structure", structure_, at);
}

void HierarchyFile::readChildren(std::string value, const StatementPlace& at) {
    // Every parent has a flow norm of 0 until a "flownorm" statement gives one.
    for (const std::string& parent : readGroups(std::move(value), "Children", children_, at, true)) flowNorms_[parent] = 0;
}

void HierarchyFile::readWeights(std::string value, const StatementPlace& at) {
    for (const std::string& item : splitAt(std::move(value), ',')) {
        FailureLog::readOn(log_, [&] {
            auto [node, weight] = numberItem(item, "Weight", at);
            resolvePosition(node, at);
            if (!initWeights_.emplace(node, weight).second) at.inputError("Weight of " + node + " is given twice", item);
        });
    }
}

void HierarchyFile::readFlowNorms(std::string value, const StatementPlace& at) {
    for (const std::string& item : splitAt(std::move(value), ',')) {
        FailureLog::readOn(log_, [&] {
            auto [parent, norm] = numberItem(item, "Flownorm", at);
            resolvePosition(parent, at);
            // 0 is "no norm"; a negative norm would be read as that too.
            if (norm < 0) at.inputError("Flownorm is negative", item);
            if (!normsGiven_.insert(parent).second) at.inputError("Flownorm of " + parent + " is given twice", item);
            flowNorms_[parent] = norm;
        });
    }
}

void HierarchyFile::readAggregation(std::string value, const StatementPlace&) {
    aggregation_ = std::move(value);
    eraseIf(aggregation_, [](char c) { return c == '{' || c == '}'; });
}

void HierarchyFile::readHtype(std::string value, const StatementPlace&) { htype_ = std::move(value); }

// ---------------------------------------------------------------- preferences

std::pair<std::string, std::string> HierarchyFile::preferenceGroup(std::string group, const std::vector<std::string>& parents,
                                                                   const StatementPlace& at) {
    if (lacksIntensity(group)) at.inputError("Preference line has no flow intensity", group);
    // The parent stands before the first ":{", the arc list up to the next ":{"; the list
    // is cut out of the group in place.
    const std::size_t open = findListOpen(group, 0);
    const std::size_t close = group.find('}', open == std::string::npos ? group.size() : open);
    if (close != std::string::npos && close + 1 < group.size()) {
        at.inputError("Preference group has text after its braced list", group);
    }
    std::string parent = group.substr(0, open);
    resolvePosition(parent, at);
    if (!std::binary_search(parents.begin(), parents.end(), parent)) {
        at.fail(Failure(" '" + parent + "' is not a parent: \n    Parents = {" + sjoin(parents, ',') + "}\n", Channel::out,
                        parent));
    }
    // The list runs from its "{" to the next ":{" or the end.
    std::string& arcs = group;
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    const std::size_t to = open == std::string::npos ? 0 : std::min(findListOpen(arcs, open + 2), arcs.size());
    const ArcMarks marks = takeArcList(arcs, from, to);
    if (marks.opens != marks.closes) {
        at.fail(Failure("  Pairs are not balanced in preferences:\n   " + parent + ":" + arcs + "\n"));
    }
    if (marks.opens != marks.colons) {
        at.fail(Failure("  Missing ':' in preferences:\n   " + parent + ":" + arcs + "\n"));
    }
    return {std::move(parent), std::move(arcs)};
}

void HierarchyFile::readPreferences(std::string value, const StatementPlace& at) {
    const std::vector<std::string> parents = groupNames(children_);  // ascending
    for (std::string& group : splitGroups(std::move(value))) {
        // Reading on, a group that fails is known by its parent, as written before its list.
        const std::string written = log_ == nullptr ? std::string() : group.substr(0, std::min(group.find(":{"), group.size()));
        const bool read = FailureLog::readOn(log_, [&] {
            auto [parent, arcs] = preferenceGroup(std::move(group), parents, at);
            if (!checkArcList(arcs, scale_, at)) return;
            // One entry per arc list, after the lists stored under the parent already.
            preferences_.emplace_hint(preferences_.upper_bound(parent), parent, std::move(arcs));
        });
        if (!read) unreadParents_.insert(written);
    }
    checkParentsHavePreferences(at);
}

void HierarchyFile::resolvePosition(std::string& text, const StatementPlace& at) {
    if (parsePosition(text)) return;
    if (!names_) {
        std::vector<std::pair<std::string, Position>> nodes;
        std::vector<int> sizes;
        for (const std::string& level : levels_) {
            const auto group = structure_.find(level);
            const int size = group == structure_.end() ? 0 : static_cast<int>(group->second.size());
            const int number = static_cast<int>(sizes.size()) + 1;
            for (int place = 1; place <= size; ++place) nodes.emplace_back(group->second[place - 1], Position{number, place});
            sizes.push_back(size);
        }
        names_.emplace(std::move(nodes), std::move(sizes));
    }
    try {
        text = names_->resolve(text);
    } catch (Failure& failure) {
        at.fail(std::move(failure));
    }
}

void HierarchyFile::checkParentsHavePreferences(const StatementPlace& at) const {
    // After an arc list that failed (logged), which parent it was meant for is not known.
    if (!unreadParents_.empty()) return;
    for (const auto& group : children_) {
        const std::string& parent = group.first;
        if (preferences_.find(parent) != preferences_.end()) continue;
        if (group.second.size() == 1) {
            // A pass-through node that balances the tree: its children can be linked one level up.
            const std::string& child = group.second.front();
            at.fail(Failure("  Parent '" + parent + "'' has not defined preferences: \n    ", Channel::out, parent)
                        .because("parent " + parent + " has one child, " + child + ", and no preferences: link " + child +
                                 "'s children to " + parent + " directly (a level's parents may lie on several levels)"));
        }
        at.fail(Failure("  Parent '" + parent + "'' has not defined preferences: \n    ", Channel::out, parent)
                    .because("parent " + parent + " has no preferences"));
    }
}
