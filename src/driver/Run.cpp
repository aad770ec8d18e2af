#include "driver/Run.h"

#include <filesystem>
#include <memory>
#include <iostream>
#include <new>
#include <system_error>
#include <stdexcept>

#include "analyses/check.h"
#include "analyses/criteria.h"
#include "analyses/dual.h"
#include "analyses/group.h"
#include "analyses/restriction.h"
#include "driver/ErrorLine.h"
#include "driver/OptionConflicts.h"
#include "analyses/sensitivity.h"
#include "analyses/warnings.h"
#include "driver/Options.h"
#include "driver/Output.h"
#include "driver/PairsRun.h"
#include "hierarchy/Hierarchy.h"
#include "input/Statements.h"
#include "input/HierarchyFile.h"
#include "report/CsvReport.h"
#include "report/CheckReport.h"
#include "report/HierarchyJson.h"
#include "report/HtmlReport.h"
#include "report/JsonReport.h"
#include "report/TableReport.h"
#include "report/TextReport.h"
#include "text/Failure.h"
#include "text/Visible.h"
#include "text/strings.h"

namespace {

// The root of a restriction: a position, or the name of exactly one node.
std::string rootPosition(const Hierarchy& h, const std::string& root) {
    if (root.empty() || h.positionIndex(root) >= 0) return root;
    std::vector<std::string> matches;
    for (int node = 0; node < h.nodeCount(); ++node) {
        if (h.nodeName(node) == root && !h.position(node).empty()) matches.push_back(h.position(node));
    }
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1) {
        throw Failure("\n  Input error! The name '" + root + "' names several nodes: " + sjoin(matches, ',') +
                      ". Give the position of one of them with -r.\n")
            .because("-r " + root + ": the name is not unique (" + sjoin(matches, ',') + ")")
            .ofOption();
    }
    if (root.find_first_not_of("0123456789.+-") != std::string::npos) {
        throw Failure("\n  Input error! No node is named '" + root + "', and it is not a position.\n")
            .because("-r " + root + ": no node has this name or position")
            .ofOption();
    }
    return root;  // not a name: read as a position, with the position's own messages
}

// The model type the run solves: --abc or -d over the file's htype.
std::string modelType(const Options& options, const std::string& htype) {
    if (options.abc) return "abc";
    if (options.dual) return "dual";
    return htype;
}

// The analysis of a model type: a restriction for a top-down model with -r; none for a type
// that names no model.
Model analysisOf(const std::string& type, const Options& options) {
    if (type == "top-down") return options.root.empty() ? Model::topDown : Model::restriction;
    if (type == "abc") return Model::criteria;
    if (type == "dual") return Model::dual;
    return Model::none;
}

// The restriction to -r's root (a position or a node's name) solved into `result`.
void solveRestrictionOf(const Hierarchy& h, const SolveSettings& settings, const Options& options,
                        RunResult& result) {
    result.topDown.root = options.root;
    const std::string root = rootPosition(h, options.root);
    result.topDown.root = root;
    try {
        h.nodeIndex(root);
    } catch (Failure& failure) {
        failure.because("-r " + options.root + ": " + firstLineOf(failure.message())).ofOption();
        throw;
    }
    solveRestriction(h, settings, root, result.topDown, &result.warnings);
}

// The settings of a hierarchy's solves. The plain top-down run keeps no last-level tables:
// it reports the last level's flow alone.
SolveSettings solveSettings(const Options& options, Model model) {
    SolveSettings settings;
    settings.aggregation = options.method;
    settings.diagnose = options.diagnose;
    settings.uncertainty = options.uncertainty;
    settings.lastLevelTables = model != Model::topDown;
    settings.scale = options.scale;
    settings.explain = options.explain;
    return settings;
}

// The analysis `result.model` of a loaded hierarchy solved into `result`.
void solveModel(Hierarchy& h, const SolveSettings& settings, const Options& options, RunResult& result) {
    switch (result.model) {
    case Model::topDown:
        solveTopDown(h, settings, result.topDown);
        break;
    case Model::restriction:
        solveRestrictionOf(h, settings, options, result);
        break;
    case Model::criteria:
        solveByCriteria(h, settings, result.criteria);
        break;
    case Model::dual:
        solveDual(h, settings, result.dual);
        break;
    case Model::none:
    case Model::group:
        break;
    }
}

// Node names by level and place, for the formats that label nodes by name.
std::vector<std::vector<std::string>> namesByLevel(const Hierarchy& h) {
    std::vector<std::vector<std::string>> names(static_cast<std::size_t>(h.levelCount()) + 1);
    for (int level : h.levels()) names[static_cast<std::size_t>(level)] = h.levelNodeNames(level);
    return names;
}

