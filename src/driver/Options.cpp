/*
 * Turns the command line into an Options value, or into an exit status when the run should end at
 * once. parseOptions drives the rest: the raw words are first adjusted for optional values and
 * scanned for the output format, which decides where messages go, and only then parsed by cxxopts.
 * readValues copies the parsed values across, and the checks after it rely on the fields it
 * filled. The small readers for numbers and the delimiter return a reason as text instead of
 * printing, so that parseOptions alone writes the refusal and picks the status.
 */
#include "driver/Options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include <cxxopts.hpp>

#include "report/CsvReport.h"
#include "text/Visible.h"

namespace {

// A default value is what an absent option reads as, while an implicit value is what the bare
// option without "=" means. Options with neither can be read only after count() shows they were
// given. Several numbers are declared as strings so that the readers below can refuse them with
// their own message.
void declareOptions(cxxopts::Options& options) {
    // This group has no name. parseOptions lists the groups "", "Hier" and "Output" by name when
    // it prints the help, so a group added or renamed here must be changed there too.
    options.add_options()
        ("h, help", "Print help", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("v, version", "version: beta (2019)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("f, file", "The hierarchy file (- for standard input), or with -m the group folder", cxxopts::value<std::string>(), "FILE")
        ("pairs", "A CSV table of comparisons (first, second, intensity) instead of -f", cxxopts::value<std::string>(),
         "FILE")
        ("to-hierarchy", "With --pairs: write the equivalent hierarchy file and stop", cxxopts::value<std::string>(),
         "FILE")
        ("criteria-weights", "With --pairs: the criteria's weights, \"name:w,...\"", cxxopts::value<std::string>(),
         "LIST")
        ("half-life", "With --pairs: a row's weight halves every DAYS days back from the table's latest date "
                      "(its date column)", cxxopts::value<std::string>(), "DAYS")
        ("predict", "With --pairs: expected margins and win probabilities of the match-ups in FILE "
                    "(first, second, optional home)", cxxopts::value<std::string>(), "FILE")
        ("delimiter", "With --pairs: the table's (and --predict file's) delimiter, ',' (comma), ';' (semicolon) "
                      "or tab (tab, \\t); default: found on each file's header row",
         cxxopts::value<std::string>(), "D");
    options.add_options("Hier")
        ("a, aggregation-method", "[sum|average|undef]", cxxopts::value<std::string>()->default_value(""))
        ("r, root", "Root selection of a restriction", cxxopts::value<std::string>()->default_value(""))
        ("l, logflow", "Logarithm of flow", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("abc", "Aggregation by criteria", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("m, members", "Aggregation (several hierarchies)",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("d, dual", "Dual type hierarchy", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("scale", "Read every judgement as a ratio (3, 1/3) or as an intensity (the default), whatever the file says",
         cxxopts::value<std::string>(), "ratio|intensity");
    // The defaults of --format and --table do not raise count(), which lets parseOptions tell
    // "--table weights" as typed from the same value by default.
    options.add_options("Output")
        ("format", "Output format: text (the report), table, csv, json or html",
         cxxopts::value<std::string>()->default_value("text"), "FORMAT")
        ("table", "With --format csv: the table to write: weights, diagnostics, sensitivity, uncertainty, explain or "
                  "predictions",
         cxxopts::value<std::string>()->default_value("weights"), "NAME")
        ("o, output", "Write the output to FILE (replaced whole, only once complete)", cxxopts::value<std::string>(),
         "FILE")
        ("check", "Report every problem of the input and exit",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("print", "Print hierarchy and exit", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("s, sort", "Sort result by value", cxxopts::value<bool>()->default_value("false")->implicit_value("true"))
        ("sensitivity", "Weight sweeps of every parent's children, or of one parent's",
         cxxopts::value<std::string>()->implicit_value(""), "POS|NAME")
        ("diagnose", "Why the judgements disagree: residuals, the K worst judgements (default 5), reversals, cycles",
         cxxopts::value<int>()->implicit_value("5"), "K")
        ("uncertainty", "Standard errors, LEVEL % intervals (default 95) and rank probabilities from the "
                        "judgements' own disagreement",
         cxxopts::value<std::string>()->implicit_value("95"), "LEVEL")
        ("draws", "With --uncertainty: seeded draws propagated through the hierarchy (default 1000)",
         cxxopts::value<std::string>(), "N")
        ("seed", "With --uncertainty: the draws' seed", cxxopts::value<std::string>(), "S")
        ("explain", "Each parent's judgements solved alone (local weights, index), and the last level's "
                    "potentials split by parent",
         cxxopts::value<bool>()->default_value("false")->implicit_value("true"));
}

// "--sensitivity VALUE" as "--sensitivity=VALUE", and so for --uncertainty: the option's value is optional, and the
// parser takes a separate word as its value only when written with "=".
std::vector<std::string> joinOptionalValues(int argc, char** argv) {
    // The words are copied, so argv stays as it was and a joined word can grow.
    std::vector<std::string> words(argv, argv + argc);
    // Starts after the program's name and stops before the last word, which has nothing following
    // it to join.
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        const bool optional = words[i] == "--sensitivity" || words[i] == "--uncertainty";
        // A following word that starts with '-' is taken as the next option: "--uncertainty
        // --draws 500" keeps the implicit level 95, while "--uncertainty 90" becomes
        // "--uncertainty=90". A parent whose name starts with '-' therefore has to be written with
        // "=".
        if (optional && !words[i + 1].empty() && words[i + 1][0] != '-') {
            words[i] += "=" + words[i + 1];
            // The value now lives in the joined word. Left in place, it would reach the parser a
            // second time as a stray argument and be refused as unexpected.
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    return words;
}

// The format the words ask for ("text" when none), read before they are parsed: an option
// error prints its message on standard output in the text report only, as a document
// format's standard output holds nothing but its document.
std::string askedFormat(const std::vector<std::string>& words) {
    std::string format = "text";
    // The last format named wins: "--format json --format=csv" gives "csv". A "--format" that ends
    // the line changes nothing here, and the missing value is left for the parser to report. The
    // name is not checked either, so an unknown one comes back as typed.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "--format" && i + 1 < words.size()) format = words[++i];
        // 9 is the length of "--format=", so the rest of the word is the value.
        if (words[i].rfind("--format=", 0) == 0) format = words[i].substr(9);
    }
    return format;
}

// The whole word as a number in (0, 100), or nothing.
std::optional<double> confidenceLevel(const std::string& word) {
    double level = 0;
    const char* end = word.data() + word.size();
    const auto [next, error] = std::from_chars(word.data(), end, level);
    // from_chars stops at the first character it cannot use, so comparing with the end refuses
    // "95%", which would otherwise read as 95. The range is tested as a negated "inside" so that
    // NaN, for which each comparison is false, is refused as well. 0 and 100 themselves are out.
    if (error != std::errc() || next != end || !(level > 0 && level < 100)) return std::nullopt;
    return level;
}

// The whole word as a whole number of at most 19 digits, or nothing.
std::optional<std::uint64_t> wholeNumber(const std::string& word) {
    std::uint64_t n = 0;
    const char* end = word.data() + word.size();
    const auto [next, error] = std::from_chars(word.data(), end, n);
    // The largest 64-bit value has 20 digits, so any number of 19 digits fits. Leading zeros count
    // towards the 19. A sign is refused, because from_chars reads no minus for an unsigned type
    // and no plus at all; an empty word fails too.
    if (error != std::errc() || next != end || word.size() > 19) return std::nullopt;
    return n;
}

// Reads --half-life; the reason when its value is not a number of days above 0.
std::optional<std::string> readHalfLife(const cxxopts::ParseResult& result, Options& options) {
    if (result.count("half-life") == 0) return std::nullopt;
    const std::string word = result["half-life"].as<std::string>();
    double days = 0;
    const char* end = word.data() + word.size();
    const auto [next, error] = std::from_chars(word.data(), end, days);
    // from_chars accepts "inf" and "nan" as numbers, hence the test for a finite value besides the
    // one for the sign. Trailing text such as "30d" fails on next != end.
    if (error != std::errc() || next != end || !std::isfinite(days) || !(days > 0)) {
        return "--half-life " + word + ": DAYS should be a number of days above 0";
    }
    // Set only once the value has passed, so a halfLife that is present is finite and above 0.
    options.halfLife = days;
    return std::nullopt;
}

// Reads --uncertainty, --draws and --seed; the reason when one of them is not valid.
std::optional<std::string> readUncertainty(const cxxopts::ParseResult& result, UncertaintyOptions& options) {
    options.enabled = result.count("uncertainty") > 0;
    if (!options.enabled) {
        // Without --uncertainty these two would have no effect, so they are refused rather than
        // ignored.
        if (result.count("draws") > 0 || result.count("seed") > 0) return "--draws and --seed go with --uncertainty";
        return std::nullopt;
    }
    const std::string level = result["uncertainty"].as<std::string>();
    // A bare --uncertainty arrives here as its implicit "95" and goes through the same check as a
    // typed level.
    const std::optional<double> read = confidenceLevel(level);
    if (!read) return "--uncertainty=" + level + ": LEVEL should be a confidence in percent, above 0 and below 100";
    options.level = *read;
    if (result.count("draws") > 0) {
        const std::string draws = result["draws"].as<std::string>();
        const std::optional<std::uint64_t> n = wholeNumber(draws);
        // The upper bound also keeps the conversion to int below within range. When --draws is
        // absent, the field keeps the default it was built with.
        if (!n || *n == 0 || *n > 1000000) return "--draws " + draws + ": N should be a whole number from 1 to 1000000";
        options.draws = static_cast<int>(*n);
    }
    if (result.count("seed") > 0) {
        const std::string seed = result["seed"].as<std::string>();
        const std::optional<std::uint64_t> s = wholeNumber(seed);
        // Unlike the draws, a seed of 0 is accepted.
        if (!s) return "--seed " + seed + ": S should be a whole number of at most 19 digits";
        options.seed = *s;
    }
    return std::nullopt;
}

// Reads --delimiter; the reason when it is not valid or given without --pairs.
std::optional<std::string> readDelimiter(const cxxopts::ParseResult& result, Options& options) {
    if (result.count("delimiter") == 0) return std::nullopt;
    // Tests the field and not the parse result, so readValues must have run before this.
    if (options.pairs.empty()) return "--delimiter goes with a table of comparisons (--pairs)";
    const std::string word = result["delimiter"].as<std::string>();
    // "\\t" is the two characters backslash and t, as a shell passes them on when typed plainly;
    // "\t" is a real tab character. Both give the same delimiter.
    const std::vector<std::pair<std::string, char>> spellings{
        {",", ','}, {"comma", ','}, {";", ';'}, {"semicolon", ';'}, {"tab", '\t'}, {"\\t", '\t'}, {"\t", '\t'}};
    for (const auto& [spelling, delimiter] : spellings) {
        if (word == spelling) {
            options.delimiter = delimiter;
            return std::nullopt;
        }
    }
    return "--delimiter '" + visible(word) + "': give ',' (or comma), ';' (or semicolon) or tab (or \\t)";
}

void printVersion(std::ostream& out) {
    out << "\nVersion: beta (2019)\n"
        << "Contact: korvan@example.org\n"
        << "Web page: https://korvan.example.org\n\n";
    // The literals are joined at compile time, so KORVAN_VERSION has to expand to a string
    // literal.
    out << "korvan " KORVAN_VERSION "\n";
}

// A group folder as typed: "team" names the folder "team/" when it is one, so that its
// files are "team/group.info" and "team/ann.txt" (the readers prefix the folder text).
std::string groupFolderText(const std::string& file) {
    std::error_code error;
    // The overload with an error code does not throw: a folder that is missing or cannot be
    // examined returns the text unchanged, and the problem is left to whoever opens it. Text that
    // already ends in '/' gets no second one.
    if (file.empty() || file.back() == '/' || !std::filesystem::is_directory(file, error)) return file;
    return file + "/";
}

// Values are copied without judging them; the checks follow in parseOptions. Reading an absent
// option that has no default makes cxxopts throw, which is why those are guarded by count() and
// the others are read directly.
void readValues(const cxxopts::ParseResult& result, Options& options) {
    // The table's path goes into both fields: a non-empty pairs marks this mode for the later
    // checks, and file names the input whichever option gave it. The -f line below would overwrite
    // file, but parseOptions has already refused the two together.
    if (result.count("pairs") > 0) options.file = options.pairs = result["pairs"].as<std::string>();
    if (result.count("to-hierarchy") > 0) options.toHierarchy = result["to-hierarchy"].as<std::string>();
    if (result.count("criteria-weights") > 0) options.criteriaWeights = result["criteria-weights"].as<std::string>();
    if (result.count("predict") > 0) options.predict = result["predict"].as<std::string>();
    if (result.count("file") > 0) options.file = result["file"].as<std::string>();
    options.method = result["aggregation-method"].as<std::string>();
    options.root = result["root"].as<std::string>();
    options.print = result["print"].as<bool>();
    options.abc = result["abc"].as<bool>();
    options.members = result["members"].as<bool>();
    // Has to come after file is set, since it may add the closing slash to it.
    if (options.members) options.file = groupFolderText(options.file);
    options.dual = result["dual"].as<bool>();
    options.format = result["format"].as<std::string>();
    options.table = result["table"].as<std::string>();
    if (result.count("output") > 0) options.output = result["output"].as<std::string>();
    // Presence is kept apart from the value, because a bare --sensitivity has the empty string as
    // its value, meaning every parent.
    options.sensitivity = result.count("sensitivity") > 0;
    if (options.sensitivity) options.sensitivityParent = result["sensitivity"].as<std::string>();
    options.check = result["check"].as<bool>();
    options.diagnose.enabled = result.count("diagnose") > 0;
    // Without --diagnose the field keeps its own default.
    if (options.diagnose.enabled) options.diagnose.worst = result["diagnose"].as<int>();
    options.explain = result["explain"].as<bool>();
}

const char* const kUsage =
    "\nUsage: korvan -f FILE [options]        e.g.  korvan -f examples/car.txt --format table\n"
    "       korvan -m -f FOLDER/ [options]   a group of decision makers\n"
    "       korvan --pairs TABLE.csv [options]  ratings from a table of comparisons\n"
    "The file format, the group folder and every output format: the README and korvan(1).\n";

// Whether `value` of the option --`option` is one of `names`; else its refusal, the text
// report's line on `out` and the error line on `err`.
bool knownName(const std::string& option, const std::string& value, const std::vector<std::string>& names,
               std::ostream& out, std::ostream& err) {
    // The comparison is exact, so "CSV" is not accepted for "csv".
    if (std::find(names.begin(), names.end(), value) != names.end()) return true;
    std::string list;
    // The separator goes before each name but the first, giving for example "intensity, ratio".
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    out << "error parsing options: --" << option << " '" << visible(value) << "': should be one of " << list << "\n";
    err << "korvan: error: unknown " << option << " '" << visible(value) << "'\n";
    return false;
}

}  // namespace

// Only the closing slash decides; the disk is not consulted. "-o out" names a file even where a
// folder "out" exists.
bool writesTablesFolder(const Options& options) { return !options.output.empty() && options.output.back() == '/'; }

const std::vector<std::string>& outputFormats() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The early choice of the message stream and the later check of --format both use this
    // one list.
    static const std::vector<std::string> formats{"text", "table", "csv", "json", "html"};
    return formats;
}

namespace {

// Why -o DIR/ (every CSV table side by side) cannot go with the other options, or null.
const char* tablesFolderRefusal(const Options& options, bool tableGiven) {
    if (!writesTablesFolder(options)) return nullptr;
    if (options.format != "csv") return "-o DIR/ writes the CSV tables side by side; add --format csv";
    // Even "--table weights", which equals the default, is refused once typed, since it asks for
    // one table where the folder receives them all.
    if (tableGiven) return "--table chooses one table, and -o DIR/ writes every table the run makes";
    if (options.check || options.print) return "-o DIR/ writes the tables of a solved run, not --check or --print";
    return nullptr;
}

}  // namespace

// The checks run in a fixed order and the first that fails ends the parsing with status 1, so one
// run reports one fault. By then options may be partly filled, so a caller should use it only when
// nothing is returned.
std::optional<int> parseOptions(int argc, char** argv, Options& options, std::ostream& reply, std::ostream& err) {
    if (argc == 1) {
        reply << "\n" << argv[0] << " -h [--help] for more details.\n\n";
        return 0;
    }
    std::vector<std::string> words = joinOptionalValues(argc, argv);
    std::ostream nowhere(nullptr);  // a stream without a buffer discards what it is given
    // Help and version go to `reply` in any format; an error's message only in the text format.
    const std::string format = askedFormat(words);
    // A format that is not in the list does not count as a document: with "--format xml" the
    // messages still go to reply, where the refusal of the name is then printed.
    const bool document = format != "text" && std::count(outputFormats().begin(), outputFormats().end(), format) > 0;
    std::ostream& out = document ? nowhere : reply;
    try {
        cxxopts::Options declared("korvan", " - This program solves a hierarchicaly structured decision problem.\n");
        declared.positional_help("[optional args]").show_positional_help();
        declareOptions(declared);
        // The parser wants an array of C strings, and these pointers lead into the strings of
        // words. So words must not be changed, and must stay alive, from here until the parse is
        // done.
        std::vector<char*> joined;
        for (std::string& word : words) joined.push_back(word.data());
        cxxopts::ParseResult result = declared.parse(static_cast<int>(joined.size()), joined.data());
        // Tested before the checks for an input, so that --help works without -f. The parse itself
        // comes first, though: an unknown option next to --help is still an error.
        if (result["help"].as<bool>()) {
            reply << "\n" << declared.help({"", "Hier", "Output"}) << kUsage << "\nSee korvan(1).\n";
            return 0;
        }
        if (result["version"].as<bool>()) {
            printVersion(reply);
            return 0;
        }
        // No positional arguments are declared, so a word that belongs to no option ends up here;
        // only the first is named.
        if (!result.unmatched().empty()) {
            out << "error parsing options: unexpected argument '" << visible(result.unmatched().front()) << "'\n";
            if (document) err << "korvan: error: unexpected argument '" << visible(result.unmatched().front()) << "'\n";
            return 1;
        }
        // This check and the next run before readValues, which can then count on exactly one
        // source of input.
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
        // count() notices an option even when its value is empty, which the string field alone
        // could not show.
        if (options.pairs.empty() && (result.count("to-hierarchy") > 0 || result.count("criteria-weights") > 0)) {
            out << "error parsing options: --to-hierarchy and --criteria-weights go with --pairs\n";
            err << "korvan: error: --to-hierarchy and --criteria-weights need a table of comparisons (--pairs)\n";
            return 1;
        }
        if (options.pairs.empty() && (result.count("half-life") > 0 || result.count("predict") > 0)) {
            out << "error parsing options: --half-life and --predict go with --pairs\n";
            err << "korvan: error: --half-life and --predict need a table of comparisons (--pairs)\n";
            return 1;
        }
        if (const std::optional<std::string> reason = readHalfLife(result, options)) {
            out << "error parsing options: " << *reason << "\n";
            err << "korvan: error: " << *reason << "\n";
            return 1;
        }
        if (!knownName("format", options.format, outputFormats(), out, err)) return 1;
        if (!knownName("table", options.table, csvTables(), out, err)) return 1;
        // Without --scale the field stays empty, which leaves each file's own scale in force.
        // scaleNamed is reached only with one of the two names accepted here.
        if (result.count("scale") > 0) {
            const std::string scale = result["scale"].as<std::string>();
            if (!knownName("scale", scale, {"intensity", "ratio"}, out, err)) return 1;
            options.scale = scaleNamed(scale);
        }
        if (result.count("table") > 0 && options.format != "csv") {
            out << "error parsing options: --table goes with --format csv\n";
            err << "korvan: error: --table chooses a table of the CSV format; add --format csv\n";
            return 1;
        }
        if (const char* refused = tablesFolderRefusal(options, result.count("table") > 0)) {
            out << "error parsing options: " << refused << "\n";
            err << "korvan: error: " << refused << "\n";
            return 1;
        }
        // Typed as an int, so cxxopts has already refused text that is not a number; only the sign
        // is left to check. 0 passes.
        if (options.diagnose.worst < 0) {
            out << "error parsing options: --diagnose=" << options.diagnose.worst << ": K should be 0 or more\n";
            err << "korvan: error: --diagnose: K should be 0 or more\n";
            return 1;
        }
        // Both readers run while the list is built, before the loop looks at either result. If
        // both find a fault, only the one about --uncertainty is printed, as it comes first.
        for (const std::optional<std::string>& reason :
             {readUncertainty(result, options.uncertainty), readDelimiter(result, options)}) {
            if (!reason) continue;
            out << "error parsing options: " << *reason << "\n";
            err << "korvan: error: " << *reason << "\n";
            return 1;
        }
    } catch (const cxxopts::exceptions::exception& e) {
        // cxxopts reports by exception faults such as an unknown option, a missing value or
        // "--diagnose=x". Its text can quote the words typed, so it passes through visible() like
        // the other words shown.
        out << "error parsing options: " << visible(e.what()) << "\n";
        err << "korvan: error: " << visible(e.what()) << "\n";
        return 1;
    }
    // Nothing returned means that every check passed and the run goes on with options.
    return std::nullopt;
}
