// Options that the chosen mode would ignore: refused before anything is read or solved, so
// that a run never answers a different question than the one asked.
#pragma once

#include <optional>
#include <string>

#include "driver/Options.h"

// The message about two options given together where one would be ignored (nothing when
// they fit): -r with -m, --abc or -d; -m with --print, --abc or -d; --abc with -d.
std::optional<std::string> optionConflict(const Options& options);

// The message about -r on a file whose model (`htype`) has no restriction (abc, dual).
std::optional<std::string> rootConflict(const Options& options, const std::string& htype);
