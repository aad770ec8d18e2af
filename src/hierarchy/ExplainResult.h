// What --explain adds to a top-down solution, as data: every parent's judgements solved
// alone (their local weights and inconsistency index), and the last level's potentials split
// into one part per parent, which shows what makes each alternative's result.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "flow/FlowResult.h"

// One parent's judgement set solved alone: a flow of its own on the children it judges.
struct JudgementSet {
    std::string parent;                        // the parent's position
    int level = 0;                             // the level of its children
    FlowResult own;                            // its local weights, index and references per component
};

// One node of the last level: its weight and potential in the level's solve.
struct SplitNode {
    std::string vertex;                        // the node's position
    double weight = 0;
    double potential = 0;
};

// One component of the last level with every node's potential split by parent.
struct SplitComponent {
    int number = 0;                            // the component's number in the level flow
    std::vector<SplitNode> nodes;              // ranked by weight, largest first (equal weights by position)
    std::vector<double> parts;                 // node i's part from parent p at [i * parents + p]
};

// The last level's potentials split by the parents whose judgements make its flow: each part
// is the potential that parent's scaled judgements alone give on the level's graph, and a
// node's parts sum to its potential.
struct PotentialSplit {
    int level = 0;
    std::string levelName;
    std::vector<std::string> parents;          // the parents' positions, in node order
    std::vector<SplitComponent> components;    // the level's solved components, in number order
    double deviation = 0;                      // the largest |sum of a node's parts - its potential|
};

struct ExplainResult {
    std::vector<JudgementSet> sets;            // every parent with judgements, in node order
    std::optional<PotentialSplit> split;       // absent where the last level was not solved
};

// What one parent adds to the gap between the node ranked at `rank` and the next one:
// `amount` > 0 opens the gap, < 0 closes it.
struct GapTerm {
    std::size_t parent = 0;                    // index into PotentialSplit::parents
    double amount = 0;
};

// The gap between nodes `rank` and `rank + 1` of `component` by parent, largest opening first,
// largest closing last (parents adding nothing left out).
std::vector<GapTerm> gapTerms(const PotentialSplit& split, const SplitComponent& component, std::size_t rank);
