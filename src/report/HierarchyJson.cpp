#include "report/HierarchyJson.h"

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "hierarchy/Hierarchy.h"
#include "hierarchy/NodeTree.h"

namespace {

using json = nlohmann::json;

json levelsJson(const Hierarchy& h) {
    json levels = json::array();
    for (const TreeLevel& level : nodeTree(h)) {
        json nodes = json::array();
        for (const TreeNode& node : level.nodes) {
            nodes.push_back({{"position", node.position}, {"name", node.name}, {"children", node.children}});
        }
        levels.push_back({{"level", level.level}, {"name", level.name}, {"nodes", std::move(nodes)}});
    }
    return levels;
}

// Each judgement as "a over b by value", on the positions of the parent's children's level.
json preferencesJson(const Hierarchy& h) {
    json preferences = json::array();
    for (const auto& [parent, list] : h.preferences()) {
        const Span<std::string> names = h.arcNames(parent);
        const Arcs& arcs = list.arcs();
        json judgements = json::array();
        for (std::size_t i = 0; i < arcs.size(); ++i) {
            judgements.push_back({{"a", names[static_cast<std::size_t>(arcs.heads[i])]},
                                  {"b", names[static_cast<std::size_t>(arcs.tails[i])]},
                                  {"value", arcs.values[i]}});
        }
        preferences.push_back({{"parent", h.position(parent)}, {"judgements", std::move(judgements)}});
    }
    return preferences;
}

}  // namespace

void renderHierarchyJson(std::ostream& out, const Hierarchy& h, const std::string& aggregation) {
    json document = {{"kind", "hierarchy"},         {"name", h.name()},   {"base", h.base()},
                     {"aggregation", aggregation}, {"htype", h.htype()}, {"levels", levelsJson(h)},
                     {"preferences", preferencesJson(h)}};
    // The values stay intensities (log_base of the ratios); a ratio file says so.
    if (h.scale() == Scale::ratio) document["scale"] = "ratio";
    // Names are bytes as the file gives them: a byte that is not UTF-8 becomes U+FFFD.
    out << document.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
}
