// Group aggregation: every member's hierarchy is solved, its last-level flow scaled by the
// member's weight, and the flows joined into one group flow on the common alternatives;
// with the method "iterate" the group weights of the members are fed back as member
// weights until they settle.
#pragma once

#include <string>

#include "hierarchy/RunResult.h"
#include "hierarchy/SolveSettings.h"
#include "input/GroupInfo.h"

class Hierarchy;

// Removes a member's judgements about itself (a dual group): its links to its parents and
// every arc that touches its own alternative, also when no arc of a parent is left.
void dropSelfJudgements(Hierarchy& member);

// Reads the group folder's group.info into `info` and enters its name and kind into `run`.
void loadGroup(GroupInfo& info, RunResult& run);

// Solves the group into `result`. `settings.aggregation` is the aggregation method given on
// the command line ("" or "undef": each member's own, and the group's from group.info).
// With `settings.diagnose` enabled, every member's levels and the group's flow are diagnosed,
// and each member's agreement with the group is entered, farthest first. With
// `settings.uncertainty` enabled, every member's levels and the group's flow get their
// intervals.
void solveGroup(const GroupInfo& info, const SolveSettings& settings, GroupResult& result);
