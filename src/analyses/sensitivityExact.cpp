// Swaps of a ranking whose potentials are affine in the swept share, x(s) = a + s d: every
// pair of lines crosses at most once, at the root of their difference. The swaps nearest to
// the current share are found in order by a sweep over the sorted lines in which only
// neighbours can cross next; the total is the number of pairs ordered differently at 0 and 1.
#include <algorithm>
#include <cmath>
#include <optional>
#include <queue>
#include <tuple>

#include "analyses/sensitivityCore.h"

namespace {

struct Crossing {
    double s;
    int rising;
    int falling;
};

using Lines = std::vector<double>;

// The swaps of the lines a + s d of `vertices` for s from `from` up to `to` (a tie at `to`
// itself is no swap), in order, at most `limit` of them (0: all).
std::vector<Crossing> kineticSwaps(std::vector<int> order, const Lines& a, const Lines& d, double from, double to,
                                   std::size_t limit) {
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        return std::make_tuple(a[i] + from * d[i], d[i], i) < std::make_tuple(a[j] + from * d[j], d[j], j);
    });
    using Event = std::tuple<double, std::size_t, int, int>;  // share, place, lower, upper
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events;
    auto push = [&](std::size_t k) {
        if (k + 1 >= order.size()) return;
        const int lo = order[k];
        const int hi = order[k + 1];
        if (d[lo] <= d[hi]) return;
        const double s = std::max(from, (a[hi] - a[lo]) / (d[lo] - d[hi]));
        if (s < to) events.emplace(s, k, lo, hi);
    };
    for (std::size_t k = 0; k + 1 < order.size(); ++k) push(k);
    std::vector<Crossing> swaps;
    while (!events.empty() && (limit == 0 || swaps.size() < limit)) {
        const auto [s, k, lo, hi] = events.top();
        events.pop();
        if (order[k] != lo || order[k + 1] != hi) continue;
        swaps.push_back({s, lo, hi});
        std::swap(order[k], order[k + 1]);
        if (k > 0) push(k - 1);
        push(k + 1);
    }
    return swaps;
}

std::size_t countInversions(std::vector<int>& r, std::vector<int>& scratch, std::size_t lo, std::size_t hi) {
    if (hi - lo < 2) return 0;
    const std::size_t mid = (lo + hi) / 2;
    std::size_t count = countInversions(r, scratch, lo, mid) + countInversions(r, scratch, mid, hi);
    std::size_t i = lo, j = mid, k = lo;
    while (i < mid || j < hi) {
        if (j == hi || (i < mid && r[i] <= r[j])) {
            scratch[k++] = r[i++];
        } else {
            count += mid - i;
            scratch[k++] = r[j++];
        }
    }
    std::copy(scratch.begin() + lo, scratch.begin() + hi, r.begin() + lo);
    return count;
}

// The pairs of `vertices` ordered differently at the ends of the range of swaps,
// [kShareTie, 1 - kShareTie]: a pair tied at 0 or 1 up to rounding is ordered there as it is
// inside the range, so no tie at an end is counted.
std::size_t swapCount(std::vector<int> order, const Lines& a, const Lines& d) {
    const double first = kShareTie;
    const double last = 1 - kShareTie;
    std::vector<int> atEnd = order;
    std::sort(order.begin(), order.end(), [&](int i, int j) {
        return std::make_tuple(a[i] + first * d[i], d[i], i) < std::make_tuple(a[j] + first * d[j], d[j], j);
    });
    std::sort(atEnd.begin(), atEnd.end(), [&](int i, int j) {
        return std::make_tuple(a[i] + last * d[i], -d[i], i) < std::make_tuple(a[j] + last * d[j], -d[j], j);
    });
    std::vector<int> rank(a.size());
    for (std::size_t k = 0; k < atEnd.size(); ++k) rank[atEnd[k]] = static_cast<int>(k);
    std::vector<int> sequence;
    for (int v : order) sequence.push_back(rank[v]);
    std::vector<int> scratch(sequence.size());
    return countInversions(sequence, scratch, 0, sequence.size());
}

// The top of `vertices` just above share t (up) or just below it.
int topBeside(const std::vector<int>& vertices, const Lines& a, const Lines& d, double t, bool up) {
    const double sign = up ? 1 : -1;
    auto key = [&](int v) { return std::make_tuple(a[v] + t * d[v], sign * d[v], v); };
    return *std::max_element(vertices.begin(), vertices.end(), [&](int i, int j) { return key(i) < key(j); });
}

