// The sensitivity of a run (--sensitivity) as the JSON renderer's "sensitivity" object: every
// swept parent with its children's intervals, swaps and critical changes, and the most
// critical changes over every parent. Non-finite numbers are null.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "hierarchy/RunResult.h"

// The object for the run's analysis; `kind` names what the children are: "parent" (a node's
// children), "criteria" (the criteria of an aggregation by criteria) or "members" (a group's
// member weights).
nlohmann::json sensitivityJson(const SensitivityResult& r, const std::string& kind);
