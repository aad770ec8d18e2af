// Swaps of a ranking whose potentials are not affine in the swept share: the potentials are
// sampled at steps of kSweepStep and around the current share; between two samples, the pairs
// whose order differs are the swaps there (found by insertion-sorting one order into the
// next); each kept swap, and each end of the top's interval, is refined by bisection.
#include <algorithm>
#include <cmath>

#include "analyses/sensitivityCore.h"

namespace {

struct Bracket {
    double lo;        // the share at which `rising` is still below `falling`
    double hi;        // the share at which it is above
    int rising;
    int falling;
    std::size_t step;  // the sample interval [grid[step], grid[step + 1]]
};

// The samples: steps of kSweepStep over the range of swaps [kShareTie, 1 - kShareTie] and the
// ends of the current share's window.
std::vector<double> sampleShares(const ShareWindow& w) {
    const int steps = static_cast<int>(std::lround(1 / kSweepStep));
    std::vector<double> grid;
    for (int k = 0; k <= steps; ++k) grid.push_back(k == 0 ? kShareTie : k == steps ? 1 - kShareTie : k * kSweepStep);
    grid.push_back(w.lower);
    grid.push_back(w.upper);
    std::sort(grid.begin(), grid.end());
    grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
    return grid;
}

std::size_t sampleAt(const std::vector<double>& grid, double s) {
    return static_cast<std::size_t>(std::lower_bound(grid.begin(), grid.end(), s) - grid.begin());
}

// Sorts `order` by the potentials of column k, recording every pair it exchanges.
void reorder(std::vector<int>& order, const Eigen::MatrixXd& x, Eigen::Index k, std::vector<Bracket>& swaps,
             const std::vector<double>& grid) {
    const auto below = [&](int i, int j) { return x(i, k) < x(j, k) || (x(i, k) == x(j, k) && i < j); };
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int v = order[i];
        std::size_t j = i;
        for (; j > 0 && below(v, order[j - 1]); --j) {
            order[j] = order[j - 1];
            const auto step = static_cast<std::size_t>(k - 1);
            swaps.push_back({grid[step], grid[step + 1], order[j], v, step});
        }
        order[j] = v;
    }
}

// Every swap between consecutive samples, in sample order.
std::vector<Bracket> sampledSwaps(const Eigen::MatrixXd& x, const std::vector<std::vector<int>>& components,
                                  const std::vector<double>& grid) {
    std::vector<Bracket> swaps;
    for (const std::vector<int>& vertices : components) {
        if (vertices.size() < 2) continue;
        std::vector<int> order = vertices;
        std::sort(order.begin(), order.end(), [&](int i, int j) { return x(i, 0) < x(j, 0) || (x(i, 0) == x(j, 0) && i < j); });
        for (Eigen::Index k = 1; k < x.cols(); ++k) reorder(order, x, k, swaps, grid);
    }
    return swaps;
}

// The swaps of the `limit` nearest sample intervals (0: all) below sample `lower` (down), from
// sample `upper` on (up), or between the two (neither: the swaps at the current share).
enum class Side { down, here, up };

std::vector<Bracket> nearest(const std::vector<Bracket>& swaps, std::size_t lower, std::size_t upper, Side where,
                             std::size_t limit) {
    std::vector<Bracket> side;
    for (const Bracket& b : swaps) {
        const Side of = b.step < lower ? Side::down : b.step < upper ? Side::here : Side::up;
        if (of == where) side.push_back(b);
    }
    std::stable_sort(side.begin(), side.end(), [where](const Bracket& x, const Bracket& y) {
        return where == Side::down ? x.step > y.step : x.step < y.step;
    });
    if (limit > 0 && side.size() > limit) side.resize(limit);
    return side;
}

// Each bracket narrowed to kBisectionWidth, all of them at once.
void bisect(const PotentialsAt& potentials, std::vector<Bracket>& brackets) {
    while (std::any_of(brackets.begin(), brackets.end(),
                       [](const Bracket& b) { return std::fabs(b.hi - b.lo) > kBisectionWidth; })) {
        std::vector<double> mids;
        for (const Bracket& b : brackets) mids.push_back((b.lo + b.hi) / 2);
        const Eigen::MatrixXd x = potentials(mids);
        for (std::size_t k = 0; k < brackets.size(); ++k) {
            Bracket& b = brackets[k];
            const auto col = static_cast<Eigen::Index>(k);
            (x(b.rising, col) > x(b.falling, col) ? b.hi : b.lo) = mids[k];
        }
    }
}

// The top vertex of every component at column k.
std::vector<int> tops(const Eigen::MatrixXd& x, Eigen::Index k, const std::vector<std::vector<int>>& components) {
    std::vector<int> top;
    for (const std::vector<int>& vertices : components) {
        if (vertices.size() < 2) continue;
        top.push_back(*std::max_element(vertices.begin(), vertices.end(),
                                        [&](int i, int j) { return x(i, k) < x(j, k); }));
    }
    return top;
}

