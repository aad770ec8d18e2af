// The HTML format: one self-contained HTML5 page per run (inline CSS and inline SVG, no script,
// nothing fetched) for people who will not read a terminal: the hierarchy as a tree, every
// component's weights as a ranked bar chart with its inconsistency gauge, and a group's members.
#pragma once

#include <iosfwd>
#include <string>

#include "hierarchy/RunResult.h"

// The most bars one chart draws; a larger component lists the rest in a table below it.
constexpr std::size_t htmlChartBars = 50;
// The most nodes the tree draws on one level; the rest are counted in one "more" node.
constexpr std::size_t htmlTreeNodes = 8;

void renderHtml(std::ostream& out, const RunResult& run);

// A flow's components as the weights section draws them: each a figure with its inconsistency
// gauge and its ranked bars, captioned `label`, then the nodes left out and the messages.
void renderFlowFigures(std::ostream& out, const RunResult& run, const FlowResult& flow, const std::string& label);

// A number as the page prints it: four significant digits, an en dash for none.
std::string htmlNumber(double value);

// Text made safe for HTML content and attribute values (& < > " ' escaped).
std::string htmlEscape(const std::string& text);
