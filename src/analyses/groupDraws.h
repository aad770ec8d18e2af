// --uncertainty through a group: the group's result under every member's own noise. Each
// draw draws every member's levels with that member's sigmas (Hierarchy::drawLastInflows),
// joins the members' drawn last levels as the group joins them (each scaled by the member's
// weight) and solves the group's flow again for the joined inflows.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "flow/FlowUncertainty.h"
#include "hierarchy/RunResult.h"

class Flow;
class Hierarchy;
struct InflowDraws;

// One active member as the group joined it: its solved hierarchy, prepared for draws (null
// where it could not be), its weight in the group and its last level's vertex names.
struct MemberDraws {
    std::shared_ptr<const Hierarchy> member;
    std::shared_ptr<const InflowDraws> draws;
    double weight = 0;
    std::vector<std::string> names;
};

// The joined group flow `group` (made and solved, its result `joined`) under options.draws
// seeded draws of its members' noise: each alternative's weight interval and its probability
// of ranking first. Draw d is seeded from options.seed and d alone. Nothing where a member or
// the group cannot be drawn linearly (an average, a component above 2,000 vertices).
std::optional<PropagatedUncertainty> propagateGroup(const Flow& group, const FlowResult& joined,
                                                    const std::vector<MemberDraws>& members,
                                                    const UncertaintyOptions& options);
