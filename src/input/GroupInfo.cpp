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

GroupInfo::GroupInfo(std::string folderText) : folder(std::move(folderText)) {}

void GroupInfo::load() {
    const std::string path = folder + "group.info";
    std::vector<Statement> statements = readStatements(path, HierarchyFile::reservedWords());
    checkKeys(statements, HierarchyFile::reservedWords(), folder, path);
    loadStatements(std::move(statements), path,
                   [this](const std::string& key, std::string value) { loadKey(key, std::move(value)); });
    if (!aggregationLoaded_) {
        throw Failure("  Aggregation method is not loaded. Should be: [average|summ]}\n"
                      "  Example: aggregation: {sum} ; \n");
    }
}

void GroupInfo::loadKey(const std::string& key, std::string value) {
    if (key == "interface") interface = std::move(value);
    else if (key == "members") members = splitAt(std::move(value), ',');
    else if (key == "weight") loadWeights(value);
    else if (key == "aggregation") loadAggMethod(value);
    else if (key == "name") name = std::move(value);
    else if (key == "gtype") loadType(value);
    else if (key == "method") loadMethod(value);
    else throw Failure(" !!!!!!!!!!!!!!!! \n").because("'" + key + "' is not a key of group.info");
}

void GroupInfo::loadWeights(const std::string& value) {
    for (const auto& item : splitAt(value, ',')) {
        std::size_t colon = item.find(':');
        if (colon == std::string::npos) inputError("Member weight item has no ':'", item);
        double weight = 0;
        if (!wholeDouble(item.substr(colon + 1), weight)) inputError("Member weight is not a number", item);
        if (weight < 0) inputError("Member weight is negative", item);
        const std::string member = item.substr(0, colon);
        const bool listed = std::find(members.begin(), members.end(), member) != members.end();
        weights[member] = listed ? weight : 0;
    }
}

void GroupInfo::loadAggMethod(const std::string& value) {
    aggmethod.clear();
    for (char c : value) {
        if (c != '{' && c != '}') aggmethod += c;
    }
    aggregationLoaded_ = true;
}

void GroupInfo::loadType(const std::string& value) {
    if (!value.empty() && value != "dual") throw Failure("\n  gtype '" + value + "' is not allowed.\n\n");
    gtype = value;
}

void GroupInfo::loadMethod(const std::string& value) {
    if (!value.empty() && value != "onestep" && value != "iterate") {
        throw Failure("\n  method '" + value + "' is not allowed.\n\n");
    }
    method = value;
}

std::vector<std::filesystem::path> GroupInfo::files(const std::string& extension) const {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path dir(folder);
    if (!fs::is_directory(dir, error)) {
        std::ostringstream message;
        message << "\n - folder: '" << std::quoted(folder) << "' does not exists!\n\n";
        throw Failure(message.str()).because("not a folder");
    }
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == extension) found.push_back(it->path());
    }
    // Sorted by file name, so that runs are reproducible whatever the directory order.
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
    return found;
}

void GroupInfo::resetWeights(const std::map<std::string, double>& w) {
    for (auto& kv : weights) {
        auto it = w.find(kv.first);
        kv.second = it == w.end() ? 0 : it->second;
    }
}
