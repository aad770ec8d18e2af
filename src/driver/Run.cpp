#include "driver/Run.h"

#include <iostream>
#include <new>
#include <stdexcept>

#include "analyses/criteria.h"
#include "analyses/dual.h"
#include "analyses/group.h"
#include "analyses/restriction.h"
#include "driver/Options.h"
#include "hierarchy/Hierarchy.h"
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
            solveRestriction(h, options.root, result.topDown, &result.warnings);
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
    result.warnings = h.loadWarnings();
    h.setAggmethod(options.method);
    if (options.print) {
        renderHierarchy(std::cout, h);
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

// The warnings of the run (and of a group's members), on standard error.
void printWarnings(const RunResult& result) {
    for (const std::string& warning : result.warnings) std::cerr << warning;
    for (const std::string& warning : result.group.warnings) std::cerr << warning;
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
    RunResult result;
    result.file = options.file;
    result.call.assign(argv, argv + argc);
    int status = 0;
    try {
        if (options.members) {
            runGroup(options, result);
        } else if (runHierarchy(options, result)) {
            std::cout.flush();
            printWarnings(result);
            return 0;
        }
        renderText(std::cout, result);
        printWarnings(result);
        if (result.model == Model::none) status = 1;
    } catch (const Failure& failure) {
        renderText(std::cout, result);
        std::cout.flush();
        printWarnings(result);
        printFailure(failure);
        status = 1;
    } catch (const std::bad_alloc&) {
        std::cout.flush();
        std::cerr << "korvan: out of memory: the input is too large for this machine\n";
        status = 1;
    } catch (const std::length_error&) {  // a table asked for more than any memory holds
        std::cout.flush();
        std::cerr << "korvan: out of memory: the input is too large for this machine\n";
        status = 1;
    }
    std::cout.flush();
    std::cerr.flush();
    return status;
}
