// Solving the Laplace system of one connected component: the least-squares potentials, with
// mean 0, of a connected multigraph given as arcs on local vertex indexes 0 .. n-1, for a
// large component without forming its dense matrix, for a small one by the dense matrix.
// Every solve returns its outcome (flow/SolveOutcome.h) beside its solution.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "flow/SolveOutcome.h"

// Components above this many vertices are solved by solveSparseLaplace; smaller ones with
// the dense LDLT factorisation, whose cost grows with the cube of the size.
constexpr std::size_t denseLaplaceLimit = 150;

// A solution with mean 0 and how its solve ended.
struct LaplaceSolution {
    Eigen::VectorXd x;
    SolveOutcome outcome;
};

// Solutions, one column per right-hand side, and the outcome of the worst column.
struct LaplaceColumns {
    Eigen::MatrixXd X;
    SolveOutcome outcome;
};

// The method solveSparseLaplace takes for the connected component with n > 1 vertices and
// these arcs (Tree, Direct or Iterative). The choice costs a pass over the arcs and, for sparse
// graphs with narrow breadth-first levels, the ordering and the count of the factor's
// non-zeros, cut short once the factor is seen to be too large.
LaplaceMethod laplaceMethodFor(int n, const std::vector<std::pair<int, int>>& arcs);

// L X = b for the Laplace matrix L of the arcs (tail, head) (parallel arcs counted each
// time) of a connected component with n > 1 vertices, and a right-hand side b that sums to
// 0; the solution has mean 0. Outside trees the system is grounded at the last vertex. A
// sparse factorisation that fails falls back to the conjugate gradients. The outcome's
// residual costs one pass over the arcs.
// Measured on random components: at 150 vertices the dense factorisation and the
// iterative solve each take about 0.1 to 0.2 ms; at 500 vertices the dense one takes
// 4 ms against 0.2 to 1 ms.
LaplaceSolution solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b,
                                   const SparseSolveOptions& options = {});

// The same for weighted arcs: arc e, of weight weights[e] > 0, adds weights[e] to the matrix
// where an unweighted arc adds 1 (empty weights: every arc weighs 1).
LaplaceSolution solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs,
                                   const std::vector<double>& weights, const Eigen::VectorXd& b,
                                   const SparseSolveOptions& options = {});

// The same system by the given method instead of the chosen one: Tree only for a tree
// (n - 1 arcs); Direct and Iterative for any connected component.
LaplaceSolution solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b,
                                   LaplaceMethod method, const SparseSolveOptions& options = {});
// The same for several right-hand sides, the columns of B (each summing to 0), by the
// conjugate gradients (outside trees): the matrix is built and its preconditioner computed
// once for all of them.
LaplaceColumns solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::MatrixXd& B,
                                  const SparseSolveOptions& options = {});
// The same for every column of B by the method solveSparseLaplace would choose: the matrix is
// built, the method chosen and its factor or preconditioner computed once for all columns,
// and each column then solved exactly as the single right-hand side would be.
LaplaceColumns solveSparseLaplaceColumns(int n, const std::vector<std::pair<int, int>>& arcs,
                                         const Eigen::MatrixXd& B, const SparseSolveOptions& options = {});
// The same for weighted arcs (as the weighted solveSparseLaplace).
LaplaceColumns solveSparseLaplaceColumns(int n, const std::vector<std::pair<int, int>>& arcs,
                                         const std::vector<double>& weights, const Eigen::MatrixXd& B,
                                         const SparseSolveOptions& options = {});

// The Laplace system of one connected component with n > 1 vertices and these arcs (which
// must outlive it), prepared for many right-hand sides: the grounded matrix built and the
// method chosen once; the direct factor or the incomplete Cholesky preconditioner computed at
// its first use and kept for every later solve.
class PreparedLaplace {
public:
    // `weights` by arc (null: every arc weighs 1) must outlive it, as the arcs must.
    PreparedLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const std::vector<double>* weights = nullptr);
    ~PreparedLaplace();
    PreparedLaplace(const PreparedLaplace&) = delete;
    PreparedLaplace& operator=(const PreparedLaplace&) = delete;

    LaplaceMethod method() const;
    // solveSparseLaplaceColumns' solutions: each column exactly as the single right-hand side.
    LaplaceColumns solve(const Eigen::MatrixXd& B, const SparseSolveOptions& options = {});
    // The same system for the columns of B (each summing to 0), faster where the conjugate
    // gradients solve it: the columns side by side in one row-major block, each to its own
    // relative residual options.tolerance but not bit for bit as a single solve. For many
    // columns whose figures need no more than the tolerance (estimates, draws).
    LaplaceColumns solveBlock(const Eigen::MatrixXd& B, const SparseSolveOptions& options);

private:
    struct State;
    std::unique_ptr<State> state_;
    LaplaceColumns solveColumns(const Eigen::MatrixXd& B, const SparseSolveOptions& options, bool block);
};

// The mean-zero solution of a small component's system L X = b by the dense LDLT
// factorisation of its whole (singular) Laplace matrix L: Eigen leaves the component along
// the zero pivot at 0, and the mean is removed afterwards. The residual costs one dense
// product, n^2.
LaplaceSolution solveDenseLaplace(const Eigen::MatrixXd& L, const Eigen::VectorXd& b);
// The same for every column of B, factored once.
LaplaceColumns solveDenseLaplace(const Eigen::MatrixXd& L, const Eigen::MatrixXd& B);

// b - L x for the Laplace matrix L of the arcs (weighted by `weights`, empty: all 1): one pass over the arcs.
Eigen::VectorXd laplaceResidualVector(const std::vector<std::pair<int, int>>& arcs,
                                      const Eigen::Ref<const Eigen::VectorXd>& x,
                                      const Eigen::Ref<const Eigen::VectorXd>& b,
                                      const std::vector<double>& weights = {});

// ||L x - b||_2 / ||b||_2 (0 for b = 0) for the Laplace matrix L of the arcs: one pass over
// the arcs, each arc's difference x[tail] - x[head] taken first.
double laplaceResidual(const std::vector<std::pair<int, int>>& arcs, const Eigen::Ref<const Eigen::VectorXd>& x,
                       const Eigen::Ref<const Eigen::VectorXd>& b);
// The same for weighted arcs (empty weights: every arc weighs 1).
double laplaceResidual(const std::vector<std::pair<int, int>>& arcs, const std::vector<double>& weights,
                       const Eigen::Ref<const Eigen::VectorXd>& x, const Eigen::Ref<const Eigen::VectorXd>& b);
