// korvan's driver: reads the command line and runs one analysis of a hierarchy file.
#include <iostream>
#include <string>

#include <cxxopts.hpp>

#include "text/stop.h"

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
        std::cout << "error parsing options: " << e.what() << std::endl;
        stop(1);
    }
}

int main(int argc, char** argv) {
    cxxopts::ParseResult options = parse(argc, argv);
    (void)options;
    return 0;
}
