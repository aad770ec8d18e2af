#include "driver/Run.h"

#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include "analyses/criteria.h"
#include "analyses/dual.h"
#include "analyses/group.h"
#include "analyses/restriction.h"
#include "driver/ErrorLine.h"
#include "driver/Options.h"
#include "driver/Output.h"
#include "driver/PairsRun.h"
#include "hierarchy/Hierarchy.h"
#include "input/Statements.h"
#include "input/TxtHier.h"
#include "report/CsvReport.h"
#include "report/JsonReport.h"
#include "report/TableReport.h"
#include "report/TextReport.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// The root of a restriction: a position, or the name of exactly one node.
std::string rootPosition(const Hierarchy& h, const std::string& root) {
    if (root.empty() || h.positionIndex(root) >= 0) return root;
    std::vector<std::string> matches;
    for (std::size_t node = 0; node < h.idx2name_.size(); ++node) {
        if (h.idx2name_[node] == root && !h.idx2pos_[node].empty()) matches.push_back(h.idx2pos_[node]);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1) {
        throw Failure("\n  Input error! The name '" + root + "' names several nodes: " + sjoin(matches, ',') +
                      ". Give the position of one of them with -r.\n")
            .because("-r " + root + ": the name is not unique (" + sjoin(matches, ',') + ")")
            .ofOption();
    }
    return root;  // not a name: read as a position, with the position's own messages
}

// The model of a loaded hierarchy solved into `result`.
void solveModel(Hierarchy& h, const Options& options, RunResult& result) {
    const std::string& model = h.htype_;
    if (model == "top-down") {
        h.lastLevelTables_ = false;
        const std::string root = rootPosition(h, options.root);
        result.model = root.empty() ? Model::topDown : Model::restriction;
        if (root.empty()) {
            solveTopDown(h, result.topDown);
            return;
        }
        result.topDown.root = root;
        try {
            h.nodeIndex(root);
        } catch (Failure& failure) {
            failure.because("-r " + options.root + ": " + firstLineOf(failure.message())).ofOption();
            throw;
        }
        solveRestriction(h, root, result.topDown);
    } else if (model == "abc") {
        result.model = Model::criteria;
        solveByCriteria(h, result.criteria);
    } else if (model == "dual") {
        result.model = Model::dual;
        solveDual(h, result.dual);
    }
}

// Node names by level and place, for the formats that label nodes by name.
std::vector<std::vector<std::string>> namesByLevel(const Hierarchy& h) {
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(h.levelsNumber_) + 1);
    for (int level : h.levelsIdx_) names[static_cast<std::size_t>(level)] = h.levelNodeNames(level);
    return names;
}

void renderResult(std::ostream& out, const RunResult& result, const std::string& format) {
    if (format == "table") renderTable(out, result);
    if (format == "csv") renderCsv(out, result);
    if (format == "json") renderJson(out, result);
    if (format == "text") renderText(out, result);
}

// A hierarchy file: loaded, then printed (--print, true) or solved into `result`.
bool runHierarchy(const Options& options, RunResult& result, Output& output) {
    Hierarchy h(options.file);
    h.load();
    result.loadMessages = h.loadMessages();
    h.setAggmethod(options.method);
    if (options.print) {
        if (options.format == "table") {
            renderHierarchyTree(output.stream(), h);
        } else {
            renderHierarchy(output.stream(), h);
        }
        return true;
    }
    if (options.abc) {
        h.htype_ = "abc";
    } else if (options.dual) {
        h.htype_ = "dual";
    }
    result.name = h.name_;
    result.htype = h.htype_;
    result.started = true;
    if (options.format != "text") result.levelNames = namesByLevel(h);
    solveModel(h, options, result);
    result.aggregation = h.aggmethod_;
    result.base = h.base_;
    result.finished = true;
    return false;
}

// A group folder: its members solved and aggregated into `result`.
void runGroup(const Options& options, RunResult& result) {
    result.model = Model::group;
    GroupInfo info(options.file);
    loadGroup(info, result);
    solveGroup(info, options.method, result.group);
    result.aggregation = sjoin(result.group.memberMethods, ',');
    if (result.aggregation.empty()) result.aggregation = options.method.empty() ? "undef" : options.method;
    result.finished = true;
}

bool samePlace(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// -o may not name the input file, nor a file in the group folder.
void checkOutputPath(const Options& options) {
    if (options.output.empty()) return;
    const std::filesystem::path output(options.output);
    const std::string folder = output.has_parent_path() ? output.parent_path().string() : ".";
    if (samePlace(options.output, options.file) || (options.members && samePlace(folder, options.file))) {
        throw Failure("korvan: error: -o '" + options.output + "' would overwrite the input; choose another file\n",
                      Channel::err)
            .because("-o names the input");
    }
}

// The failure's messages: in the text format the report's own stream, in the others
// standard error (standard output holds the document only); then the error line.
void reportFailure(Failure failure, const Options& options) {
    const bool plain = options.format == "text" && options.output.empty();
    const bool located = failure.message().rfind("korvan: ", 0) == 0;
    std::ostream& out = failure.channel() == Channel::err || !plain ? std::cerr : std::cout;
    out << failure.message();
    out.flush();
    if (located) return;
    if (failure.source().file.empty()) failure.locate(options.file, 0, "");
    std::optional<std::pair<std::size_t, std::string>> separator;
    if (!options.members && failure.source().file == options.file) {
        try {
            separator = findMissingSeparator(options.file, TxtHier::reservedWords());
        } catch (const Failure&) {
        }
    }
    std::cerr << errorLine(failure, separator);
}

// Runs the analysis into `result`, rendered to `output`; returns the exit status.
int execute(const Options& options, RunResult& result, Output& output) {
    if (options.members) {
        runGroup(options, result);
    } else if (!options.pairs.empty()) {
        if (!runPairs(options, result)) return 0;  // --to-hierarchy: the file is written
    } else if (runHierarchy(options, result, output)) {
        output.commit();
        return 0;
    }
    if (options.format != "text") {
        for (const std::string& message : result.loadMessages) std::cerr << message;
        for (const std::string& message : result.group.messages) std::cerr << message;
    }
    renderResult(output.stream(), result, options.format);
    if (result.model == Model::none) {
        std::cerr << "korvan: " << options.file << ": error: the model (htype) '" << result.htype
                  << "' is none of top-down, dual, abc\n";
        return 1;
    }
    output.commit();
    return 0;
}

}  // namespace

int run(int argc, char** argv) {
    Options options;
    if (auto status = parseOptions(argc, argv, options, std::cout, std::cerr)) {
        std::cout.flush();
        return *status;
    }
    RunResult result;
    result.file = options.file;
    result.call.assign(argv, argv + argc);
    int status = 1;
    try {
        checkOutputPath(options);
        Output output(options.output);
        try {
            status = execute(options, result, output);
        } catch (const Failure& failure) {
            if (options.format == "text" && options.output.empty()) renderText(std::cout, result);
            std::cout.flush();
            reportFailure(failure, options);
        }
    } catch (const Failure& failure) {
        reportFailure(failure, options);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "korvan: out of memory: the input is too large for this machine\n";
    }
    std::cout.flush();
    std::cerr.flush();
    return status;
}
