/*
 * Steps count from 1, leaving 0 free for no convergence.
 */
#include "analyses/fixedPoint.h"

int iterateToFixedPoint(int maxSteps, const std::function<double(int)>& step) {
    for (int n = 1; n <= maxSteps; ++n) {
        if (step(n) < fixedPointError) return n;
    }
    return 0;
}
