// Options that the chosen mode would ignore: refused before anything is read or solved, so
// that a run never answers a different question than the one asked.
#pragma once

#include <optional>
#include <string>

#include "driver/Options.h"

// Two options given together where one would be ignored.
struct OptionConflict {
    // "'A' cannot be used with 'B': why.", the reason of the error line on standard error.
    std::string reason;
    // The message of a mode that reports on standard output ("Option error! ..."), before the
    // error line; empty for the table of comparisons (--pairs), whose errors go to standard
    // error alone.
    std::string message;
};

// The first conflict of the options (nothing when they fit): --pairs with -r, -d, --abc,
// --print or -m; --to-hierarchy with -o, --diagnose or --sensitivity; -r with -m, --abc or
// -d; -m with --print, --abc or -d; --abc with -d; --explain with --to-hierarchy, -m, --abc or -d; --check with --pairs or --format html.
std::optional<OptionConflict> optionConflict(const Options& options);

// The message about --explain on a file whose model (`type`: its htype, or --abc's or -d's)
// is not top-down.
std::optional<std::string> explainConflict(const Options& options, const std::string& type);

// The message about -r on a file whose model (`htype`) has no restriction (abc, dual).
std::optional<std::string> rootConflict(const Options& options, const std::string& htype);
