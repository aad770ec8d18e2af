// --uncertainty in the text report: after each flow's weights, a block per component with
// every node's standard error, intervals and the probability that it stands above the next.
// The table, CSV and JSON renderers read the same figures through report/Rows.h.
#pragma once

#include <iosfwd>
#include <string>

#include "report/Rows.h"

// The Uncertainty block of every component of `flow` that has figures, each line opened by
// `indent`; nothing without --uncertainty.
void renderUncertaintyText(std::ostream& out, const RunResult& run, const FlowResult& flow, const std::string& indent);

// The last level's figures propagated through the hierarchy by draws, after the levels (a
// group's result: through its members' hierarchies, after the group's weights).
void renderPropagatedText(std::ostream& out, const RunResult& run, const PropagatedUncertainty& p);

// The run's propagated figures: a group's or a top-down run's; null where there are none.
const PropagatedUncertainty* propagatedOf(const RunResult& run);

// What the draws went through: "the hierarchy", or for a group "the members' hierarchies".
std::string propagatedThrough(const RunResult& run);

// "1000 draws, seed 5; levels 2 and 3 drawn without noise (no estimate)": what the draws were.
std::string propagatedReading(const PropagatedUncertainty& p);
