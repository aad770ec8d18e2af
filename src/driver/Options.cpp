#include "driver/Options.h"

#include <ostream>

#include <cxxopts.hpp>

namespace {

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

void printVersion(std::ostream& out) {
    out << "\nVersion: beta (2019)\n"
        << "Contact: korvan@example.org\n"
        << "Web page: https://korvan.example.org\n\n";
}

void readValues(const cxxopts::ParseResult& result, Options& options) {
    options.file = result["file"].as<std::string>();
    options.method = result["aggregation-method"].as<std::string>();
    options.root = result["root"].as<std::string>();
    options.print = result["print"].as<bool>();
    options.abc = result["abc"].as<bool>();
    options.members = result["members"].as<bool>();
    options.dual = result["dual"].as<bool>();
}

}  // namespace

std::optional<int> parseOptions(int argc, char** argv, Options& options, std::ostream& out) {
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
            out << "\n" << declared.help({"", "Hier", "Output"}) << "\n";
            return 0;
        }
        if (result["version"].as<bool>()) {
            printVersion(out);
            return 0;
        }
        if (!result.unmatched().empty()) {
            out << "error parsing options: unexpected argument '" << result.unmatched().front() << "'\n";
            return 1;
        }
        if (result.count("file") == 0) {
            out << "Command line option '-f' or '--file' is missing.\n";
            return 1;
        }
        readValues(result, options);
    } catch (const cxxopts::exceptions::exception& e) {
        out << "error parsing options: " << e.what() << "\n";
        return 1;
    }
    return std::nullopt;
}
