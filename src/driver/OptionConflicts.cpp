/*
 * Detects options that contradict each other or the model named in the input, and words the
 * refusal. optionConflict needs only the options: it fills a table of rules and returns the first
 * one that holds. explainConflict and rootConflict also need the model type, so they can be asked
 * only once that is known. The three share conflictReason for the sentence, and conflictMessage
 * for the form with blank space around it.
 */
#include "driver/OptionConflicts.h"

#include <vector>

namespace {

std::string conflictReason(const std::string& first, const std::string& second, const std::string& why) {
    return "'" + first + "' cannot be used with '" + second + "': " + why + ".";
}

// The reason is kept apart from this layout so that optionConflict can return the bare sentence
// and, for some rules, the framed text as well.
std::string conflictMessage(const std::string& reason) { return "\n  Option error! " + reason + "\n\n"; }

// Two options that cannot go together: whether both are given, their names, what would be
// ignored, and whether the mode reports the conflict on standard output too.
struct Rule {
    // The condition is already evaluated when the table is built, so a rule is plain data. The
    // texts are held as bare pointers and must outlive the rule, as string literals do.
    bool given;
    const char* first;
    const char* second;
    const char* why;
    bool reported;
};

// Why --explain goes with no other model.
const char* const kExplainsTopDown = "--explain explains a top-down solution (or a restriction's)";

}  // namespace

std::optional<OptionConflict> optionConflict(const Options& options) {
    // An option with a text value counts as given when its text is not empty.
    const bool root = !options.root.empty();
    const bool pairs = !options.pairs.empty();
    const bool toHierarchy = !options.toHierarchy.empty();
    // In order of checking: the table of comparisons first, as it decides what the run reads.
    const std::vector<Rule> rules{
        {pairs && root, "--pairs", "-r", "a table of comparisons is solved whole, with no restriction", false},
        {pairs && options.dual, "--pairs", "-d", "a table of comparisons is not a dual hierarchy", false},
        {pairs && options.abc, "--pairs", "--abc", "a table of comparisons is solved top-down, not by criteria",
         false},
        {pairs && options.print, "--pairs", "--print",
         "a table of comparisons is solved, not printed (--to-hierarchy writes its hierarchy file)", false},
        {pairs && options.members, "--pairs", "-m", "a table of comparisons is not a group folder", false},
        {toHierarchy && !options.output.empty(), "--to-hierarchy", "-o",
         "--to-hierarchy names the one file written", false},
        {toHierarchy && options.diagnose.enabled, "--to-hierarchy", "--diagnose",
         "--to-hierarchy writes the hierarchy file and solves nothing", false},
        {toHierarchy && options.sensitivity, "--to-hierarchy", "--sensitivity",
         "--to-hierarchy writes the hierarchy file and solves nothing", false},
        {toHierarchy && !options.predict.empty(), "--to-hierarchy", "--predict",
         "--to-hierarchy writes the hierarchy file and solves nothing", false},
        {root && options.members, "-r", "-m", "a group aggregation has no restriction", true},
        {root && options.abc, "-r", "--abc", "aggregation by criteria has no restriction", true},
        {root && options.dual, "-r", "-d", "a dual hierarchy has no restriction", true},
        {options.members && options.print, "-m", "--print", "a group folder is solved, not printed", true},
        {options.members && options.abc, "-m", "--abc", "a group has no aggregation by criteria", true},
        {options.members && options.dual, "-m", "-d", "a group is not a dual hierarchy", true},
        {options.abc && options.dual, "--abc", "-d", "a run solves one model", true},
        {toHierarchy && options.explain, "--to-hierarchy", "--explain",
         "--to-hierarchy writes the hierarchy file and solves nothing", false},
        {options.explain && options.members, "--explain", "-m", kExplainsTopDown, true},
        {options.explain && options.abc, "--explain", "--abc", kExplainsTopDown, true},
        {options.explain && options.dual, "--explain", "-d", kExplainsTopDown, true},
        {options.check && toHierarchy, "--check", "--to-hierarchy", "--check reports the problems and writes nothing",
         false},
        {options.check && options.format == "html", "--check", "--format html",
         "the problems of --check are text, table, csv or json", true},
    };
    // The order of the table decides which conflict is named, and only one is: --pairs with both
    // -r and -d is refused for '--pairs' and '-r'. A new rule placed earlier can therefore change
    // the answer for combinations that were already refused.
    for (const Rule& rule : rules) {
        if (!rule.given) continue;
        // The message starts empty and stays so for a rule that is not reported; the reason is
        // filled in either way.
        OptionConflict conflict{conflictReason(rule.first, rule.second, rule.why), ""};
        if (rule.reported) conflict.message = conflictMessage(conflict.reason);
        return conflict;
    }
    return std::nullopt;
}

std::optional<std::string> explainConflict(const Options& options, const std::string& type) {
    // Only the types "abc" and "dual" conflict; any other text passes, including one that names no
    // model. For "abc" the sentence starts "'--explain' cannot be used with 'htype: {abc}'",
    // naming the input's statement where optionConflict would name the option --abc.
    if (!options.explain || (type != "abc" && type != "dual")) return std::nullopt;
    return conflictMessage(conflictReason("--explain", "htype: {" + type + "}", kExplainsTopDown));
}

std::optional<std::string> rootConflict(const Options& options, const std::string& htype) {
    // The counterpart for -r of the check above: the options alone cannot show this conflict when
    // the model is chosen by the input and not by --abc or -d.
    if (options.root.empty() || (htype != "abc" && htype != "dual")) return std::nullopt;
    return conflictMessage(conflictReason("-r", "htype: {" + htype + "}", "that model has no restriction"));
}
