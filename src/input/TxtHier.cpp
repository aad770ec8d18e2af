/*
 * Turns a hierarchy description into the fields of TxtHier, ending the run with a message at the
 * first thing it cannot accept. preloadText compacts the file and cuts it into statements, and
 * testLines checks all their keys before loadText hands them, one by one in file order, to the
 * section loaders. The loaders share loadFlags_, which makes the order of statements matter: name,
 * levels, structure and children must come in that order, weight after structure, and flownorm and
 * preferences after children.
 */
#include "input/TxtHier.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "text/maps.h"
#include "text/numbers.h"
#include "text/stop.h"
#include "text/strings.h"
#include "text/texS.h"

void inputError(const std::string& what, const std::string& item) {
    std::cout << "\nInput error! " << what << ": \n" << item << std::endl << std::endl;
    stop(1);
}

namespace {

// Cuts a list of groups "a:{..},b:{..}" into the groups: every "}," ends a group.
std::vector<std::string> splitGroups(std::string list) {
    // Turns the comma between groups into ";" in place, so "a:{x,y},b:{z}" becomes "a:{x,y};b:{z}"
    // and splits in two. The comma inside the braces stays because no "}" stands before it.
    // Statements were cut at ";" already, so a value coming from loadText holds none of its own.
    for (std::size_t at = list.find("},"); at != std::string::npos; at = list.find("},", at + 2)) {
        list[at + 1] = ';';
    }
    return texS(std::move(list)).split(';');
}

template <typename Pred>
void eraseIf(std::string& text, Pred pred) {
    text.erase(std::remove_if(text.begin(), text.end(), pred), text.end());
}

// Reads the whole file.
std::string readAll(std::ifstream& in, const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::string text;
    // The size is only a hint that saves regrowing the string; when it cannot be had, the loop
    // below still reads everything.
    if (!error) text.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    // The last, short chunk makes read() fail although it delivered bytes, so gcount() has to be
    // asked as well or the end of the file would be lost.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

// Moves the characters of text[from, to) other than blanks, tabs and (when `dropReturns`)
// carriage returns to text[out...] and returns the new end of the kept text. Safe in
// place since out <= from.
std::size_t keepWithout(std::string& text, std::size_t from, std::size_t to, bool dropReturns,
                        std::size_t out) {
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '\t' && !(dropReturns && c == '\r')) text[out++] = c;
    }
    return out;
}

// Keeps the line text[begin, end) at text[out...] (out <= begin) with blanks and tabs
// deleted, and returns the new end of the kept text. A line that then begins with "#!"
// is kept after those two characters as it is; one that begins with "#" is a comment;
// any other line loses its carriage returns and everything from its first "#".
std::size_t keepLine(std::string& text, std::size_t begin, std::size_t end, std::size_t out) {
    // The view looks into the buffer that keepWithout overwrites, so every search through it has
    // to be finished before that call.
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return out;
    // From "#! name:{x}" the text "name:{x}" is kept, still without blanks and tabs but with any
    // later "#" and carriage return. From "name:{x} # note" only "name:{x}" is kept, and "# note"
    // adds nothing.
    if (line[first] == '#') {
        const std::size_t second = line.find_first_not_of(" \t", first + 1);
        if (second == std::string_view::npos || line[second] != '!') return out;
        return keepWithout(text, begin + second + 1, end, false, out);
    }
    return keepWithout(text, begin, begin + std::min(line.find('#'), line.size()), true, out);
}

// A group "name:{list}": after its first ":" one braced list and no other brace.
bool hasBracedList(const std::string& group) {
    std::size_t colon = group.find(':');
    if (colon == std::string::npos || group.size() < colon + 3) return false;
    if (group[colon + 1] != '{' || group.back() != '}') return false;
    // The first brace after the opening one must be the last character, so "a:{b,c}" and "a:{}"
    // pass while the nested "a:{b:{c}}" does not. The size test above leaves room for at least
    // "{}" after the colon.
    return group.find_first_of("{}", colon + 2) == group.size() - 1;
}

