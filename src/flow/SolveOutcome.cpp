/*
 * Grades, merges and words the record a Laplace solve leaves behind. The verdict comes from the
 * residual and the converged flag together, and the method decides how serious a missed
 * convergence is. Merging ranks two records by a private ordering, then combines their iteration
 * counts and flags separately.
 */
#include "flow/SolveOutcome.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* laplaceMethodName(LaplaceMethod method) {
    switch (method) {
        case LaplaceMethod::Complete:
            return "complete";
        case LaplaceMethod::Dense:
            return "dense";
        case LaplaceMethod::Tree:
            return "tree";
        case LaplaceMethod::Direct:
            return "direct";
        case LaplaceMethod::Iterative:
            return "iterative";
    }
    return "";
}

SolveVerdict verdictOf(const SolveOutcome& outcome) {
    const bool direct = outcome.method != LaplaceMethod::Iterative;
    // The finiteness test is needed because a NaN compares false with every bound and would
    // otherwise pass as accepted.
    if (!std::isfinite(outcome.residual) || outcome.residual > trustedResidual) return SolveVerdict::error;
    if (!outcome.converged && direct) return SolveVerdict::error;
    // Only iterative solves can still be unconverged here; a converged one at 3e-8 also lands
    // here, between 1e-10 and 1e-6.
    if (!outcome.converged || outcome.residual > acceptedResidual) return SolveVerdict::warning;
    return SolveVerdict::accepted;
}

namespace {

// Whether a is the worse outcome of the two: not converged before converged, then the larger
// residual (a residual that is not a number counts as the largest).
bool worse(const SolveOutcome& a, const SolveOutcome& b) {
    if (a.converged != b.converged) return !a.converged;
    // Two NaNs are ranked equal, so neither is worse than the other.
    if (std::isnan(a.residual) || std::isnan(b.residual)) return std::isnan(a.residual) && !std::isnan(b.residual);
    return a.residual > b.residual;
}

}  // namespace

SolveOutcome worseOf(const SolveOutcome& a, const SolveOutcome& b) {
    // On a tie a is kept, and its method with it.
    SolveOutcome out = worse(b, a) ? b : a;
    out.iterations = std::max(a.iterations, b.iterations);
    out.converged = a.converged && b.converged;
    return out;
}

std::string describeOutcome(const SolveOutcome& outcome) {
    char residual[32];
    // One decimal in exponent form, such as 3.2e-08, fits the buffer easily for any double.
    std::snprintf(residual, sizeof residual, "%.1e", outcome.residual);
    std::string text = std::string("the ") + laplaceMethodName(outcome.method) + " solve reached a relative residual of " +
                       residual;
    if (outcome.method == LaplaceMethod::Iterative) text += " after " + std::to_string(outcome.iterations) + " iterations";
    if (!outcome.converged) {
        text += outcome.method == LaplaceMethod::Iterative ? " without reaching its tolerance"
                                                           : " after its factorisation failed";
    }
    return text;
}
