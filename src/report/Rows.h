// The solved flows of a run, listed in report order with what labels them (analysis, step,
// level), and their nodes as rows: what the table, CSV and JSON renderers share.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "hierarchy/RunResult.h"

// One solved flow of a run.
struct FlowView {
    std::string analysis;        // "top-down", "restriction", "criteria", "dual", "member", "group"
    std::string step;            // dual: the step; member: the member's name; "" elsewhere
    int level = 0;               // the level the flow lies on (0 where it is not one level's)
    std::string levelName;
    const FlowResult* flow = nullptr;
};

// One node of a solved flow.
struct NodeRow {
    std::string position;        // "L.k", or "" where the vertex is not named by position
    std::string name;
    double weight = 0;
    double globalWeight = 0;     // the weight times its component's global scale (D44)
    double potential = 0;
    bool compared = true;        // false for a node that no judgement reaches (left out)
    // With --uncertainty, where the component has an estimate: the node's figures.
    const NodeUncertainty* uncertainty = nullptr;
    // In a run from a table of comparisons, an item's games and record (null for any other node).
    const ItemRecord* record = nullptr;
};

// The flows of a run in report order.
std::vector<FlowView> flowViews(const RunResult& run);

// The nodes of one component, ranked by weight (largest first; equal weights by name).
std::vector<NodeRow> componentRows(const RunResult& run, const ComponentResult& component);

// The nodes a flow leaves out (on no arc).
std::vector<NodeRow> leftOutRows(const RunResult& run, const FlowResult& flow);

// A vertex's position and name: a vertex named "L.k" is that node of the hierarchy; any
// other vertex is named by its own text.
NodeRow labelled(const RunResult& run, const std::string& vertex);

// The ranks of rows sorted by weight, largest first: equal weights share a rank.
std::vector<int> ranks(const std::vector<NodeRow>& rows);

// A plain reading of a component's index against its reference values.
std::string incReading(const ComponentResult& component);

// A node by its name, and its position where the user wrote positions: "Price (2.1)"; shown
// as visible() shows names from the input.
std::string nodeText(const RunResult& run, const NodeRow& row);

// A number in six significant digits, as the table format prints them ("0.442248").
std::string shortNumber(double value);

// Whether any flow of the run carries --uncertainty figures.
bool hasUncertainty(const RunResult& run);

// A component's uncertainty in a sentence: the noise and its degrees of freedom, or why there
// is no estimate.
std::string uncertaintyReading(const ComponentUncertainty& u);

// Whether the run is one of a table of comparisons, whose items have records.
bool hasRecords(const RunResult& run);

// The home advantage in a sentence: value, standard error and degrees of freedom, games.
std::string homeReading(const HomeAdvantage& home, std::string (*number)(double));

// The predictions' law and draw band in a sentence.
std::string predictionReading(const TableRatings& table, std::string (*number)(double));

// The predictions as cells: a header row, then a row per match-up (blank where a figure is
// absent), numbers written by `number`.
std::vector<std::vector<std::string>> predictionCells(const TableRatings& table, std::string (*number)(double));

// A number written shortest such that it reads back the same ("0.1", "1e-05", "nan").
std::string exactNumber(double value);

// Rows of cells in aligned columns: each line is `lead`, then its cells joined by `gap`, a
// cell padded to its column's widest (up to the cap of widenedFor), right-aligned where
// `right[k]`, left-aligned otherwise; trailing blanks dropped.
void renderAligned(std::ostream& out, const std::vector<std::vector<std::string>>& cells, const std::vector<bool>& right,
                   const std::string& lead, const std::string& gap);
