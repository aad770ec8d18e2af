/*
 * Refuses combinations of options in which one would be silently ignored, and builds the message
 * for the user. optionConflict needs nothing but the parsed options, so run calls it before any
 * input is opened. rootConflict also needs the model named in the hierarchy file, so it can only
 * be asked once that file is loaded. Neither throws: the caller prints or throws the text.
 */
#include "driver/OptionConflicts.h"

#include <utility>
#include <vector>

namespace {

std::string conflictMessage(const std::string& first, const std::string& second, const std::string& why) {
    return "\n  Option error! '" + first + "' cannot be used with '" + second + "': " + why + ".\n\n";
}

}  // namespace

// The rules are tried from top to bottom and the first that holds is reported alone. With -r, -m
// and --abc together, the message names -r and -m.
std::optional<std::string> optionConflict(const Options& options) {
    const bool root = !options.root.empty();
    // (given together, first option, second option, what would be ignored), in order of checking.
    const std::vector<std::pair<bool, std::vector<std::string>>> rules{
        {root && options.members, {"-r", "-m", "a group aggregation has no restriction"}},
        {root && options.abc, {"-r", "--abc", "aggregation by criteria has no restriction"}},
        {root && options.dual, {"-r", "-d", "a dual hierarchy has no restriction"}},
        {options.members && options.print, {"-m", "--print", "a group folder is solved, not printed"}},
        {options.members && options.abc, {"-m", "--abc", "a group has no aggregation by criteria"}},
        {options.members && options.dual, {"-m", "-d", "a group is not a dual hierarchy"}},
        {options.abc && options.dual, {"--abc", "-d", "a run solves one model"}},
        {options.check && !options.pairs.empty(),
         {"--check", "--pairs", "a table of comparisons is checked as it is read: a run names its first error"}},
        {options.check && options.format == "html",
         {"--check", "--format html", "the problems of --check are text, table, csv or json"}},
    };
    for (const auto& [given, words] : rules) {
        if (given) return conflictMessage(words[0], words[1], words[2]);
    }
    return std::nullopt;
}

// Any other htype passes here, even an unknown one, which execute reports later.
std::optional<std::string> rootConflict(const Options& options, const std::string& htype) {
    if (options.root.empty() || (htype != "abc" && htype != "dual")) return std::nullopt;
    return conflictMessage("-r", "htype: {" + htype + "}", "that model has no restriction");
}
