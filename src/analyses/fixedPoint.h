// The fixed-point loop shared by the dual hierarchy and the iterated group: a step is solved
// with the current weights and gives new ones, until they reproduce themselves.
#pragma once

#include <functional>

constexpr int maxFixedPointSteps = 50;
constexpr double fixedPointError = 1e-10;

// Calls `step(n)` for n = 1, 2, ..., maxSteps; each returns the distance between the weights
// it was solved with and the weights it produced. Returns the step whose distance fell below
// fixedPointError, or 0 when no step got there.
int iterateToFixedPoint(int maxSteps, const std::function<double(int)>& step);
