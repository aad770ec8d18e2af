#include "driver/PairsRun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "analyses/pairs.h"
#include "analyses/tableWarnings.h"
#include "driver/Output.h"
#include "input/PairsCsv.h"
#include "input/TextFile.h"
#include "text/Failure.h"

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

[[noreturn]] void badWeights(const std::string& reason) {
    throw Failure("korvan: error: --criteria-weights: " + reason + "\n", Channel::err).because(reason).ofOption();
}

void addWeight(std::map<std::string, double>& weights, const std::string& entry) {
    // Splitting at the last colon lets a name contain colons: "cost: new:0.3" gives the name
    // "cost: new" and the weight 0.3.
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string::npos) badWeights("'" + entry + "' is not name:weight");
    const std::string name = trimmed(entry.substr(0, colon));
    const std::string number = trimmed(entry.substr(colon + 1));
    if (name.empty()) badWeights("'" + entry + "' has no criterion name");
    double weight = 0;
    const char* end = number.data() + number.size();
    const auto read = std::from_chars(number.data(), end, weight);
    // The whole text must be consumed, so "0.3x" fails. from_chars also accepts "inf" and "nan",
    // which the isfinite test turns away. The sign is not examined here.
    if (number.empty() || read.ec != std::errc() || read.ptr != end || !std::isfinite(weight)) {
        badWeights("the weight '" + number + "' of '" + name + "' is not a number");
    }
    if (!weights.emplace(name, weight).second) badWeights("criterion '" + name + "' is given twice");
}

// The hierarchy's name: the table file's stem where it makes a valid name, else (standard
// input "-" among them) "pairs".
std::string hierarchyName(const std::string& file) {
    if (file == "-") return "pairs";
    const std::string stem = std::filesystem::path(file).stem().string();
    const bool valid = !stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
    });
    return valid ? stem : "pairs";
}

[[noreturn]] void unreadableTable(const std::string& file, const std::string& reason) {
    throw Failure("korvan: " + file + ": error: " + reason + "\n", Channel::err).because(reason);
}

// Reads the table `file` by `read(stream)`: standard input ("-" or "/dev/stdin") as the
// stream it is; a named table only when it is a regular file that memory can hold, so that
// a FIFO cannot block the run and a device cannot feed it without end.
template <class Read>
auto readTable(const std::string& file, const Read& read) {
    if (file == "-" || file == "/dev/stdin") return read(std::cin);
    std::size_t size = 0;
    const std::string unreadable = unreadableReason(file, size);
    if (!unreadable.empty() && unreadable != "cannot be opened") unreadableTable(file, "the file " + unreadable);
    std::ifstream in(file, std::ios::binary);
    if (!in) unreadableTable(file, std::string("cannot open the file: ") + std::strerror(errno));
    return read(in);
}

HierarchyOptions hierarchyOptions(const Options& options) {
    HierarchyOptions hierarchy;
    hierarchy.name = hierarchyName(options.pairs);
    if (!options.method.empty()) hierarchy.aggregation = options.method;
    hierarchy.criterionWeights = readCriteriaWeights(options.criteriaWeights);
    if (options.scale) hierarchy.scale = *options.scale;
    return hierarchy;
}

// How the table's text is read: the delimiter asked for, the date column when --half-life
// weighs the rows by age, the scale of the run's hierarchy.
TableFormat tableFormat(const Options& options) {
    TableFormat format;
    format.delimiter = options.delimiter;
    format.dates = options.halfLife.has_value();
    if (options.scale) format.scale = *options.scale;
    format.base = HierarchyOptions{}.base;
    return format;
}

// The match-ups of --predict, named by the table's items, read as the table is (the
// delimiter given by --delimiter, else found on the file's own header).
std::vector<MatchUp> readPredictions(const Options& options, const std::vector<std::string>& items) {
    return readTable(options.predict, [&options, &items](std::istream& in) {
        return readMatchUps(in, options.predict, items, tableFormat(options));
    });
}

void writeHierarchyFile(const PairsTable& table, const HierarchyOptions& hierarchy, const Options& options) {
    std::error_code same;
    if (std::filesystem::equivalent(options.toHierarchy, options.pairs, same)) {
        throw Failure("korvan: error: --to-hierarchy '" + options.toHierarchy + "' would overwrite the input\n",
                      Channel::err);
    }
    Output output(options.toHierarchy);
    writeHierarchy(output.stream(), table, hierarchy);
    output.commit();
}

}  // namespace

std::map<std::string, double> readCriteriaWeights(const std::string& list) {
    std::map<std::string, double> weights;
    std::size_t start = 0;
    // For "a:0.6,b:0.4" the entries start at 0 and 6, and start ends at 12, past the length of 11.
    // With "<=", a trailing comma yields one more, empty entry, which addWeight refuses. A blank
    // list gives an empty map.
    while (start <= list.size() && !trimmed(list).empty()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        addWeight(weights, list.substr(start, comma - start));
        start = comma + 1;
    }
    return weights;
}

bool runPairs(const Options& options, RunResult& result) {
    const HierarchyOptions hierarchy = hierarchyOptions(options);
    PairsTable table = readTable(options.pairs, [&options](std::istream& in) {
        return readPairs(in, options.pairs, tableFormat(options));
    });
    if (options.halfLife) decayWeights(table, *options.halfLife);
    if (!options.toHierarchy.empty()) {
        writeHierarchyFile(table, hierarchy, options);
        return false;
    }
    PairsAnalyses analyses;
    analyses.diagnose = options.diagnose;
    analyses.uncertainty = options.uncertainty;
    analyses.sensitivity = options.sensitivity;
    analyses.sensitivityParent = options.sensitivityParent;
    analyses.explain = options.explain;
    analyses.halfLife = options.halfLife;
    if (!options.predict.empty()) {
        analyses.predict = true;
        analyses.predictFile = options.predict;
        analyses.matchUps = readPredictions(options, table.items);
    }
    solvePairs(std::move(table), hierarchy, result, analyses);
    return true;
}

std::vector<Diagnostic> checkPairsTable(const Options& options) {
    CheckedPairs checked = readTable(options.pairs, [&options](std::istream& in) {
        return checkPairs(in, options.pairs, tableFormat(options));
    });
    std::vector<Diagnostic>& problems = checked.problems;
    if (!problems.empty()) return problems;
    // What the run refuses once the table is read: the options against the table, and the
    // home advantage and --predict against the table and the options.
    PairsAnalyses analyses;
    analyses.predict = !options.predict.empty();
    try {
        checkPairsRun(checked.table, hierarchyOptions(options), analyses);
    } catch (const Failure& failure) {
        const std::string prefix = "korvan: error: ";
        std::string message = oneLine(failure.message());
        if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
        problems.push_back({options.pairs, 0, 0, Severity::error, message});
        return problems;
    }
    // The match-ups of --predict, read as the run reads them.
    if (analyses.predict) {
        std::optional<Diagnostic> problem = readTable(options.predict, [&options, &checked](std::istream& in) {
            return checkMatchUps(in, options.predict, checked.table.items, tableFormat(options));
        });
        if (problem) {
            problems.push_back(std::move(*problem));
            return problems;
        }
    }
    for (const TableWarning& warning : tableWarnings(checked.table)) {
        problems.push_back({options.pairs, warning.line, 0, Severity::warning, warning.message});
    }
    return problems;
}
