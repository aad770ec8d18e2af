// The judgements behind a joined flow (aggregation by criteria, a group): each part's level
// judgements, as its own diagnosis traces them, carried through the part's weight, its own
// merging of parallel arcs and the joined flow's, onto the joined flow's vertices, so that
// --diagnose names the judgements that made each arc of the joined flow.
#pragma once

#include <string>
#include <vector>

#include "flow/FlowDiagnose.h"

// One flow joined into another.
struct JoinedPart {
    std::string label;               // who judged: a criterion's position, a member's name
    FlowSources sources;             // the part's judgements, on the part flow's vertex indexes
    std::vector<std::string> names;  // the part flow's vertex names, by index
    double weight = 1;               // the part flow was multiplied by it before joining
    std::string method;              // how the part merged its parallel arcs (sum, average, undef)
};

// The parts' judgements on the joined flow's vertices (`names`, joined by name; a vertex the
// joined flow lacks drops its judgements), in part order, for a joined flow that merges its
// parallel arcs by `method`. A judgement's parent is "label/parent", or the label alone where
// they are the same; its scale makes it move the joined arc as it does, once diagnoseFlow
// divides by the count of an averaged arc. Empty where the judgements cannot be matched to
// arcs one by one: a joined flow that keeps parallel arcs ("undef") of a part that merged
// two or more judgements on one pair.
FlowSources joinSources(const std::vector<JoinedPart>& parts, const std::vector<std::string>& names,
                        const std::string& method);