// A ")" followed by ":" and then "," or "(": an arc written without its intensity.
bool lacksIntensity(const std::string& group) {
    for (std::size_t at = group.find("):"); at != std::string::npos; at = group.find("):", at + 1)) {
        // Finds the gap in "(a,b):,(b,c):1". A ":" with nothing but the closing brace after it is
        // not matched here and is left to the number check in loadPreferences.
        if (at + 2 < group.size() && (group[at + 2] == ',' || group[at + 2] == '(')) return true;
    }
    return false;
}

// "position:number" -> (position, number read in single precision); `kind` names the
// section in the messages about an item without ":" or with a number not read whole.
std::pair<std::string, double> numberItem(const std::string& item, const std::string& kind) {
    // The first ":" divides the item, so in "a:b:2" the position is "a" and the number text is
    // "b:2", which is refused as not a number.
    std::size_t colon = item.find(':');
    if (colon == std::string::npos) inputError(kind + " item has no ':'", item);
    double number = 0;
    if (!wholeFloat(item.substr(colon + 1), number)) inputError(kind + " is not a number", item);
    return {item.substr(0, colon), number};
}

}  // namespace

// Opens nothing; reading starts with loadText or preloadText. The list has four keys without a
// loader, "members", "interface", "gtype" and "method": they pass testLines and match no branch in
// loadText. A new section needs both an entry here and a branch there.
TxtHier::TxtHier(std::string fileName)
    : fileName_(std::move(fileName)),
      reservedWords_{"name",     "base",     "levels",      "structure",   "weight",
                     "flownorm", "children", "preferences", "aggregation", "htype",
                     "members",  "interface", "gtype",      "method"} {}

// A key that was never set counts as not loaded. The lookup uses find because operator[] would
// insert an entry and cannot be used in a const method.
bool TxtHier::isLoaded(const std::string& key) const {
    auto it = loadFlags_.find(key);
    return it != loadFlags_.end() && it->second;
}

// ---------------------------------------------------------------- statements

std::vector<std::string> TxtHier::preloadText(const std::string& fileName) {
    const std::string path = fileName.empty() ? fileName_ : fileName;
    // Binary mode passes carriage returns through unchanged on every platform, which leaves it to
    // keepLine to decide which of them to drop.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << "Problem opening file: " << path << "\n\n";
        stop(1);
    }
    // Line by line (a line ends at a newline), the kept text compacted in place.
    std::string text = readAll(in, path);
    std::size_t kept = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        // A last line without a newline ends at the end of the text.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        // `kept` never gets ahead of `begin`, so the writes only touch characters already handled.
        // Newlines are not copied, which joins the lines: "name: {a," followed by " b};" becomes
        // "name:{a,b};".
        kept = keepLine(text, begin, end, kept);
        begin = end + 1;
    }
    text.resize(kept);
    std::vector<std::string> statements = texS(std::move(text)).split(';');
    testLines(statements);
    return statements;
}

void TxtHier::testLines(const std::vector<std::string>& statements) const {
    if (statements.empty()) {
        std::cout << "\nInput file error!\n  It seems that " << fileName_ << " is empty." << std::endl
                  << "  May be you forgot '-m' or '--members' option on the command line.\n" << std::endl;
        stop(1);
    }
    for (const std::string& statement : statements) {
        // The head runs up to the first "{", or over the whole statement when it has no brace.
        const std::string head = statement.substr(0, statement.find('{'));
        if (head.find(':') == std::string::npos) {
            std::cout << " Missing  ':' after '" << head << "' in line:\n   -" << statement << std::endl;
            stop(1);
        }
        // Drops the last character of the head, taken to be the ":". "name:{x}" has the head
        // "name:" and the key "name". When something stands between the colon and the brace, as in
        // "name:x{y}", the key comes out as "name:" and is refused as unknown. The head is not
        // empty here, since a ":" was found in it.
        const std::string key = head.substr(0, head.size() - 1);
        if (!isReservedWord(key)) {
            std::cout << "\n Termin     ---" << key << "---   in input file is not correct." << std::endl
                      << "\n Should be one of:\n   " << sjoin(reservedWords_, ',') << "\n" << std::endl;
            stop(1);
        }
    }
}

bool TxtHier::isReservedWord(const std::string& word) const {
    return std::find(reservedWords_.begin(), reservedWords_.end(), word) != reservedWords_.end();
}