// The share nearest to `from` (above it for up, below otherwise) where the top just beside it
// is passed, before `end`; nothing when it stays to the end of the range.
std::optional<double> topChange(const std::vector<int>& vertices, const Lines& a, const Lines& d, double from,
                                double end, bool up) {
    const double sign = up ? 1 : -1;
    const int top = topBeside(vertices, a, d, from, up);
    std::optional<double> nearest;
    for (int j : vertices) {
        if (sign * (d[j] - d[top]) <= 0) continue;
        const double s = (a[top] - a[j]) / (d[j] - d[top]);
        const double clamped = up ? std::max(s, from) : std::min(s, from);
        if (up ? clamped >= end : clamped <= end) continue;  // a tie at the end of the range
        if (!nearest || std::fabs(clamped - from) < std::fabs(*nearest - from)) nearest = clamped;
    }
    return nearest;
}

void narrowTop(std::optional<double> down, std::optional<double> up, StableInterval& top) {
    if (down && (!top.lowerSwap || *down > top.lower)) {
        top.lower = *down;
        top.lowerSwap = true;
    }
    if (up && (!top.upperSwap || *up < top.upper)) {
        top.upper = *up;
        top.upperSwap = true;
    }
}

// The nearest `limit` crossings of every component (0: all), nearest first.
void keepNearest(std::vector<Crossing>& crossings, double s0, std::size_t limit) {
    std::sort(crossings.begin(), crossings.end(),
              [s0](const Crossing& x, const Crossing& y) { return std::fabs(x.s - s0) < std::fabs(y.s - s0); });
    if (limit > 0 && crossings.size() > limit) crossings.resize(limit);
}

// The swaps of one component: below the window of the current share (down), in it (here, at
// the current share itself) and above it (up); and the narrowed interval of its top.
void componentSwaps(const std::vector<int>& vertices, const Lines& a, const Lines& d, const Lines& falling,
                    const SweepFrame& frame, std::vector<Crossing>& down, std::vector<Crossing>& here,
                    std::vector<Crossing>& up, StableInterval& top) {
    const double s0 = frame.share;
    const ShareWindow w = shareWindow(s0);
    const double first = kShareTie;
    const double last = 1 - kShareTie;
    for (const Crossing& c : kineticSwaps(vertices, a, d, w.upper, last, frame.limit)) up.push_back(c);
    for (const Crossing& c : kineticSwaps(vertices, a, d, w.lower, w.upper, frame.limit)) here.push_back({s0, c.rising, c.falling});
    for (const Crossing& c : kineticSwaps(vertices, a, falling, -w.lower, -first, frame.limit)) {
        down.push_back({0.0 - c.s, c.falling, c.rising});
    }
    if (topBeside(vertices, a, d, w.lower, false) != topBeside(vertices, a, d, w.upper, true)) {
        narrowTop(s0, s0, top);
    } else {
        narrowTop(topChange(vertices, a, d, w.lower, first, false), topChange(vertices, a, d, w.upper, last, true), top);
    }
}

}  // namespace

void exactFigures(const Eigen::VectorXd& a, const Eigen::VectorXd& d, const SweepFrame& frame,
                  ChildSensitivity& child) {
    const Lines av(a.data(), a.data() + a.size());
    const Lines dv(d.data(), d.data() + d.size());
    Lines falling(dv.size());
    std::transform(dv.begin(), dv.end(), falling.begin(), [](double x) { return -x; });
    const double s0 = frame.share;
    child.method = SensitivityMethod::exact;
    child.weight = s0;
    std::vector<Crossing> up, here, down;
    for (const std::vector<int>& vertices : *frame.components) {
        if (vertices.size() < 2) continue;
        child.swapCount += swapCount(vertices, av, dv);
        componentSwaps(vertices, av, dv, falling, frame, down, here, up, child.top);
    }
    keepNearest(up, s0, frame.limit);
    keepNearest(here, s0, frame.limit);
    keepNearest(down, s0, frame.limit);
    if (!here.empty()) {
        child.ranking = {s0, s0, true, true};
    } else {
        if (!down.empty()) child.ranking = {down.front().s, child.ranking.upper, true, false};
        if (!up.empty()) {
            child.ranking.upper = up.front().s;
            child.ranking.upperSwap = true;
        }
    }
    const std::vector<std::string>& names = *frame.names;
    for (auto it = down.rbegin(); it != down.rend(); ++it) child.swaps.push_back({it->s, names[it->rising], names[it->falling]});
    for (const Crossing& c : here) child.swaps.push_back({c.s, names[c.rising], names[c.falling]});
    for (const Crossing& c : up) child.swaps.push_back({c.s, names[c.rising], names[c.falling]});
}
