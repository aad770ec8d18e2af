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
