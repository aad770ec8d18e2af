// korvan's driver: reads the command line and runs one analysis of a hierarchy file.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <cxxopts.hpp>

#include "analyses/TxtGroup.h"
#include "hierarchy/Hierarchy.h"
#include "text/maps.h"
#include "text/stop.h"
#include "text/strings.h"

namespace {

// A run allocates a great many small blocks (map entries, names); on large inputs the
// page faults and address translations of the heap cost more than the work itself. The
// heap is therefore grown once by a reserve (a quarter of the memory, at most 2000 MB; only
// address space until touched) that the kernel may back with huge pages, and freed
// memory stays in the process instead of being returned and faulted in again. Where the
// heap does not grow by the reserve (another allocator, no address space), nothing is
// advised and the run goes on as usual. Small freed blocks are not kept apart in the
// allocator's fast lists either: after a large input's millions of entries are freed, every
// larger request would first sweep those lists (a second or more on a million alternatives).
void tuneHeap() {
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 2047 << 20);
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return;
    // At most 2000 MB: the pad is an int, and the reserve must stay below the trim
    // threshold, or freeing the probe would hand it back at once.
    const std::uintptr_t reserve = std::min<std::uintptr_t>(std::uintptr_t{2000} << 20,
                                                            static_cast<std::uintptr_t>(pages / 4) * pageSize);
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, static_cast<int>(reserve));
    void* probe = std::malloc(1 << 20);
    mallopt(M_TOP_PAD, 128 << 10);  // later growth in the usual steps
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    if (probe == nullptr || after < before + reserve) return;
    const std::uintptr_t huge = std::uintptr_t{2} << 20;
    const std::uintptr_t from = (before + huge - 1) & ~(huge - 1);
    madvise(reinterpret_cast<void*>(from), after - from, MADV_HUGEPAGE);
}

