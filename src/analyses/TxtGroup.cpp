/*
 * Reads a group folder's group.info into fields and lists the folder's files by extension.
 * loadInfo is the way in: it splits the file into statements and passes each value to the code for
 * its key, which stores it and, for most keys, marks it in loaded. Statements are applied in file
 * order, and the weights rely on members having been read before them.
 */
#include "analyses/TxtGroup.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <system_error>

#include "text/numbers.h"
#include "text/stop.h"
#include "text/texS.h"

TxtGroup::TxtGroup(const std::string& folderText) : TxtHier(folderText), folder(folderText) {}

void TxtGroup::loadInfo() {
    // The file name is appended as is, so folder has to end in a path separator.
    std::vector<std::string> statements = preloadText(folder + "group.info");
    int counter = 0;
    for (const auto& statement : statements) {
        // Counted from 1, so the brace check gets the statement's place in the file.
        ++counter;
        checkStatementBraces(statement, static_cast<std::size_t>(counter));
        auto [key, value] = splitDictPair(statement);
        if (key == "interface") {
            interface = value;
            loaded["interface"] = true;
        } else if (key == "members") {
            loadMembers(value);
        } else if (key == "weight") {
            loadWeights(value);
        } else if (key == "aggregation") {
            loadAggMethod(value);
        } else if (key == "name") {
            name_ = value;
        } else if (key == "gtype") {
            loadType(value);
        } else if (key == "method") {
            loadMethod(value);
        } else {
            std::cout << " !!!!!!!!!!!!!!!! " << std::endl;
            stop(1);
        }
    }
    // aggregation is the one key that must be present. Looking up a key that was never set inserts
    // false, so a missing statement takes this branch.
    if (!loaded["aggmethod"]) {
        std::cout << "  Aggregation method is not loaded. Should be: [average|summ]}" << std::endl;
        std::cout << "  Example: aggregation: {sum} ; " << std::endl;
        stop(1);
    }
}

void TxtGroup::loadMembers(const std::string& value) {
    members = texS(value).split(',');
    loaded["members"] = true;
}

// Each item is split at its first colon: "anna:0.5" gives the name "anna" and the weight 0.5. A
// name given twice keeps its last weight.
void TxtGroup::loadWeights(const std::string& value) {
    for (const auto& item : texS(value).split(',')) {
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) inputError("Member weight item has no ':'", item);
        double weight = 0;
        if (!wholeDouble(item.substr(colon + 1), weight)) inputError("Member weight is not a number", item);
        const std::string name = item.substr(0, colon);
        bool member = std::find(members.begin(), members.end(), name) != members.end();
        // A name that is not in members keeps an entry with weight 0. The members statement
        // therefore has to come before the weight statement, or every weight becomes 0.
        weights[name] = member ? weight : 0;
    }
    loaded["weights"] = true;
}

// Drops the braces wherever they stand, so "{sum}" is stored as "sum". The name itself is not
// checked against a list of methods here.
void TxtGroup::loadAggMethod(const std::string& value) {
    aggmethod.clear();
    for (char c : value) {
        if (c != '{' && c != '}') aggmethod += c;
    }
    loaded["aggmethod"] = true;
}

// An empty value is accepted and stored like "dual".
void TxtGroup::loadType(const std::string& value) {
    if (!value.empty() && value != "dual") {
        std::cout << "\n  gtype '" << value << "' is not allowed.\n" << std::endl;
        stop(1);
    }
    gtype = value;
    loaded["gtype"] = true;
}

void TxtGroup::loadMethod(const std::string& value) {
    if (!value.empty() && value != "onestep" && value != "iterate") {
        std::cout << "\n  method '" << value << "' is not allowed.\n" << std::endl;
        stop(1);
    }
    method = value;
    loaded["method"] = true;
}

void TxtGroup::loadInterface(const std::string& value) {
    interface = value;
    loaded["interface"] = true;
}

// The extension is compared with its leading dot, as in ".txt", and the match is case-sensitive.
std::vector<std::filesystem::path> TxtGroup::groupFiles(const std::string& extension) const {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path dir(folder);
    if (!fs::is_directory(dir, error)) {
        std::cout << "\n - folder: '" << std::quoted(folder) << "' does not exists!\n\n";
        stop(1);
    }
    std::vector<fs::path> files;
    // The error_code forms keep the iteration from throwing; an error ends the loop, and the files
    // found so far are returned.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == extension) files.push_back(it->path());
    }
    // Sorted by file name, so that runs are reproducible whatever the directory order.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

// Changes values only and leaves the set of names alone: a name missing from w drops to 0, and a
// name found only in w is ignored.
void TxtGroup::resetWeights(const std::map<std::string, double>& w) {
    for (auto& kv : weights) {
        auto it = w.find(kv.first);
        kv.second = it == w.end() ? 0 : it->second;
    }
}

bool TxtGroup::checkMname_if(const std::string& name, bool exitIfMissing) const {
    if (std::find(members.begin(), members.end(), name) != members.end()) return true;
    if (exitIfMissing) {
        std::cout << "\n  Wrong name: " << name << "\n" << std::endl;
        stop(1);
    }
    return false;
}

// Both lists must be sorted in ascending order, as std::set_difference requires. Repeats count one
// by one: {a, b, b} less {b} gives {a, b}.
std::vector<std::string> difference_sets(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> difference;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(difference));
    return difference;
}
