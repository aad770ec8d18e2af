// The JSON format: one document per run, described in docs/json.md and checked against
// docs/korvan.schema.json.
#pragma once

#include <iosfwd>

#include "hierarchy/RunResult.h"

void renderJson(std::ostream& out, const RunResult& run);