void declareOptions(cxxopts::Options& options) {
    options.add_options()
        ("h, help", "Print help", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("v, version", "version: beta (2019)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("f, file", "File", cxxopts::value<std::string>(), "FILE");
    options.add_options("Hier")
        ("a, aggregation-method", "[sum|average|undef]", cxxopts::value<std::string>()->default_value(""))
        ("r, root", "Root selection of a restriction", cxxopts::value<std::string>()->default_value(""))
        ("l, logflow", "Logarithm of flow", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("abc", "Aggregation by criteria", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("m, members", "Aggregation (several hierarchies)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("d, dual", "Dual type hierarchy", cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
    options.add_options("Output")
        ("print", "Print hierarchy and exit", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("s, sort", "Sort result by value", cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
}

void printVersion() {
    std::cout << "\nVersion: beta (2019)\n"
              << "Contact: korvan@example.org\n"
              << "Web page: https://korvan.example.org\n"
              << std::endl;
}

}  // namespace

// Declares and parses the options; answers the informational requests and the missing
// file itself (ending the run), and otherwise hands the parse result to main.
cxxopts::ParseResult parse(int argc, char** argv) {
    if (argc == 1) {
        std::cout << "\n" << argv[0] << " -h [--help] for more details.\n\n";
        stop(0);
    }
    std::string problem;
    try {
        cxxopts::Options options("korvan", " - This program solves a hierarchicaly structured decision problem.\n");
        options.positional_help("[optional args]").show_positional_help();
        declareOptions(options);
        cxxopts::ParseResult result = options.parse(argc, argv);
        if (result["help"].as<bool>()) {
            std::cout << std::endl << options.help({"", "Hier", "Output"}) << std::endl;
            stop(0);
        }
        if (result["version"].as<bool>()) {
            printVersion();
            stop(0);
        }
        if (result.count("file") == 0) {
            std::cout << "Command line option '-f' or '--file' is missing.\n";
            stop(1);
        }
        return result;
    } catch (const cxxopts::exceptions::exception& e) {
        problem = e.what();
    }
    // Reported after the handler has ended, so that no exception is pending at the exit.
    std::cout << "error parsing options: " << problem << std::endl;
    stop(1);
}

namespace {

// The sub-hierarchy below `root`, solved and printed.
void runRestriction(Hierarchy& h, const std::string& root) {
    std::cout << "  Restriction (root = " << root << ")" << "\n --------------------------\n" << std::endl;
    std::shared_ptr<Hierarchy> restricted = h.restrictHierarchy(root);
    restricted->solve(false);
}

// Every first-level criterion solved on its own, the flows joined and solved.
void runAbc(Hierarchy& h) {
    h.testInitialWeights();
    std::cout << "  model: ABC" << std::endl << " ---------------------------\n" << std::endl;
    std::shared_ptr<Flow> flow = h.ABC();
    flow->setAggmethod(h.getAggmethod());
    showMap(h.firstlevelWeightsPos_, "  init.weight", 8, 8);
    showMap(h.fnormPos_, "  flow.norm", 8, 8);
    std::cout << std::endl;
    flow->printWeight("  Aggregation by criteria: " + flow->getName(), true, true, 22, 12);
}

void runDual(Hierarchy& h, const std::string& model) {
    std::cout << "  model: " << model << "\n -------------------\n " << std::endl;
    h.solveDuality(true);
}

// The hierarchies of a group's members joined into one group result.
void runGroup(Hierarchy& h, const std::string& folder) {
    TxtGroup group = h.loadGroup(folder);
    std::cout << "\n  ----------------------------------------" << "\n     Group aggregation  (" << h.getName() << ")"
              << "\n     group type: " << group.gtype << "\n         method: " << group.method << std::endl;
    std::cout << "  ----------------------------------------\n" << std::endl;
    std::shared_ptr<Flow> flow = h.solveGroup(group);
    showMap(group.weights, "Initial member weights", 24, 7);
    std::cout << std::endl;
    std::multimap<std::string, std::string> attributes = flow->getAttr();
    std::vector<std::string> memberMethods = getKeyValues(attributes, std::string("aggmethod"));
    std::vector<std::string> groupMethods = getKeyValues(attributes, std::string("aggm_g"));
    flow->printWeight("  Weight (" + flow->getName() + ")", true, true, 20, 7);
    std::cout << "\n  Aggregation method(group): " << (groupMethods.empty() ? "undef" : sjoin(groupMethods, ','));
    h.setAggmethod(sjoin(memberMethods, ','), true);
}

// Prints the report's frame for a loaded hierarchy and runs its model. False when the
// model matches no type, so nothing was solved.
bool runModel(Hierarchy& h, const std::string& root) {
    std::string model = h.getHtype();
    std::cout << "\n --------------------------- " << "\n  HIERARCHY  (" << h.getName() << ")" << std::endl;
    if (model == "top-down") {
        h.testInitialWeights();
        std::cout << "  model: " << model << std::endl;
        if (!root.empty()) {
            runRestriction(h, root);
        } else {
            std::cout << " --------------------------\n" << std::endl;
            h.lastLevelTables_ = false;
            h.solve(false);
        }
    } else if (model == "abc") {
        runAbc(h);
    } else if (model == "dual") {
        runDual(h, model);
    } else {
        return false;
    }
    return true;
}

void printSummary(const Hierarchy& h, int argc, char** argv) {
    std::cout << "\n  Aggregation method(s): " << h.getAggmethod() << std::endl;
    std::cout << "  base: " << h.getBase() << std::endl;
    std::cout << "  call: ";
    for (int i = 0; i < argc; ++i) std::cout << argv[i] << " ";
    std::cout << "\n" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    tuneHeap();
    cxxopts::ParseResult options = parse(argc, argv);
    const std::string file = options["file"].as<std::string>();
    const bool print = options["print"].as<bool>();
    const bool sort = options["sort"].as<bool>();  // accepted; weights are always printed sorted
    const std::string root = options["root"].as<std::string>();
    const bool abc = options["abc"].as<bool>();
    const bool members = options["members"].as<bool>();
    const bool dual = options["dual"].as<bool>();
    const std::string method = options["aggregation-method"].as<std::string>();
    (void)sort;

    auto h = std::make_shared<Hierarchy>(file);
    h->setAggmethod(method, true);
    bool solved = true;
    if (members) {
        runGroup(*h, file);
    } else {
        h->loadTxt(true);
        h->setAggmethod(method, true);
        if (print) {
            h->printHierarchy();
            stop(0);
        }
        if (abc) {
            h->setHtype("abc");
        } else if (dual) {
            h->setHtype("dual");
        }
        solved = runModel(*h, root);
    }
    printSummary(*h, argc, argv);
    // Ends here rather than returning: releasing a large hierarchy piece by piece would
    // only delay the end of the run.
    stop(solved ? 0 : 1);
}