void renderResult(std::ostream& out, const RunResult& result, const Options& options) {
    const std::string& format = options.format;
    if (format == "table") renderTable(out, result);
    if (format == "csv") renderCsv(out, result, options.table);
    if (format == "json") renderJson(out, result);
    if (format == "text") renderText(out, result);
    if (format == "html") renderHtml(out, result);
}

// -o DIR/ with --format csv: every table the run makes side by side, each in DIR/NAME.csv.
// The files of the tables the options ask for are opened before anything is solved, so that a
// folder that cannot be written is reported first; each is written whole once the run has made
// its table, and a file of a table the run does not make is left as it was.
class TableFiles {
public:
    explicit TableFiles(const Options& options) {
        if (!writesTablesFolder(options)) return;
        for (const std::string& table : csvTables()) {
            if (asksFor(options, table)) files_.emplace_back(table, std::make_unique<Output>(options.output + table + ".csv"));
        }
    }
    bool used() const { return !files_.empty(); }
    void write(const RunResult& result) {
        for (auto& [table, file] : files_) {
            if (makesCsvTable(result, table)) renderCsv(file->stream(), result, table);
        }
        for (auto& [table, file] : files_) {
            if (makesCsvTable(result, table)) file->commit();
        }
    }

private:
    // Whether the options ask for the analysis that makes `table` (the weights: always).
    static bool asksFor(const Options& options, const std::string& table) {
        if (table == "diagnostics") return options.diagnose.enabled;
        if (table == "sensitivity") return options.sensitivity;
        if (table == "uncertainty") return options.uncertainty.enabled;
        return true;
    }

    std::vector<std::pair<std::string, std::unique_ptr<Output>>> files_;  // table -> its file
};

// A hierarchy file: loaded, then printed (--print, true) or solved into `result`.
bool runHierarchy(const Options& options, const InputFile& input, RunResult& result, Output& output) {
    Hierarchy h(options.file);
    h.load(input, options.scale);
    result.loadMessages = h.loadMessages();
    result.warnings = h.loadWarnings();
    // -a replaces the file's method ("" keeps it), as every solve below takes it.
    const std::string& aggregation = options.method.empty() ? h.aggregation() : options.method;
    if (options.print) {
        // The messages of loading come first, where a run puts them: in the text report's
        // stream, or on standard error beside a table or a JSON document.
        if (options.format == "table" || options.format == "json") {
            for (const std::string& message : result.loadMessages) std::cerr << visibleLines(message);
            if (options.format == "json") renderHierarchyJson(output.stream(), h, aggregation);
            else renderHierarchyTree(output.stream(), h, aggregation);
        } else {
            for (const std::string& message : result.loadMessages) output.stream() << visibleLines(message);
            renderHierarchy(output.stream(), h);
        }
        return true;
    }
    if (auto conflict = rootConflict(options, h.htype())) throw Failure(*conflict).ofOption();
    if (auto conflict = explainConflict(options, modelType(options, h.htype()))) throw Failure(*conflict).ofOption();
    Edgelist::checkAggregation(aggregation);
    // A restriction leaves such arcs out, with a warning of its own.
    if (options.root.empty()) {
        const std::vector<std::string> nonChild = nonChildArcWarnings(h);
        result.warnings.insert(result.warnings.end(), nonChild.begin(), nonChild.end());
    }
    if (options.sensitivity) checkSensitivityTarget(h, options.sensitivityParent);
    result.name = h.name();
    result.htype = modelType(options, h.htype());
    result.started = true;
    result.skipsLevels = h.skipsLevels();
    if (options.format != "text" || options.uncertainty.enabled || options.explain) result.levelNames = namesByLevel(h);
    if (options.format == "html") result.tree = nodeTree(h);
    result.model = analysisOf(result.htype, options);
    const SolveSettings settings = solveSettings(options, result.model);
    solveModel(h, settings, options, result);
    if (options.sensitivity) {
        const std::string root = result.model == Model::restriction ? result.topDown.root : "";
        analyseSensitivity(h, settings, result.model, root, options.sensitivityParent, kReportedSwaps, result.sensitivity);
    }
    result.aggregation = aggregation;
    result.base = h.base();
    result.finished = true;
    const auto leftOut = leftOutWarnings(result, &h);
    result.warnings.insert(result.warnings.end(), leftOut.begin(), leftOut.end());
    return false;
}

// A group folder: its members solved and aggregated into `result`.
void runGroup(const Options& options, RunResult& result) {
    result.model = Model::group;
    GroupInfo info(options.file);
    loadGroup(info, result);
    Edgelist::checkAggregation(options.method.empty() || options.method == "undef" ? info.aggregation() : options.method);
    solveGroup(info, solveSettings(options, Model::group), result.group);
    result.base = result.group.base;
    result.warnings = leftOutWarnings(result, nullptr);
    if (options.sensitivity) analyseGroupSensitivity(info, options.method, options.scale, result.group, kReportedSwaps, result.sensitivity);
    result.aggregation = sjoin(result.group.memberMethods, ',');
    if (result.aggregation.empty()) result.aggregation = options.method.empty() ? "undef" : options.method;
    result.finished = true;
}

