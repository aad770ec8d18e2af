#include "driver/Options.h"

#include <algorithm>
#include <ostream>

#include <cxxopts.hpp>

namespace {

void declareOptions(cxxopts::Options& options) {
    options.add_options()
        ("h, help", "Print help", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("v, version", "version: beta (2019)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("f, file", "File", cxxopts::value<std::string>(), "FILE")
        ("pairs", "A CSV table of comparisons (first, second, intensity) instead of -f", cxxopts::value<std::string>(),
         "FILE")
        ("to-hierarchy", "With --pairs: write the equivalent hierarchy file and stop", cxxopts::value<std::string>(),
         "FILE")
        ("criteria-weights", "With --pairs: the criteria's weights, \"name:w,...\"", cxxopts::value<std::string>(),
         "LIST");
    options.add_options("Hier")
        ("a, aggregation-method", "[sum|average|undef]", cxxopts::value<std::string>()->default_value(""))
        ("r, root", "Root selection of a restriction", cxxopts::value<std::string>()->default_value(""))
        ("l, logflow", "Logarithm of flow", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("abc", "Aggregation by criteria", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("m, members", "Aggregation (several hierarchies)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("d, dual", "Dual type hierarchy", cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
    options.add_options("Output")
        ("format", "Output format: text (the report), table, csv or json",
         cxxopts::value<std::string>()->default_value("text"), "FORMAT")
        ("o, output", "Write the output to FILE (replaced whole, only once complete)", cxxopts::value<std::string>(),
         "FILE")
        ("print", "Print hierarchy and exit", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("s, sort", "Sort result by value", cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
}

void printVersion(std::ostream& out) {
    out << "\nVersion: beta (2019)\n"
        << "Contact: korvan@example.org\n"
        << "Web page: https://korvan.example.org\n\n";
}

void readValues(const cxxopts::ParseResult& result, Options& options) {
    if (result.count("pairs") > 0) options.file = options.pairs = result["pairs"].as<std::string>();
    if (result.count("to-hierarchy") > 0) options.toHierarchy = result["to-hierarchy"].as<std::string>();
    if (result.count("criteria-weights") > 0) options.criteriaWeights = result["criteria-weights"].as<std::string>();
    if (result.count("file") > 0) options.file = result["file"].as<std::string>();
    options.method = result["aggregation-method"].as<std::string>();
    options.root = result["root"].as<std::string>();
    options.print = result["print"].as<bool>();
    options.abc = result["abc"].as<bool>();
    options.members = result["members"].as<bool>();
    options.dual = result["dual"].as<bool>();
    options.format = result["format"].as<std::string>();
    if (result.count("output") > 0) options.output = result["output"].as<std::string>();
}

const char* const kUsage =
    "\nUsage: korvan -f FILE [options]        e.g.  korvan -f examples/car.txt --format table\n"
    "       korvan -m -f FOLDER/ [options]   a group of decision makers\n"
    "       korvan --pairs TABLE.csv [options]  ratings from a table of comparisons\n"
    "The file format, the group folder and every output format: the README and korvan(1).\n";

}  // namespace

const std::vector<std::string>& outputFormats() {
    static const std::vector<std::string> formats{"text", "table", "csv", "json"};
    return formats;
}

std::optional<int> parseOptions(int argc, char** argv, Options& options, std::ostream& out, std::ostream& err) {
    if (argc == 1) {
        out << "\n" << argv[0] << " -h [--help] for more details.\n\n";
        return 0;
    }
    try {
        cxxopts::Options declared("korvan", " - This program solves a hierarchicaly structured decision problem.\n");
        declared.positional_help("[optional args]").show_positional_help();
        declareOptions(declared);
        cxxopts::ParseResult result = declared.parse(argc, argv);
        if (result["help"].as<bool>()) {
            out << "\n" << declared.help({"", "Hier", "Output"}) << kUsage << "\nSee korvan(1).\n";
            return 0;
        }
        if (result["version"].as<bool>()) {
            printVersion(out);
            return 0;
        }
        if (result.count("file") > 0 && result.count("pairs") > 0) {
            out << "Command line options '-f' and '--pairs' exclude each other.\n";
            err << "korvan: error: give either a hierarchy file with -f or a table of comparisons with --pairs\n";
            return 1;
        }
        if (result.count("file") == 0 && result.count("pairs") == 0) {
            out << "Command line option '-f' or '--file' is missing.\n";
            err << "korvan: error: no input: give a hierarchy file (or with -m a group folder) with -f\n";
            return 1;
        }
        readValues(result, options);
        if (options.pairs.empty() && (result.count("to-hierarchy") > 0 || result.count("criteria-weights") > 0)) {
            out << "error parsing options: --to-hierarchy and --criteria-weights go with --pairs\n";
            err << "korvan: error: --to-hierarchy and --criteria-weights need a table of comparisons (--pairs)\n";
            return 1;
        }
        const auto& formats = outputFormats();
        if (std::find(formats.begin(), formats.end(), options.format) == formats.end()) {
            out << "error parsing options: --format '" << options.format << "': should be one of text, table, csv, json\n";
            err << "korvan: error: unknown format '" << options.format << "'\n";
            return 1;
        }
    } catch (const cxxopts::exceptions::exception& e) {
        out << "error parsing options: " << e.what() << "\n";
        err << "korvan: error: " << e.what() << "\n";
        return 1;
    }
    return std::nullopt;
}
