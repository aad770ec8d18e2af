// How one Laplace solve ended: the method, its iterations and the relative residual reached,
// and whether the potentials can be used as they are, with a warning, or not at all; and the
// conjugate gradients' stopping rule a caller may set. Every
// Laplace solver returns one beside its solution; the flow keeps one per component for the
// result, the reports and the run's warnings.
#pragma once

#include <string>

// How a component's Laplace system L x = b is solved: the closed form of a complete
// component; the dense LDLT factorisation of a small one; for a large one, exactly along the
// arcs of a tree, a sparse LDLT factorisation in an approximate minimum degree order where its
// factor stays sparse (chains, ladders, grids, stars, other near-planar graphs), or
// preconditioned conjugate gradients elsewhere (dense comparison sets, random expanders).
enum class LaplaceMethod { Complete, Dense, Tree, Direct, Iterative };

// "complete", "dense", "tree", "direct" or "iterative".
const char* laplaceMethodName(LaplaceMethod method);

// A plain record, filled by the solvers. For several right-hand sides solved together it
// holds the worst column: the most iterations, the largest residual, and converged only when
// every column converged.
struct SolveOutcome {
    LaplaceMethod method = LaplaceMethod::Dense;
    int iterations = 0;       // conjugate-gradient steps; 0 for the direct methods
    // ||L x - b||_2 / ||b||_2 on the whole component's Laplace matrix (not the grounded one)
    // for the potentials returned; 0 when b is 0.
    double residual = 0;
    // The factorisation succeeded (direct methods) or the iteration reached its tolerance
    // within its cap (conjugate gradients, after the fallback preconditioner if one was tried).
    bool converged = true;
};

// The conjugate gradients' stopping rule: they stop at the relative residual `tolerance` of
// the grounded system, or after maxIterations steps when that is above 0 (instead of 500 steps
// with the diagonal preconditioner and max(1000, 10 n) with the incomplete Cholesky one). The
// defaults are the program's; tests pass others to make a solve miss its tolerance.
struct SparseSolveOptions {
    double tolerance = 1e-14;
    int maxIterations = 0;
    // Whether the diagonal preconditioner is tried first on every component, not only on
    // those with at least twice as many arcs as vertices: for many small solves (a parent's
    // own judgements), which it mostly settles without the incomplete Cholesky's ordering.
    bool diagonalFirst = false;
};

// Below this relative residual a converged solve is used silently.
constexpr double acceptedResidual = 1e-10;
// Above this relative residual (or for a residual that is not a finite number, or a failed
// factorisation) the potentials are not used: the solve is an error.
constexpr double trustedResidual = 1e-6;

enum class SolveVerdict { accepted, warning, error };

// accepted: converged and residual <= acceptedResidual; error: residual > trustedResidual or
// not finite, or a direct factorisation that failed; warning otherwise (an iteration that
// missed its tolerance, or a residual between the two bounds).
SolveVerdict verdictOf(const SolveOutcome& outcome);

// The outcome of two solves (or columns) read as one: the worse of each field.
SolveOutcome worseOf(const SolveOutcome& a, const SolveOutcome& b);

// "the iterative solve reached a relative residual of 3.2e-08 after 1000 iterations without
// reaching its tolerance", for messages.
std::string describeOutcome(const SolveOutcome& outcome);
