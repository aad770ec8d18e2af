// The JSON renderer writes the node lists itself, beside the tree the rest of the document is
// dumped from. The document must read exactly as the tree's writer would print it whole, with
// each list in its own place, whatever the names hold.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "report/JsonReport.h"

namespace {

using nlohmann::json;

// Names the direct writer must escape like the tree's writer, or which look like its marker.
const std::vector<std::string> hostileNames = {
    "plain", "quote\"d", "back\\slash", "tab\tand\nline", "\x01" "control", "caf\xC3\xA9",
    "not utf-8 \xFF\xFE", "<discarded>", "x\n<discarded>", "", "3.1",
};

FlowResult flowWith(const std::string& name, const std::vector<std::string>& vertices, double scale) {
    FlowResult flow;
    flow.name = name;
    ComponentResult component;
    component.number = 1;
    component.size = vertices.size();
    const std::vector<double> values = {0.5, 1.0, 0.0, -0.0, 1e-300, 123456789.0, 1.0 / 3.0, HUGE_VAL, NAN, 2.5e21};
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        component.weights[vertices[i]] = scale * values[i % values.size()];
        component.potentials[vertices[i]] = -values[(i + 3) % values.size()];
    }
    flow.components.push_back(component);
    ComponentResult lone;
    lone.number = 2;
    lone.size = 1;
    lone.weights["lone " + name] = 1;
    lone.potentials["lone " + name] = 0;
    flow.components.push_back(lone);
    flow.leftOut = {"left \"out\" " + name};
    return flow;
}

// A criteria run: its joined result is built before, and written after, the criterion levels.
RunResult criteriaRun() {
    RunResult run;
    run.model = Model::criteria;
    run.name = "hostile \"names\"";
    run.criteria.joined = flowWith("joined", hostileNames, 1);
    for (const char* criterion : {"b criterion", "a criterion"}) {
        LevelResult level{2, "Level \x02", flowWith(criterion, {criterion, "other"}, 2)};
        run.criteria.criterionLevels[criterion] = {level, LevelResult{3, "failed", std::nullopt}};
    }
    return run;
}

std::string rendered(const RunResult& run) {
    std::ostringstream out;
    renderJson(out, run);
    return out.str();
}

TEST(JsonReport, DocumentIsWhatTheTreeWriterPrints) {
    const std::string document = rendered(criteriaRun());
    const json tree = json::parse(document);
    EXPECT_EQ(document, tree.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
}

TEST(JsonReport, EveryNodeListStandsInItsOwnPlace) {
    const json analysis = json::parse(rendered(criteriaRun()))["analyses"][0];
    const json& joined = analysis["result"];
    EXPECT_EQ(joined["flow"], "joined");
    ASSERT_EQ(joined["components"][0]["nodes"].size(), hostileNames.size());
    EXPECT_EQ(joined["components"][1]["nodes"][0]["name"], "lone joined");
    EXPECT_EQ(joined["left_out"][0]["name"], "left \"out\" joined");
    EXPECT_FALSE(joined["left_out"][0].contains("weight"));
    for (const std::string criterion : {"a criterion", "b criterion"}) {
        const json& level = analysis["criterion_levels"][criterion][0];
        // Ranked by weight: "other" (2 x 1) before the criterion itself (2 x 0.5).
        EXPECT_EQ(level["components"][0]["nodes"][1]["name"], criterion);
        EXPECT_EQ(level["components"][0]["nodes"][1]["weight"], 1.0);
        EXPECT_EQ(level["components"][1]["nodes"][0]["name"], "lone " + criterion);
        EXPECT_EQ(level["left_out"][0]["name"], "left \"out\" " + criterion);
    }
}

TEST(JsonReport, NumbersReadBackExactlyAndNonFiniteOnesAreNull) {
    const json nodes = json::parse(rendered(criteriaRun()))["analyses"][0]["result"]["components"][0]["nodes"];
    const RunResult run = criteriaRun();
    const ComponentResult& component = run.criteria.joined->components[0];
    const auto expectSame = [](const json& written, double value, const std::string& name) {
        if (std::isfinite(value)) {
            EXPECT_EQ(written.get<double>(), value) << name;
        } else {
            EXPECT_TRUE(written.is_null()) << name;
        }
    };
    for (const json& node : nodes) {
        const std::string name = node["name"];
        if (name.find("utf-8") != std::string::npos) continue;  // its bytes were replaced
        expectSame(node["weight"], component.weights.at(name), name);
        expectSame(node["potential"], component.potentials.at(name), name);
    }
}

}  // namespace