// The warnings of the run, on standard error: those collected, then the solves that were
// inexact, read from the results reached.
void printWarnings(const RunResult& result) {
    for (const auto& warning : result.group.warnings) std::cerr << visibleLines(warning);
    for (const auto& warning : result.warnings) std::cerr << visibleLines(warning);
    for (const auto& warning : solveWarnings(result)) std::cerr << visibleLines(warning);
}

// --check where only solving can tell (a dual without a fixed point, a criterion's subtree
// that stops early, -r or -d where the file's model refuses them): the run's own steps,
// nothing rendered, and the failure they end with as an error at its place.
std::optional<Diagnostic> solvingProblem(const Options& options, const InputFile& input, Output& output) {
    Options solve = options;
    solve.check = false;
    solve.print = false;
    RunResult result;
    try {
        if (options.members) {
            runGroup(solve, result);
        } else {
            runHierarchy(solve, input, result, output);
        }
        return std::nullopt;
    } catch (const Failure& failure) {
        const ErrorSource& where = failure.source();
        const bool inFile = !where.file.empty() && !where.option && where.file != options.file;
        const InputFile file = inFile ? InputFile(where.file) : input;
        return diagnosticOf(failure, SourceText(file), file.name(), 1);
    }
}

// --check: every problem of the input in the chosen format; the model solved only when no
// problem is an error. Status 1 when one is an error (the report is written all the same).
int runCheck(const Options& options, const InputFile& input, Output& output) {
    const CheckRequest request{options.method, options.abc || options.dual, true, options.scale};
    std::vector<Diagnostic> diagnostics = !options.pairs.empty() ? checkPairsTable(options)
                                          : options.members      ? checkGroupFolder(options.file, request)
                                                                 : checkHierarchyFile(input, request);
    if (options.pairs.empty() && !hasErrors(diagnostics)) {
        if (std::optional<Diagnostic> problem = solvingProblem(options, input, output)) {
            diagnostics.push_back(std::move(*problem));
            sortDiagnostics(diagnostics);
        }
    }
    std::ostream& out = output.stream();
    if (options.format == "json") {
        renderDiagnosticsJson(out, options.file, diagnostics);
    } else if (options.format == "csv") {
        renderDiagnosticsCsv(out, diagnostics);
    } else if (options.format == "table") {
        renderDiagnosticsTable(out, diagnostics);
    } else {
        renderDiagnostics(out, diagnostics);
    }
    output.commit();
    return hasErrors(diagnostics) ? 1 : 0;
}