void TxtHier::checkParentheses(const std::string& statement) const {
    const auto open = std::count(statement.begin(), statement.end(), '{');
    const auto close = std::count(statement.begin(), statement.end(), '}');
    // Unequal counts are tested first, so "name:{x" is reported as unbalanced and the second
    // message is left for a statement with no braces at all.
    if (open != close) throw " Parentheses '{}' are not balanced.";
    if (open == 0) throw " Parentheses '{}' should be present";
}

void TxtHier::checkStatementBraces(const std::string& statement, std::size_t number) const {
    const char* problem = nullptr;
    try {
        checkParentheses(statement);
    } catch (const char* text) {
        // The thrown text is a string literal, so the pointer stays valid after the handler ends.
        problem = text;
    }
    if (problem == nullptr) return;
    // Reported after the handler has ended, so that no exception is pending at the exit.
    std::cerr << "\n" << problem << " in" << "\n   line " << number << " -->  " << statement << std::endl << std::endl;
    stop(1);
}

std::pair<std::string, std::string> TxtHier::splitDictPair(const std::string& text) const {
    // The temporary copy selects the rvalue overload, so this call does not recurse into itself
    // and the caller's text stays untouched.
    return splitDictPair(std::string(text));
}

std::pair<std::string, std::string> TxtHier::splitDictPair(std::string&& text) const {
    // Statements come without blanks already; the value is cut out of the text in place.
    if (text.find(' ') != std::string::npos) eraseIf(text, [](char c) { return c == ' '; });
    const std::size_t colon = text.find(':');
    const std::size_t from = colon == std::string::npos ? 0 : colon + 1;
    const std::size_t length = text.size() - from;
    // The key is copied out before the text is cut. For "name:{x}" the colon is at 4, `from` is 5
    // and the length 3; dropping the last character and then the first six leaves "x". Without a
    // ":" the whole text serves as both key and value, so "{x}" gives the key "{x}" and the value
    // "x".
    std::string key = text.substr(0, colon);
    // A value part shorter than its two outer characters gives an empty value.
    if (length < 2) return {std::move(key), std::string()};
    text.pop_back();
    text.erase(0, from + 1);
    return {std::move(key), std::move(text)};
}

// ---------------------------------------------------------------- load sequence

void TxtHier::loadText(bool quiet) {
    if (!quiet) std::cout << "  Loading ... \n";
    // The empty name selects fileName_. preloadText is virtual, so a derived class can supply the
    // statements in another way. All keys have been checked when it returns, but braces are
    // checked one statement at a time below, so earlier sections are already in the fields when a
    // later statement fails.
    std::vector<std::string> statements = preloadText("");
    for (std::size_t i = 0; i < statements.size(); ++i) {
        checkStatementBraces(statements[i], i + 1);
        // Moves the statement out of the vector, so the brace check, which prints it on failure,
        // has to come first.
        auto [key, value] = splitDictPair(std::move(statements[i]));
        if (key == "name") loadName(std::move(value), quiet);
        else if (key == "base") loadBase(std::move(value), quiet);
        else if (key == "levels") loadLevels(std::move(value), quiet);
        else if (key == "structure") loadStructure(std::move(value), quiet);
        else if (key == "weight") loadWeights(std::move(value), quiet);
        else if (key == "children") loadChildren(std::move(value), quiet);
        else if (key == "flownorm") loadFlowNorm(std::move(value), quiet);
        else if (key == "preferences") loadPreferences(std::move(value), quiet);
        else if (key == "aggregation") loadAggregationMethod(std::move(value), quiet);
        else if (key == "htype") {
            // setHtype only stores the text. The flag is set here, so calling setHtype from
            // elsewhere does not make the section count as loaded.
            setHtype(value);
            loadFlags_["htype"] = true;
        }
        // The keys of the group file pass the key check and are ignored here.
    }
    // A "children" statement after "preferences" may have added a parent without arcs.
    if (isLoaded("preferences")) checkParentsHavePreferences();
    // Aggregation is required here, in quiet mode too. The other sections a plain hierarchy needs
    // are tested by checkLoadings, which loadText does not call.
    if (!isLoaded("aggregation")) {
        std::cout << "  Aggregation method is not loaded. Should be: [average|summ|undef]}" << std::endl
                  << "  Example: aggregation: {sum} ; " << std::endl;
        stop(1);
    }
    if (quiet) return;
    if (isLoaded("htype")) std::cout << "  Setting htype ... " << htype_ << std::endl;
    if (!isLoaded("weights")) std::cout << "  Info: initial weight is not defined. " << std::endl;
    if (!isLoaded("flownorm")) std::cout << "  Info: initial flownorm is not defined. " << std::endl;
    std::cout << "  Loadings done. \n";
}

