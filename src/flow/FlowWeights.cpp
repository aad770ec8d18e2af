// Weights from potentials, and the inconsistency index of each component.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <Eigen/Dense>

#include "flow/Flow.h"

namespace {

// Reference values of the index by number of vertices, for 4 .. 15 vertices.
const double kIncIdx05[] = {5.32,  9.9,   12.7, 14.68, 16.13, 17.23,
                            18.03, 18.78, 19.3, 19.79, 20.2,  20.55};
const double kIncIdx10[] = {7.65, 11.75, 14.25, 16.01, 17.3,  18.29,
                            19.0, 19.67, 20.13, 20.57, 20.95, 21.25};

double tableValue(const double* table, int n) { return n >= 4 && n <= 15 ? table[n - 4] : 0; }

}  // namespace

// Weight = base^x normalized within the component. The base is raised to x minus the
// component's largest potential: the same weights, without overflow for large potentials.
NamedValues Flow::componentWeights(const NamedValues& potentials) const {
    double largest = -HUGE_VAL;
    for (const auto& kv : potentials) {
        if (kv.second > largest) largest = kv.second;
    }
    if (!std::isfinite(largest)) largest = 0;
    NamedValues weights;
    weights.reserve(potentials.size());
    double sum = 0;
    for (const auto& [name, x] : potentials) {
        double w = std::pow(base(), x - largest);
        weights[name] = w;
        sum += w;
    }
    for (auto& kv : weights) kv.second /= sum;
    return weights;
}

void Flow::makeWeight() {
    // A single component's table is the whole result, kept once.
    if (weight_.empty() && compPotential_.size() == 1) {
        weight_ = componentWeights(compPotential_.begin()->second);
        return;
    }
    for (const auto& [c, potentials] : compPotential_) compWeight_[c] = componentWeights(potentials);
    // Every component's weights by name; a name in two components keeps the later one's.
    std::vector<NamedValues::value_type> all(weight_.begin(), weight_.end());
    for (const auto& [c, weights] : compWeight_) {
        (void)c;
        all.insert(all.end(), weights.begin(), weights.end());
    }
    weight_ = NamedValues(std::move(all));
}

const NamedValues* Flow::componentWeight(int c) const {
    auto table = compWeight_.find(c);
    if (table != compWeight_.end()) return &table->second;
    const bool onlyOne = compWeight_.empty() && compPotential_.size() == 1 && compPotential_.count(c) == 1;
    return onlyOne && !weight_.empty() ? &weight_ : nullptr;
}

void Flow::componentFlowValues(int c, std::vector<double>& ax, std::vector<double>& f) const {
    // The arcs with both ends in the component are its tree arcs and its chords; taken in
    // arc order, without scanning the arcs of the other components. A component holding
    // every arc takes them as they are numbered.
    const SpanningTree& tree = component(c);
    std::vector<int> arcs = tree.chords;
    arcs.insert(arcs.end(), tree.arcs.begin(), tree.arcs.end());
    if (arcs.size() == arcCount()) {
        std::iota(arcs.begin(), arcs.end(), 0);
    } else {
        std::sort(arcs.begin(), arcs.end());
    }
    ax.clear();
    f.clear();
    ax.reserve(arcs.size());
    f.reserve(arcs.size());
    // An arc of weight w counts as w copies of itself: both entries scaled by sqrt(w).
    const Arcs& all = this->arcs();
    for (int i : arcs) {
        const double root = all.weighted() ? std::sqrt(all.weights[static_cast<std::size_t>(i)]) : 1.0;
        ax.push_back(root * (potential_[all.heads[i]] - potential_[all.tails[i]]));
        f.push_back(root * all.values[i]);
    }
}

double Flow::inconsistencyIndex(int c) const {
    std::vector<double> ax;
    std::vector<double> f;
    componentFlowValues(c, ax, f);
    const Eigen::Map<const Eigen::VectorXd> F(f.data(), static_cast<Eigen::Index>(f.size()));
    const Eigen::Map<const Eigen::VectorXd> AX(ax.data(), static_cast<Eigen::Index>(ax.size()));
    // Equal potentials: judgements that are all 0 are consistent with them, any other
    // judgements (a pure cycle) are orthogonal to them.
    if (AX.size() == 0 || AX.cwiseAbs().maxCoeff() == 0) {
        return F.size() == 0 || F.cwiseAbs().maxCoeff() == 0 ? 0 : 90;
    }
    double cosine = AX.dot(F) / (AX.norm() * F.norm());
    if (std::isnan(cosine) && AX.cwiseAbs().maxCoeff() > 0 && F.cwiseAbs().maxCoeff() > 0) {
        // Huge values overflow the products; the angle does not depend on the scale.
        Eigen::VectorXd a = AX / AX.cwiseAbs().maxCoeff();
        Eigen::VectorXd fs = F / F.cwiseAbs().maxCoeff();
        cosine = a.dot(fs) / (a.norm() * fs.norm());
    }
    if (cosine > 1) cosine = 1;  // a NaN (an all-zero vector) stays NaN
    const double pi = 3.141592653589793;
    return std::round(std::acos(cosine) * 180 / pi * 100) / 100;
}

double Flow::incReference05(int n) { return tableValue(kIncIdx05, n); }
double Flow::incReference10(int n) { return tableValue(kIncIdx10, n); }
