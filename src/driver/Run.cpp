#include "driver/Run.h"

#include <iostream>
#include <new>

#include "analyses/check.h"
#include "analyses/criteria.h"
#include "analyses/dual.h"
#include "analyses/group.h"
#include "analyses/restriction.h"
#include "analyses/warnings.h"
#include "driver/OptionConflicts.h"
#include "driver/Options.h"
#include "hierarchy/Hierarchy.h"
#include "report/DiagnosticsReport.h"
#include "report/TextReport.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// The model of a loaded hierarchy solved into `result`.
void solveModel(Hierarchy& h, const Options& options, RunResult& result) {
    const std::string& model = h.htype_;
    if (model == "top-down") {
        h.lastLevelTables_ = false;
        result.model = options.root.empty() ? Model::topDown : Model::restriction;
        if (options.root.empty()) {
            solveTopDown(h, result.topDown);
        } else {
            solveRestriction(h, options.root, result.topDown);
        }
    } else if (model == "abc") {
        result.model = Model::criteria;
        solveByCriteria(h, result.criteria);
    } else if (model == "dual") {
        result.model = Model::dual;
        solveDual(h, result.dual);
    }
}

// A hierarchy file: loaded, then printed (--print, true) or solved into `result`.
bool runHierarchy(const Options& options, RunResult& result) {
    Hierarchy h(options.file);
    h.load();
    result.loadMessages = h.loadMessages();
    h.setAggmethod(options.method);
    if (options.print) {
        renderHierarchy(std::cout, h);
        return true;
    }
    if (auto conflict = rootConflict(options, h.htype_)) throw Failure(*conflict);
    Edgelist::checkAggmethod(h.aggmethod_);
    result.warnings = nonChildArcWarnings(h);
    if (options.abc) {
        h.htype_ = "abc";
    } else if (options.dual) {
        h.htype_ = "dual";
    }
    result.name = h.name_;
    result.htype = h.htype_;
    result.started = true;
    solveModel(h, options, result);
    result.aggregation = h.aggmethod_;
    result.base = h.base_;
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
    Edgelist::checkAggmethod(options.method.empty() || options.method == "undef" ? info.aggmethod : options.method);
    solveGroup(info, options.method, result.group);
    result.base = result.group.base;
    result.warnings = leftOutWarnings(result, nullptr);
    result.aggregation = sjoin(result.group.memberMethods, ',');
    if (result.aggregation.empty()) result.aggregation = options.method.empty() ? "undef" : options.method;
    result.finished = true;
}

// The warnings of the run, on standard error.
void printWarnings(const RunResult& result) {
    for (const auto& warning : result.group.warnings) std::cerr << warning;
    for (const auto& warning : result.warnings) std::cerr << warning;
}

// --check: every problem of the input, solved nothing; status 1 when one is an error.
int runCheck(const Options& options) {
    const std::vector<Diagnostic> diagnostics = options.members ? checkGroupFolder(options.file, options.method)
                                                                : checkHierarchyFile(options.file, options.method);
    renderDiagnostics(std::cout, diagnostics);
    std::cout.flush();
    return hasErrors(diagnostics) ? 1 : 0;
}

void printFailure(const Failure& failure) {
    std::ostream& out = failure.channel() == Channel::err ? std::cerr : std::cout;
    out << failure.message();
}

}  // namespace

int run(int argc, char** argv) {
    Options options;
    if (auto status = parseOptions(argc, argv, options, std::cout)) {
        std::cout.flush();
        return *status;
    }
    if (auto conflict = optionConflict(options)) {
        std::cout << *conflict;
        std::cout.flush();
        return 1;
    }
    if (options.check) return runCheck(options);
    RunResult result;
    result.file = options.file;
    result.call.assign(argv, argv + argc);
    int status = 0;
    try {
        if (options.members) {
            runGroup(options, result);
        } else if (runHierarchy(options, result)) {
            std::cout.flush();
            return 0;
        }
        printWarnings(result);
        renderText(std::cout, result);
        if (result.model == Model::none) status = 1;
    } catch (const Failure& failure) {
        printWarnings(result);
        renderText(std::cout, result);
        std::cout.flush();
        printFailure(failure);
        status = 1;
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "korvan: out of memory: the input is too large for this machine\n";
        status = 1;
    }
    std::cout.flush();
    std::cerr.flush();
    return status;
}
