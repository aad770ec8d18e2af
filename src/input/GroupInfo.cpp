/*
 * Turns the statements of a group folder's "group.info" into the group's fields and lists the
 * folder's files by extension. load() splits the text into statements, checks their keys and hands
 * each to readKey, which passes it to the reader of its key or stores it directly. The statements
 * share the fields they fill, so their order matters: weights are matched against the members read
 * so far. resetWeights later overwrites the weights that load() filed.
 */
#include "input/GroupInfo.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <system_error>

#include "input/Statements.h"
#include "input/HierarchyFile.h"
#include "text/Failure.h"
#include "text/numbers.h"
#include "text/strings.h"

GroupInfo::GroupInfo(std::string folderText) : folder_(std::move(folderText)) {}

void GroupInfo::load() {
    // The name is appended as it stands, so the folder text must end with a separator: "team/"
    // gives "team/group.info", "team" would give "teamgroup.info".
    const std::string path = folder_ + "group.info";
    const InputFile input(path);
    std::vector<Statement> statements = readStatements(input, HierarchyFile::reservedWords(), folder_);
    checkKeys(statements, HierarchyFile::reservedWords(), folder_, path);
    loadStatements(std::move(statements), input, [this](const std::string& key, std::string value, const StatementPlace& at) {
        readKey(key, std::move(value), at);
    });
    // Tested after the last statement, as aggregation may stand anywhere; the other keys may be
    // absent and leave their fields empty.
    if (!aggregationRead_) {
        throw Failure("  Aggregation method is not loaded. Should be: [average|summ]}\n"
                      "  Example: aggregation: {sum} ; \n");
    }
}

// The "interface" key is accepted and not used.
void GroupInfo::readKey(const std::string& key, std::string value, const StatementPlace& at) {
    if (key == "interface") return;
    if (key == "members") members_ = splitAt(std::move(value), ',');
    else if (key == "weight") readWeights(std::move(value), at);
    else if (key == "aggregation") readAggregation(value);
    else if (key == "name") name_ = std::move(value);
    else if (key == "gtype") readType(value, at);
    else if (key == "method") readMethod(value, at);
    else at.fail(Failure(" !!!!!!!!!!!!!!!! \n").because("'" + key + "' is not a key of group.info"));
}

void GroupInfo::readWeights(std::string value, const StatementPlace& at) {
    for (const auto& item : splitAt(std::move(value), ',')) {
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) at.inputError("Member weight item has no ':'", item);
        double weight = 0;
        if (!wholeDouble(item.substr(colon + 1), weight)) at.inputError("Member weight is not a number", item);
        if (weight < 0) at.inputError("Member weight is negative", item);
        const std::string member = item.substr(0, colon);
        const bool listed = std::find(members_.begin(), members_.end(), member) != members_.end();
        // A name not among the members is kept with weight 0: with members A, the list
        // "A:0.4,B:0.6" gives A 0.4 and B 0. A name given twice keeps its last weight.
        weights_[member] = listed ? weight : 0;
    }
}

void GroupInfo::readAggregation(const std::string& value) {
    aggregation_.clear();
    for (char c : value) {
        if (c != '{' && c != '}') aggregation_ += c;
    }
    // A flag rather than a test for empty text, so "{}" counts as given.
    aggregationRead_ = true;
}

void GroupInfo::readType(const std::string& value, const StatementPlace& at) {
    if (!value.empty() && value != "dual") at.fail(Failure("\n  gtype '" + value + "' is not allowed.\n\n"));
    gtype_ = value;
}

void GroupInfo::readMethod(const std::string& value, const StatementPlace& at) {
    if (!value.empty() && value != "onestep" && value != "iterate") {
        at.fail(Failure("\n  method '" + value + "' is not allowed.\n\n"));
    }
    method_ = value;
}

std::vector<std::filesystem::path> GroupInfo::files(const std::string& extension) const {
    namespace fs = std::filesystem;
    // With an error code the directory calls report failure through it instead of throwing their
    // own exception.
    std::error_code error;
    fs::path dir(folder_);
    if (!fs::is_directory(dir, error)) {
        std::ostringstream message;
        message << "\n - folder: '" << std::quoted(folder_) << "' does not exists!\n\n";
        throw Failure(message.str()).because("not a folder");
    }
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        // extension() includes the dot, so the argument must be ".txt", not "txt".
        if (it->path().extension() == extension) found.push_back(it->path());
    }
    // Sorted by file name, so that runs are reproducible whatever the directory order.
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return found;
}

// Names in `w` without an entry here are ignored, so the set of keys stays as load() left it.
void GroupInfo::resetWeights(const std::map<std::string, double>& w) {
    for (auto& kv : weights_) {
        auto it = w.find(kv.first);
        kv.second = it == w.end() ? 0 : it->second;
    }
}
