// Solving the Laplace system of one large connected component without forming its dense
// matrix: the least-squares potentials, with mean 0, of a connected multigraph given as
// arcs on local vertex indexes 0 .. n-1.
#pragma once

#include <utility>
#include <vector>

#include <Eigen/Dense>

// Components above this many vertices are solved by solveSparseLaplace; smaller ones with
// the dense LDLT factorisation, whose cost grows with the cube of the size.
constexpr std::size_t denseLaplaceLimit = 150;

// How solveSparseLaplace solves a component: exactly along the arcs of a tree; by a sparse
// LDLT factorisation in an approximate minimum degree order where its factor stays sparse
// (chains, ladders, grids, stars, other near-planar graphs); by preconditioned conjugate
// gradients elsewhere (dense comparison sets, random expanders).
enum class LaplaceMethod { Tree, Direct, Iterative };

// "tree", "direct" or "iterative".
const char* laplaceMethodName(LaplaceMethod method);

// The method solveSparseLaplace takes for the connected component with n > 1 vertices and
// these arcs. The choice costs a pass over the arcs and, for sparse graphs with narrow
// breadth-first levels, the ordering and the count of the factor's non-zeros, cut short
// once the factor is seen to be too large.
LaplaceMethod laplaceMethodFor(int n, const std::vector<std::pair<int, int>>& arcs);

// L X = b for the Laplace matrix L of the arcs (tail, head) (parallel arcs counted each
// time) of a connected component with n > 1 vertices, and a right-hand side b that sums to
// 0; the solution has mean 0. Outside trees the system is grounded at the last vertex; the
// conjugate gradients stop at a relative residual of 1e-14.
// Measured on random components: at 150 vertices the dense factorisation and the
// iterative solve each take about 0.1 to 0.2 ms; at 500 vertices the dense one takes
// 4 ms against 0.2 to 1 ms.
Eigen::VectorXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b);

// The same system by the given method instead of the chosen one: Tree only for a tree
// (n - 1 arcs); Direct and Iterative for any connected component.
Eigen::VectorXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b,
                                   LaplaceMethod method);
// The same for several right-hand sides, the columns of B (each summing to 0): the matrix
// is built and its preconditioner computed once for all of them.
Eigen::MatrixXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::MatrixXd& B);
// The same for every column of B by the method solveSparseLaplace would choose: the matrix is
// built, the method chosen and its factor or preconditioner computed once for all columns,
// and each column then solved exactly as the single right-hand side would be.
Eigen::MatrixXd solveSparseLaplaceColumns(int n, const std::vector<std::pair<int, int>>& arcs,
                                          const Eigen::MatrixXd& B);