// The share nearest to grid[at] on one side where a component's top changes, refined by
// bisection between the samples around it; nothing when the tops stay to the end.
std::optional<double> topChange(const PotentialsAt& potentials, const Eigen::MatrixXd& x, std::size_t at, bool up,
                                const SweepFrame& frame, const std::vector<double>& grid) {
    const std::vector<int> top0 = tops(x, static_cast<Eigen::Index>(at), *frame.components);
    std::size_t k = at;
    for (;;) {
        if (up ? k + 1 >= grid.size() : k == 0) return std::nullopt;
        k = up ? k + 1 : k - 1;
        if (tops(x, static_cast<Eigen::Index>(k), *frame.components) != top0) break;
    }
    double stays = grid[up ? k - 1 : k + 1];
    double changed = grid[k];
    while (std::fabs(changed - stays) > kBisectionWidth) {
        const double mid = (stays + changed) / 2;
        const Eigen::MatrixXd xm = potentials({mid});
        (tops(xm, 0, *frame.components) == top0 ? stays : changed) = mid;
    }
    return (stays + changed) / 2;
}

}  // namespace

void sweptFigures(const PotentialsAt& potentials, const SweepFrame& frame, ChildSensitivity& child) {
    const double s0 = frame.share;
    child.method = SensitivityMethod::sweep;
    child.weight = s0;
    const ShareWindow w = shareWindow(s0);
    const std::vector<double> grid = sampleShares(w);
    const std::size_t lower = sampleAt(grid, w.lower);
    const std::size_t upper = sampleAt(grid, w.upper);
    const Eigen::MatrixXd x = potentials(grid);
    const std::vector<Bracket> swaps = sampledSwaps(x, *frame.components, grid);
    child.swapCount = swaps.size();
    std::vector<Bracket> down = nearest(swaps, lower, upper, Side::down, frame.limit);
    const std::vector<Bracket> here = nearest(swaps, lower, upper, Side::here, frame.limit);
    std::vector<Bracket> up = nearest(swaps, lower, upper, Side::up, frame.limit);
    bisect(potentials, down);
    bisect(potentials, up);
    const auto share = [](const Bracket& b) { return (b.lo + b.hi) / 2; };
    const auto closer = [&](const Bracket& p, const Bracket& q) { return std::fabs(share(p) - s0) < std::fabs(share(q) - s0); };
    std::sort(down.begin(), down.end(), closer);
    std::sort(up.begin(), up.end(), closer);
    if (!here.empty()) {
        child.ranking = {s0, s0, true, true};
    } else {
        if (!down.empty()) child.ranking = {share(down.front()), child.ranking.upper, true, false};
        if (!up.empty()) {
            child.ranking.upper = share(up.front());
            child.ranking.upperSwap = true;
        }
    }
    const std::vector<std::string>& names = *frame.names;
    for (auto it = down.rbegin(); it != down.rend(); ++it) child.swaps.push_back({share(*it), names[it->rising], names[it->falling]});
    for (const Bracket& b : here) child.swaps.push_back({s0, names[b.rising], names[b.falling]});
    for (const Bracket& b : up) child.swaps.push_back({share(b), names[b.rising], names[b.falling]});
    if (tops(x, static_cast<Eigen::Index>(lower), *frame.components) != tops(x, static_cast<Eigen::Index>(upper), *frame.components)) {
        child.top = {s0, s0, true, true};
        return;
    }
    if (auto below = topChange(potentials, x, lower, false, frame, grid)) child.top = {*below, 1, true, false};
    if (auto above = topChange(potentials, x, upper, true, frame, grid)) {
        child.top.upper = *above;
        child.top.upperSwap = true;
    }
}

namespace {

void consider(std::optional<CriticalChange>& best, const CriticalChange& change, bool relative) {
    const double value = relative ? change.relative : change.absolute;
    if (!best || value < (relative ? best->relative : best->absolute)) best = change;
}

void considerInterval(const ChildSensitivity& child, const std::string& parent, const StableInterval& interval,
                      std::optional<CriticalChange>& absolute, std::optional<CriticalChange>& relative) {
    for (int side = 0; side < 2; ++side) {
        if (!(side == 0 ? interval.lowerSwap : interval.upperSwap)) continue;
        CriticalChange change{parent, child.position, child.name, child.weight,
                              side == 0 ? interval.lower : interval.upper, 0, 0, child.method};
        change.absolute = std::fabs(change.to - change.from);
        change.relative = change.from > 0 ? change.absolute / change.from : HUGE_VAL;
        consider(absolute, change, false);
        consider(relative, change, true);
    }
}

}  // namespace

void updateCritical(const ChildSensitivity& child, const std::string& parent, CriticalChanges& critical) {
    considerInterval(child, parent, child.top, critical.topAbsolute, critical.topRelative);
    considerInterval(child, parent, child.ranking, critical.rankAbsolute, critical.rankRelative);
}

void mergeCritical(const CriticalChanges& other, CriticalChanges& critical) {
    if (other.topAbsolute) consider(critical.topAbsolute, *other.topAbsolute, false);
    if (other.topRelative) consider(critical.topRelative, *other.topRelative, true);
    if (other.rankAbsolute) consider(critical.rankAbsolute, *other.rankAbsolute, false);
    if (other.rankRelative) consider(critical.rankRelative, *other.rankRelative, true);
}
