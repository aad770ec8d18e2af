// Flow diagnostics: checks of the loaded arc values against the solved potentials (order
// preservation, rank reversal) and against the basic cycles (transitivity, cycle gains).
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "flow/Flow.h"
#include "text/Failure.h"
#include "text/strings.h"

namespace {

// A vertex index past the solved ones counts 0.
double potentialOf(const std::vector<double>& potential, int v) {
    return static_cast<std::size_t>(v) < potential.size() ? potential[v] : 0.0;
}

}  // namespace

// Reports every ordered pair of arcs (i, j) whose potential differences are ordered
// against their loaded values: Xdiff > 0 and Fdiff < 0. Visits all pairs, as the report
// lists them all.
void Flow::testCOP(std::ostream& out) {
    out << "# testing COP ---------------------------\n" << "\n";
    // Head minus tail potential for each arc, worked out once so that the quadratic loop below
    // only subtracts.
    std::vector<double> dx(Enum_);
    for (std::size_t i = 0; i < Enum_; ++i) {
        dx[i] = potentialOf(potential_, idxin_[i]) - potentialOf(potential_, idxout_[i]);
    }
    bool failed = false;
    for (std::size_t i = 0; i < Enum_; ++i) {
        for (std::size_t j = 0; j < Enum_; ++j) {
            double xdiff = dx[i] - dx[j];
            double fdiff = df_source_[i] - df_source_[j];
            // Both comparisons are strict, so ties in either difference pass, and so does i == j.
            // A failing pair is listed once, since swapping i and j flips both signs. With dx 3
            // and 1 but loaded values 2 and 5, (i,j) gives Xdiff 2 and Fdiff -3 and is reported,
            // while (j,i) is not.
            if (xdiff > 0 && fdiff < 0) {
                if (!failed) out << "  COP failed on the arc-pairs (i,j):\n";
                failed = true;
                out << "    (" << i << "," << j << ")" << "; Xdiff = " << xdiff
                          << "; Fdiff = " << fdiff << "\n";
            }
        }
    }
    if (!failed) out << "  COP is satisfied. \n";
    out << "\n# end of testing COP ---------------------------\n" << "\n";
}

// Compares signs arc by arc, where testCOP compares arcs with each other. It reads the loaded
// values in df_source_, so corrections made to df_ do not show here.
void Flow::testRankReversal(std::ostream& out) {
    out << "# testing rank reversality ------------ " << "\n";
    std::vector<int> reversed;
    // Runs parallel to reversed: dx[k] belongs to arc reversed[k].
    std::vector<double> dx;
    for (std::size_t i = 0; i < Enum_; ++i) {
        double x = potentialOf(potential_, idxin_[i]) - potentialOf(potential_, idxout_[i]);
        double f = df_source_[i];
        // A zero on either side is no reversal; only strictly opposite signs count.
        if ((x < 0 && f > 0) || (x > 0 && f < 0)) {
            reversed.push_back(static_cast<int>(i));
            dx.push_back(x);
        }
    }
    if (!reversed.empty()) {
        out << "  Rank reversal is present on arcs: {" << sjoin(reversed, ',') << "}\n";
        out << std::setw(5) << "arc" << " -> " << std::setw(9) << "Xdiff " << std::setw(15)
                  << "Flow value \n";
        for (std::size_t k = 0; k < reversed.size(); ++k) {
            out << std::setw(5) << reversed[k] << " -> " << std::setw(8) << dx[k]
                      << std::setw(14) << df_source_[reversed[k]] << '\n';
        }
        } else {
        out << "  Rank reversal is not present.\n";
    }
    out << "# end of testing rank reversality --------- \n" << "\n";
}

void Flow::testTransitivity(std::ostream& out) {
    if (!loaded_["make"]) {
        throw Failure("\n Run Flow::makeFlow() first. After you may test  transitivity.\n\n");
    }
    out << "# testing flow transitivity --------------- " << "\n";
    // isCycleTransitive sees only step directions, not values, so negative values are refused
    // before any cycle is judged. The exception text carries the edge list.
    if (flowHasNegativeValue()) {
        std::ostringstream message;
        showEdgelist(message, false, 0);
        message << "Flow MUST be >= 0.\n";
        throw Failure(message.str());
    }
    // Stays true when there are no chords, so a flow without cycles reports OK.
    bool transitive = true;
    for (const auto& [c, chords] : chords_) {
        (void)c;
        for (int u : chords) {
            if (!isCycleTransitive(cyclePath(u))) transitive = false;
        }
    }
    out << (transitive ? "OK!\n" : "  Flow is not transitive. \n");
    out << "# end of testing flow transitivity ----------\n " << "\n";
}

// Transitive when the directions around the cycle, with runs collapsed, read exactly
// (forward, backward, forward) or (forward, backward).
bool Flow::isCycleTransitive(const std::vector<std::pair<int, bool>>& path) {
    std::vector<bool> runs;
    for (const auto& step : path) {
        if (runs.empty() || runs.back() != step.second) runs.push_back(step.second);
    }
    // A closing forward run continues the opening one across the start of the cycle, so both
    // patterns mean one forward and one backward stretch. Forward, forward, backward collapses to
    // (true, false) and passes; a cycle run wholly forward collapses to (true) and fails, as does
    // a path that starts backward.
    return runs == std::vector<bool>{true, false, true} || runs == std::vector<bool>{true, false};
}

// Spreads the cycle's gain evenly over its arcs, changing df_ in place and leaving df_source_
// alone. Arcs shared with other cycles change those cycles' gains too.
void Flow::makeCycleConsistent(int u) {
    double gain = flowGainAlongCycle(u, 0, false);
    double correction = 0;
    // A gain below about 5e-16 rounds to zero and leaves the correction at 0.
    if (std::round(std::fabs(gain) * 1e15) * 1e-15 != 0) {
        double arcs = flowGainAlongCycle(u, 1, false);
        correction = -gain / arcs;
    }
    // The sign follows the step's direction, so each step moves the signed sum by the same amount:
    // a correction of -2 over three steps lowers it by 6.
    for (const auto& [arc, forward] : cyclePath(u)) df_[arc] += forward ? correction : -correction;
}

void Flow::showFlowGainAlongBasicCycles(std::ostream& out) {
    out << "  Flow gain along basic cycles:\n";
    for (const auto& [c, unsorted] : chords_) {
        out << "  Comp. " << c << "\n";
        // Sorts a copy, so the listing ascends while chords_ keeps its own order.
        std::vector<int> chords = unsorted;
        std::sort(chords.begin(), chords.end());
        for (int u : chords) {
            out << "    - chord: " << u << " Fgain: " << flowGainAlongCycle(u, 0, false) << "\n";
        }
    }
    out << "\n";
}
