// The data of a sensitivity analysis: for a parent's children, one child's weight swept over
// [0, 1] with its siblings rescaled in proportion, the weights where two alternatives of the
// last level swap places, the intervals in which the ranking and the top alternative stay,
// and the most critical changes. Filled by src/analyses/sensitivity.cpp.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "flow/SolveOutcome.h"

// How a figure was found: roots of the affine potential differences (the alternatives are
// directly below the children), or a sweep at steps of 1e-3 refined by bisection to 1e-9.
enum class SensitivityMethod { exact, sweep };

// Two alternatives of one component of the last level swap places at `weight`: as the weight
// grows through it, `rising` passes `falling`.
struct RankSwap {
    double weight = 0;
    std::string rising;
    std::string falling;
};

// The weights around the current one in which something stays; an end that is no swap is
// the end of the range (0 or 1) and `lowerSwap` / `upperSwap` is false.
struct StableInterval {
    double lower = 0;
    double upper = 1;
    bool lowerSwap = false;
    bool upperSwap = false;
};

// One child of the parent. Its weight is its share among its siblings (the children's
// weights sum to 1 in the sweep; for a parent whose children are alone on their level that
// is the child's weight itself).
struct ChildSensitivity {
    std::string position;
    std::string name;
    double weight = 0;                    // current share
    SensitivityMethod method = SensitivityMethod::exact;
    std::size_t swapCount = 0;            // every swap over [0, 1]
    std::vector<RankSwap> swaps;          // ascending; the nearest ones on each side when limited
    StableInterval ranking;               // the whole ranking of the last level stays
    StableInterval top;                   // the top alternative of every component stays
};

// The smallest change of one child's weight that changes the top alternative (or any rank).
struct CriticalChange {
    std::string parent;                   // parent position ("" for a group's members)
    std::string child;                    // child position (a member's name)
    std::string name;                     // child name
    double from = 0;                      // current share
    double to = 0;                        // the threshold
    double absolute = 0;                  // |to - from|
    double relative = 0;                  // absolute / from (infinite for a share of 0)
    SensitivityMethod method = SensitivityMethod::exact;
};

// The four most critical changes: by absolute and by relative change, for the top
// alternative and for any rank. Absent where no change of one weight does it.
struct CriticalChanges {
    std::optional<CriticalChange> topAbsolute;
    std::optional<CriticalChange> topRelative;
    std::optional<CriticalChange> rankAbsolute;
    std::optional<CriticalChange> rankRelative;
};

struct ParentSensitivity {
    std::string position;                 // "" for a group
    std::string name;
    std::vector<ChildSensitivity> children;
    CriticalChanges critical;
};

struct SensitivityResult {
    bool requested = false;               // --sensitivity was given
    std::string target;                   // the parent asked for ("" for every parent)
    std::size_t swapLimit = 0;            // swaps kept per child and side (0: all)
    std::map<std::string, std::string> alternatives;  // last-level position -> name
    std::vector<ParentSensitivity> parents;
    CriticalChanges critical;             // over every parent
    std::optional<SolveOutcome> solve;    // the worst of its bases' Laplace solves (absent: none)
    // Parents not swept (every parent asked for): their children lie more than sweptLevels
    // levels above the last.
    std::size_t deeperParents = 0;
    int sweptLevels = 0;
    // Parents not swept (asked for or not): their sweeps would hold more than sweptNumbers
    // numbers.
    std::size_t largerParents = 0;
    std::size_t sweptNumbers = 0;
};
