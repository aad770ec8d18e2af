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

// L X = b for the Laplace matrix L of the arcs (tail, head) (parallel arcs counted each
// time) and a right-hand side b that sums to 0; the solution has mean 0. A tree is solved
// exactly along its arcs; any other component with preconditioned conjugate gradients on
// the system grounded at its last vertex, to a relative residual of 1e-14.
// Measured on random components: at 150 vertices the dense factorisation and the
// iterative solve each take about 0.1 to 0.2 ms; at 500 vertices the dense one takes
// 4 ms against 0.2 to 1 ms.
Eigen::VectorXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::VectorXd& b);

// The same for several right-hand sides, the columns of B (each summing to 0): the matrix
// is built and its preconditioner computed once for all of them.
Eigen::MatrixXd solveSparseLaplace(int n, const std::vector<std::pair<int, int>>& arcs, const Eigen::MatrixXd& B);
