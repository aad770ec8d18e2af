// The error line a failed run ends with on standard error, in the form editors jump to:
// "korvan: FILE:LINE: error: REASON", or "korvan: error: REASON" where no file position is known.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "input/Statements.h"
#include "text/Failure.h"

// `separator` is a missing ";" or "," found in the input: a missing separator makes some later
// check fail, so it is the place to point at, "FILE:LINE:COLUMN" where the statement or item
// that lacks it starts.
std::string errorLine(const Failure& failure, const std::optional<MissingSeparator>& separator);

// The first line of a message, trimmed, with a following item line joined to a line ending in
// ":" and the "Input error!" prefix dropped.
std::string firstLineOf(const std::string& message);