bool samePlace(const std::string& a, const std::string& b) {
    std::error_code error;
    // Resolving both paths makes "./car.txt" and "car.txt" equal for an existing file, and follows
    // links. The weak form also accepts an output file that does not exist yet.
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

// -o may not name the input file, nor a file in the group folder; -o DIR/ none of its tables.
void checkOutputPath(const Options& options) {
    if (options.output.empty()) return;
    const std::filesystem::path output(options.output);
    const std::string folder = output.has_parent_path() ? output.parent_path().string() : ".";
    bool input = samePlace(options.output, options.file) || (options.members && samePlace(folder, options.file));
    if (writesTablesFolder(options)) {
        for (const std::string& table : csvTables()) input = input || samePlace(options.output + table + ".csv", options.file);
    }
    if (input) {
        throw Failure("korvan: error: -o '" + options.output + "' would overwrite the input; choose another file\n",
                      Channel::err)
            .because("-o names the input");
    }
}

// Where the file a failure comes from seems to miss a ";" or a ",": the likely cause of a
// failed load. The hierarchy file is `input` (none where it was not read); a group's files
// are read again.
std::optional<MissingSeparator> missingSeparator(const Failure& failure, const Options& options, const InputFile* input) {
    const ErrorSource& source = failure.source();
    if (source.file.empty() || source.option) return std::nullopt;
    const bool hierarchyFile = !options.members && source.file == options.file;
    if (hierarchyFile && input == nullptr) return std::nullopt;
    try {
        return findMissingSeparator(hierarchyFile ? *input : InputFile(source.file), HierarchyFile::reservedWords());
    } catch (const Failure&) {
        return std::nullopt;  // a folder, or a file that cannot be read
    }
}

// The hierarchy file as its readers take it: standard input for "-" (read once, held), any
// other path named, read when a reader asks.
InputFile hierarchyInput(const Options& options) {
    const bool standardInput = options.file == "-" && !options.members && options.pairs.empty();
    return standardInput ? InputFile::standardInput(std::cin) : InputFile(options.file);
}

// Whether -f names a group folder (one holding group.info) but -m was not given.
bool isGroupFolder(const Options& options) {
    std::error_code error;
    const std::filesystem::path folder(options.file);
    return !options.members && options.pairs.empty() && std::filesystem::is_directory(folder, error) &&
           std::filesystem::exists(folder / "group.info", error);
}

// The failure's messages: in the text format the report's own stream, in the others
// standard error (standard output holds the document only); then the error line.
void reportFailure(Failure failure, const Options& options, const InputFile* input) {
    const bool plain = options.format == "text" && options.output.empty();
    const bool located = failure.message().rfind("korvan: ", 0) == 0;
    std::ostream& out = failure.channel() == Channel::err || !plain ? std::cerr : std::cout;
    out << visibleLines(failure.message());
    out.flush();
    if (located) return;
    if (failure.source().file.empty()) failure.locate(options.file, 0, "");
    std::cerr << errorLine(failure, missingSeparator(failure, options, input));
    if (isGroupFolder(options)) {
        std::cerr << "korvan: hint: '" << visible(options.file) << "' is a group folder; add -m to aggregate its members\n";
    }
}

// Runs the analysis into `result`, rendered to `output`; returns the exit status.
int execute(const Options& options, const InputFile& input, RunResult& result, Output& output, TableFiles& tables) {
    if (options.members) {
        runGroup(options, result);
    } else if (!options.pairs.empty()) {
        if (!runPairs(options, result)) return 0;  // --to-hierarchy: the file is written
    } else if (runHierarchy(options, input, result, output)) {
        printWarnings(result);
        output.commit();
        return 0;
    }
    printWarnings(result);
    if (options.format != "text") {
        for (const std::string& message : result.loadMessages) std::cerr << visibleLines(message);
        for (const std::string& message : result.group.messages) std::cerr << visibleLines(message);
    }
    // A file whose model is none of the three: the text report says what it read, the other
    // formats write no document.
    const bool solved = result.model != Model::none;
    if (solved && options.format == "csv" && !makesCsvTable(result, options.table)) {
        std::cerr << "korvan: error: --table " << options.table << ": this run makes no " << options.table
                  << " table (it needs " << csvTableNeeds(options.table) << ")\n";
        return 1;
    }
    if (solved && tables.used()) {
        tables.write(result);
    } else if (solved || options.format == "text") {
        renderResult(output.stream(), result, options);
    }
    if (!solved) {
        Failure failure("");
        failure.because("the model (htype) '" + result.htype + "' is none of top-down, dual, abc");
        failure.locate(options.file, 0, "htype");
        std::cerr << errorLine(failure, missingSeparator(failure, options, &input));
        return 1;
    }
    output.commit();
    return 0;
}

// The run of the command line; returns the exit status, before standard output's write errors.
int runOptions(int argc, char** argv, const HeapReserve& reserve) {
    Options options;
    if (auto status = parseOptions(argc, argv, options, std::cout, std::cerr)) return *status;
    if (auto conflict = optionConflict(options)) {
        // The text report's message on standard output; a document format writes none.
        if (options.format == "text") std::cout << conflict->message;
        std::cout.flush();
        std::cerr << "korvan: error: " << conflict->reason << "\n";
        return 1;
    }
    const HeapPrefault prefault(reserve, expectedHeapBytes(options.file.c_str(), options.diagnose.enabled, !options.pairs.empty()));
    RunResult result;
    result.file = options.file;
    result.call.assign(argv, argv + argc);
    int status = 1;
    try {
        checkOutputPath(options);
        Output output(writesTablesFolder(options) ? "" : options.output);
        TableFiles tables(options);
        const InputFile input = hierarchyInput(options);
        if (options.check) return runCheck(options, input, output);
        try {
            status = execute(options, input, result, output, tables);
        } catch (const Failure& failure) {
            printWarnings(result);
            if (options.format == "text" && options.output.empty()) renderText(std::cout, result);
            std::cout.flush();
            reportFailure(failure, options, &input);
        }
    } catch (const Failure& failure) {
        reportFailure(failure, options, nullptr);
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "korvan: out of memory: the input is too large for this machine\n";
        status = 1;
    } catch (const std::length_error&) {  // a table asked for more than any memory holds
        std::cout.flush();
        std::cerr << "korvan: out of memory: the input is too large for this machine\n";
    }
    std::cout.flush();
    std::cerr.flush();
    return status;
}

}  // namespace

int run(int argc, char** argv, const HeapReserve& reserve) {
    StandardOutput standardOutput;
    return standardOutput.finish(runOptions(argc, argv, reserve));
}
