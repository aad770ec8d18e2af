/*
 * Builds the sensitivity object bottom-up from values: intervals and swaps go into children,
 * children and critical changes into parents, and parents into the result. Nothing is written to a
 * stream here; the caller gets a json value to place in its document. The flag member, derived
 * once from kind, is passed down so that a group's members carry no position, and it also adds
 * their weights as a separate object.
 */
#include "report/SensitivityJson.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "report/SensitivityReport.h"

using nlohmann::json;

namespace {

// JSON has no NaN or infinity, so the null is set here, and the figures below go through this
// function to keep that rule.
json number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// An alternative of the last level: its position and name (a group's alternatives have no
// position: "" as in the nodes of the results).
json alternativeJson(const SensitivityResult& r, const std::string& vertex) {
    // The map goes from vertex to name. A vertex "3.2" mapped to "Bus" gives position "3.2" and
    // name "Bus"; a vertex "Bus" that is not in the map gives an empty position and itself as
    // name. Both keys are present either way.
    auto found = r.alternatives.find(vertex);
    if (found == r.alternatives.end()) return {{"position", ""}, {"name", vertex}};
    return {{"position", vertex}, {"name", found->second}};
}

json intervalJson(const StableInterval& i) {
    return {{"lower", number(i.lower)}, {"upper", number(i.upper)}, {"lower_swap", i.lowerSwap},
            {"upper_swap", i.upperSwap}};
}

json childJson(const SensitivityResult& r, const ChildSensitivity& c, bool member) {
    // Starting from json::array() makes a child without swaps give an empty list; a default json
    // would give null.
    json swaps = json::array();
    for (const RankSwap& s : c.swaps) {
        swaps.push_back({{"weight", number(s.weight)}, {"rising", alternativeJson(r, s.rising)},
                         {"falling", alternativeJson(r, s.falling)}});
    }
    const RankSwap* nearest = nearestSwap(c);
    // swap_count can be larger than the length of swaps, because the list may hold just the
    // nearest ones. nearest_threshold is null for a child without swaps, so the key is present in
    // both cases.
    return {{"position", member ? "" : c.position}, {"name", c.name}, {"weight", number(c.weight)},
            {"method", sensitivityMethodName(c.method)}, {"ranking", intervalJson(c.ranking)},
            {"top", intervalJson(c.top)}, {"nearest_threshold", nearest ? number(nearest->weight) : json(nullptr)},
            {"swap_count", c.swapCount}, {"swaps", swaps}};
}

json changeJson(const std::optional<CriticalChange>& c, bool member) {
    // A null value, not a missing key, says that no change of one weight has the effect.
    if (!c) return nullptr;
    return {{"parent", c->parent}, {"child", member ? "" : c->child}, {"name", c->name},
            {"from", number(c->from)}, {"to", number(c->to)}, {"absolute", number(c->absolute)},
            {"relative", number(c->relative)}, {"method", sensitivityMethodName(c->method)}};
}

json criticalJson(const CriticalChanges& c, bool member) {
    return {{"top_absolute", changeJson(c.topAbsolute, member)}, {"top_relative", changeJson(c.topRelative, member)},
            {"rank_absolute", changeJson(c.rankAbsolute, member)},
            {"rank_relative", changeJson(c.rankRelative, member)}};
}

}  // namespace

json sensitivityJson(const SensitivityResult& r, const std::string& kind) {
    const bool member = kind == "members";
    json parents = json::array();
    for (const ParentSensitivity& p : r.parents) {
        json children = json::array();
        for (const ChildSensitivity& c : p.children) children.push_back(childJson(r, c, member));
        parents.push_back({{"position", p.position}, {"name", p.name}, {"children", children},
                           {"critical", criticalJson(p.critical, member)}});
    }
    json out = {{"kind", kind}, {"target", r.target}, {"swap_limit", r.swapLimit}, {"parents", parents},
                {"critical", criticalJson(r.critical, member)}};
    // The two not_swept keys exist only when their count is above zero, so a reader must take a
    // missing key as none left out.
    if (r.deeperParents > 0) out["not_swept"] = {{"parents", r.deeperParents}, {"levels_above_last", r.sweptLevels}};
    if (r.largerParents > 0) out["not_swept_large"] = {{"parents", r.largerParents}, {"numbers", r.sweptNumbers}};
    if (member) {
        // The weights are keyed by name for direct lookup; a name that came twice would keep its
        // last weight.
        json weights = json::object();
        for (const ParentSensitivity& p : r.parents) {
            for (const ChildSensitivity& c : p.children) weights[c.name] = number(c.weight);
        }
        out["member_weights"] = weights;
    }
    return out;
}
