// --explain in the text and table formats (one block, after the levels) and the CSV format's
// explain table; the JSON and HTML renderers read the same result (TopDownResult::explain).
#pragma once

#include <iosfwd>

#include "hierarchy/RunResult.h"

// The judgement sets, then the last level's split by parent with the gaps between neighbours.
void renderExplainText(std::ostream& out, const RunResult& run, const ExplainResult& explain);

// The explain table: a "local" row per node of every judgement set, a "part" row per
// (parent, node) of the last level's split.
void renderExplainCsv(std::ostream& out, const RunResult& run, const ExplainResult& explain);

// The page's "What makes the result" section: every judgement set's weights and gauge, and
// the last level's parts as stacked bars, a colour per parent, with the gaps between
// neighbours; nothing without --explain.
void renderExplainHtml(std::ostream& out, const RunResult& run);

// How many opening and closing parents a gap's line names in the text block (the rest summed).
constexpr std::size_t kGapTermsShown = 3;