// ---------------------------------------------------------------- section loaders

void TxtHier::loadName(std::string value, bool quiet) {
    name_ = std::move(value);
    loadFlags_["name"] = true;
    if (!quiet) std::cout << "   - name ... " << name_ << std::endl;
}

void TxtHier::loadBase(std::string value, bool quiet) {
    double base = 0;
    // The number serves only as a check and is then dropped; the text is what base_ keeps. This
    // section sets no load flag, and showBase goes by whether base_ is empty.
    if (!wholeDouble(value, base)) inputError("Base is not a number", value);
    base_ = std::move(value);
    if (!quiet) std::cout << "   - base ... " << base_ << std::endl;
}

void TxtHier::setHtype(const std::string& htype) { htype_ = htype; }

void TxtHier::loadLevels(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - levels ... ";
    if (!isLoaded("name")) {
        std::cout << "name should be loaded before levels. Quiting!" << std::endl;
        stop(1);
    }
    // Levels are appended, so a second "levels" statement extends the list, whereas a second
    // "name" replaces the first.
    for (std::string& level : texS(std::move(value)).split(',')) s_levels_.push_back(std::move(level));
    loadFlags_["levels"] = true;
    if (!quiet) std::cout << "  " << sjoin(s_levels_, ',') << "  .... Ok!" << std::endl;
}

// Works for both structure and children. Entries are added to whatever `groups` holds already, and
// a name written in two groups is returned twice.
std::vector<std::string> TxtHier::loadGroups(std::string value, const std::string& section,
                                             std::multimap<std::string, std::string>& groups) const {
    std::vector<std::string> names;
    for (std::string& group : splitGroups(std::move(value))) {
        if (!hasBracedList(group)) inputError(section + " group has no braced list", group);
        auto [name, list] = splitDictPair(std::move(group));
        // Before the upper bound of the name: after the entries already stored under it.
        const auto hint = groups.upper_bound(name);
        for (std::string& member : texS(std::move(list)).split(',')) {
            // Each member goes directly before the same hint, which insertion leaves valid. With
            // "w" already stored under "A", the group "A:{x,y}" gives w, x, y. The name is copied
            // for every member and moved away only after the loop.
            groups.emplace_hint(hint, name, std::move(member));
        }
        names.push_back(std::move(name));
    }
    return names;
}

void TxtHier::loadStructure(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - structure ... ";
    if (!isLoaded("levels")) {
        std::cout << "\n  Levels are not loaded. " << std::endl;
        stop(1);
    }
    // The returned names are not needed here; loadChildren uses them to start the flow norms.
    loadGroups(std::move(value), "Structure", structure_);
    loadFlags_["structure"] = true;
    if (quiet) return;
    showMMap(structure_, "", 5, 2);
    std::cout << "     .......... Ok! " << std::endl;
}

void TxtHier::loadChildren(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - children ... ";
    if (!isLoaded("structure")) {
        std::cout << "\n  Structure is not loaded. " << std::endl;
        stop(1);
    }
    // Every parent has a flow norm of 0 until a "flownorm" statement gives one.
    for (const std::string& parent : loadGroups(std::move(value), "Children", children_)) flownorm_[parent] = 0;
    // Opens the way for flownorm and preferences, which both refuse to load before this flag is
    // set.
    loadFlags_["children"] = true;
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void TxtHier::loadWeights(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - initial weight ... ";
    if (!isLoaded("structure")) {
        std::cout << "    Structure is not defined" << std::endl
                  << "    May be weights are given before structure in input file." << std::endl
                  << "                ... exiting!" << std::endl;
        stop(1);
    }
    for (const std::string& item : texS(std::move(value)).split(',')) {
        const auto [node, weight] = numberItem(item, "Weight");
        // A node written twice keeps its last weight.
        initWeights_[node] = weight;
    }
    if (!quiet) {
        std::cout << std::endl;
        showMap(initWeights_, "", 5, 8);
    }
    // The flag is "weights" although the statement key is "weight"; loadText asks for it under
    // this spelling.
    loadFlags_["weights"] = true;
    if (!quiet) std::cout << "      ........ Ok!" << std::endl;
}

void TxtHier::loadFlowNorm(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - initial flownorm ... ";
    // Children must come first because loading them puts a flow norm of 0 under each parent, which
    // would overwrite a norm given earlier.
    if (!isLoaded("children")) {
        std::cout << "  Children should be loaded before flownorm. " << std::endl;
        stop(1);
    }
    for (const std::string& item : texS(std::move(value)).split(',')) {
        const auto [parent, norm] = numberItem(item, "Flownorm");
        flownorm_[parent] = norm;
    }
    loadFlags_["flownorm"] = true;
    if (!quiet) std::cout << " Ok!" << std::endl;
}

void TxtHier::loadAggregationMethod(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - aggregation method ... ";
    aggregation_ = std::move(value);
    // splitDictPair has already removed the outer pair, so "aggregation:{sum}" arrives as "sum";
    // this takes out any braces left inside, as in "{{sum}}".
    eraseIf(aggregation_, [](char c) { return c == '{' || c == '}'; });
    loadFlags_["aggregation"] = true;
    if (!quiet) std::cout << aggregation_ << std::endl;
}

// ---------------------------------------------------------------- preferences

void TxtHier::loadPreferences(std::string value, bool quiet) {
    if (!quiet) std::cout << "   - preferences ... " << std::endl;
    if (!isLoaded("children")) {
        std::cout << "\n  Children are not loaded. " << std::endl;
        stop(1);
    }
    // The binary search for each parent below relies on this ascending order.
    const std::vector<std::string> parents = getMMapKeys(children_);  // ascending
    for (std::string& group : splitGroups(std::move(value))) {
        if (lacksIntensity(group)) inputError("Preference line has no flow intensity", group);
        // The parent stands before the first ":{", the arc list up to the next ":{";
        // the list is cut out of the group in place.
        const std::size_t open = group.find(":{");
        const std::string parent = group.substr(0, open);
        std::string& arcs = group;
        if (open == std::string::npos) {
            // Without ":{" the whole group has been taken as the parent name and no arcs remain.
            arcs.clear();
        } else {
            // The tail is cut before the front so that positions found in the full group still
            // hold. For "p:{(a,b):2}" `open` is 1, no second ":{" follows, and removing two
            // characters leaves "{(a,b):2}"; the braces go further down.
            arcs.resize(std::min(arcs.find(":{", open + 2), arcs.size()));
            arcs.erase(0, open + 1);
        }
        if (!std::binary_search(parents.begin(), parents.end(), parent)) {
            std::cout << " '" << parent << "' is not a parent: \n    " << "Parents = {" << sjoin(parents, ',')
                      << "}" << std::endl;
            stop(1);
        }
        eraseIf(arcs, [](char c) { return c == '{' || c == '}'; });
        const auto opens = std::count(arcs.begin(), arcs.end(), '(');
        if (opens != std::count(arcs.begin(), arcs.end(), ')')) {
            std::cout << "  Pairs are not balanced in preferences:\n   " << parent << ":" << arcs << std::endl;
            stop(1);
        }
        // Every arc brings one "(", one ")" and one ":", so "(a,b):2,(b,c):1" counts two of each.
        // Counting does not see where they stand; the test of each arc below does.
        if (opens != std::count(arcs.begin(), arcs.end(), ':')) {
            std::cout << "  Missing ':' in preferences:\n   " << parent << ":" << arcs << std::endl;
            stop(1);
        }
        // splitPref works on its own copy and its result is dropped, so `arcs` is unchanged.
        if (!quiet) splitPref(arcs, quiet);  // prints the arcs
        // The views point into `arcs`, which therefore must not change while they are in use; it
        // is moved into preferences_ only after their last use.
        const std::vector<std::string_view> arcTexts = texS::arcTexts(arcs);
        // Every arc needs a ":" and a "," before it, then a whole number after the ":".
        for (std::string_view arc : arcTexts) {
            const std::size_t colon = arc.find(':');
            // In "(a,b):2" the comma at 2 stands before the colon at 5. In "(ab):2" find gives
            // npos for the comma, which is greater than any position, so one comparison covers
            // both a missing and a late comma.
            if (colon == std::string_view::npos || arc.find(',') > colon) {
                inputError("Preference arc has no ':' or no ',' in its pair", std::string(arc));
            }
        }
        // A second loop, so that a malformed pair in any arc is reported before a bad number in an
        // earlier one. The first loop also guarantees that the ":" searched for here exists.
        for (std::string_view arc : arcTexts) {
            if (!isWholeDouble(arc.substr(arc.find(':') + 1))) {
                inputError("Flow intensity is not a number", std::string(arc));
            }
        }
        // A list without arcs stores no entry, so its parent fails checkParentsHavePreferences
        // unless another list gives it arcs.
        if (arcTexts.empty()) continue;
        if (!quiet) {
            for (std::string_view arc : arcTexts) std::cout << "    -arc: " << arc << "\n";
        }
        // One entry per arc list, after the lists stored under the parent already.
        preferences_.emplace_hint(preferences_.upper_bound(parent), parent, std::move(arcs));
    }
    // Runs at the end of every "preferences" statement, so the first one must already cover all
    // parents loaded so far; later ones can only add lists.
    checkParentsHavePreferences();
    loadFlags_["preferences"] = true;
    if (!quiet) std::cout << " Ok!" << std::endl;
}

std::vector<std::string> TxtHier::splitPref(std::string prefs, bool quiet) const {
    std::vector<std::string> arcs;
    // Copies each arc, because the views point into `prefs`, which is gone after the return.
    for (std::string_view arc : texS::arcTexts(prefs)) arcs.emplace_back(arc);
    if (!quiet) std::cout << "  arcs: " << sjoin(arcs, ',') << std::endl;
    return arcs;
}

void TxtHier::checkParentsHavePreferences() const {
    // upper_bound jumps past the remaining children of the same parent, so a parent with three
    // children is looked up once.
    for (auto it = children_.begin(); it != children_.end(); it = children_.upper_bound(it->first)) {
        if (preferences_.find(it->first) == preferences_.end()) {
            std::cout << "  Parent '" << it->first << "'' has not defined preferences: \n    ";
            stop(1);
        }
    }
}

// ---------------------------------------------------------------- checks and printers

void TxtHier::checkLoadings(bool quiet) const {
    if (!quiet) std::cout << "\n  Loadings ... ";
    // The order of the table decides which missing section is reported, since the first one ends
    // the run. Weights and flow norms are optional and not listed.
    const std::pair<const char*, const char*> required[] = {
        {"name", "    'name_' is NOT initialized.\n"},
        {"levels", "    's_levels_' is NOT initialized\n"},
        {"structure", "    'structure_' is NOT initialized\n"},
        {"children", "    'children' are NOT initialized\n"},
        {"preferences", "    'preferences' are NOT initialized\n"},
        {"htype", "    'htype'is not defined. Should be: {simple, dual}\n"},
    };
    for (const auto& [flag, message] : required) {
        if (!isLoaded(flag)) {
            std::cout << message;
            stop(1);
        }
    }
    if (!quiet) std::cout << "checked!\n";
}

void TxtHier::showBase() const {
    if (base_.empty()) std::cout << "  base: not loaded ------------- !!!! " << std::endl;
    else std::cout << "  base: " << base_ << std::endl;
}

void TxtHier::showLoadings() const {
    // Prints the fields as they stand without asking the load flags, so a section that was not
    // loaded does not end the run here.
    std::cout << "\n Loadings: " << std::endl;
    std::cout << "  name: " << name_ << std::endl;
    showBase();
    std::cout << "  levels: " << sjoin(s_levels_, ',') << std::endl;
    showMMap(structure_, "structure", 5, 5);
    showMap(initWeights_, "weights", 10, 8);
    showMap(flownorm_, "flownorm", 10, 8);
    showMMap(children_, "children", 5, 5);
    showMMap(preferences_, "preferences", 5, 5);
    std::cout << "  aggmethod: " << aggregation_ << std::endl;
    std::cout << "  type: " << htype_ << std::endl;
}
