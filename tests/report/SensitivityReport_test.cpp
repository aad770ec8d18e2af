// The sensitivity renderers on a hand-made result whose figures no example reaches: a child of
// weight 0 (its relative change is infinite) and names that are markup or need CSV quoting.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <nlohmann/json.hpp>

#include "report/CsvReport.h"
#include "report/HtmlReport.h"
#include "report/JsonReport.h"
#include "report/SensitivityReport.h"

namespace {

// One parent with one child is enough to reach each renderer. Every test calls this afresh, so one
// may alter its copy without touching the others.
RunResult hostileRun() {
    RunResult run;
    run.model = Model::topDown;
    run.name = "H";
    SensitivityResult& r = run.sensitivity;
    r.requested = true;
    r.alternatives = {{"3.1", "A,\"1\""}, {"3.2", "<script>x</script>"}};
    // The child weighs 0 and has a single threshold, at 0.25, where alternatives 3.1 and 3.2
    // change places. The JSON test reads that figure back as nearest_threshold, and the HTML test
    // as data-at.
    ChildSensitivity child{"2.1", "<b>C</b>", 0.0, SensitivityMethod::exact, 1, {{0.25, "3.1", "3.2"}},
                           {0, 0.25, false, true}, {0, 1, false, false}};
    // Moving a weight from 0 to 0.25 is an absolute change of 0.25, but 0.25 / 0 has no finite
    // relative figure, hence HUGE_VAL.
    const CriticalChange change{"1.1", "2.1", "<b>C</b>", 0.0, 0.25, 0.25, HUGE_VAL, SensitivityMethod::exact};
    ParentSensitivity parent{"1.1", "G", {child}, {}};
    // Only the two rank entries are set. The top ones stay empty, which the JSON test relies on
    // when it expects top_absolute to be null.
    parent.critical.rankAbsolute = change;
    parent.critical.rankRelative = change;
    r.parents = {parent};
    r.critical = parent.critical;
    return run;
}

TEST(SensitivityReport, InfiniteRelativeChangeIsNullInJsonAndNoNumberInHtml) {
    std::ostringstream json;
    renderJson(json, hostileRun());
    const nlohmann::json document = nlohmann::json::parse(json.str());
    const nlohmann::json& s = document["analyses"][0]["sensitivity"];
    EXPECT_TRUE(s["critical"]["rank_relative"]["relative"].is_null());
    EXPECT_TRUE(s["critical"]["top_absolute"].is_null());
    EXPECT_EQ(s["parents"][0]["children"][0]["nearest_threshold"], 0.25);
    // The search covers the whole output, so a fixture name or key containing "inf" would fail it
    // too.
    EXPECT_EQ(json.str().find("inf"), std::string::npos);

    std::ostringstream html;
    renderHtml(html, hostileRun());
    EXPECT_EQ(html.str().find("inf"), std::string::npos);
    // The page prints an en dash, given here as its UTF-8 bytes, in place of the infinite figure.
    EXPECT_NE(html.str().find("relative \xE2\x80\x93"), std::string::npos);
}

TEST(SensitivityReport, NamesAreEscapedInHtmlAndQuotedInCsv) {
    std::ostringstream html;
    renderHtml(html, hostileRun());
    const std::string page = html.str();
    // Markup ahead of the section is left out of the search, while everything after its start is
    // included. If the section is missing, find() gives npos and substr() throws, which fails the
    // test.
    const std::string section = page.substr(page.find("<section id=\"sensitivity\">"));
    EXPECT_EQ(section.find("<script>"), std::string::npos);
    EXPECT_EQ(section.find("<b>C"), std::string::npos);
    EXPECT_NE(section.find("&lt;script&gt;x&lt;/script&gt; (3.2)"), std::string::npos);
    EXPECT_NE(section.find("data-at=\"0.25\""), std::string::npos);

    std::ostringstream csv;
    renderCsv(csv, hostileRun(), "sensitivity");
    EXPECT_EQ(csv.str().find("parent_level,parent_place,parent_name,child_level,child_place,child_name,kind,"), 0U);
    // The comma and quotes in the first label force CSV quoting, so A,"1" becomes "A,""1"" (3.1)".
    // The tags in the other names need none and stay raw, unlike in HTML.
    const std::string swap =
        "1,1,G,2,1,<b>C</b>,swap,0,,,,,0.25,\"A,\"\"1\"\" (3.1)\",<script>x</script> (3.2),,,exact,";
    EXPECT_NE(csv.str().find(swap), std::string::npos);
    // CSV keeps the infinite relative change as inf, where JSON has null.
    EXPECT_NE(csv.str().find(",critical_rank_relative,0,,,,,0.25,,,0.25,inf,exact,"), std::string::npos);
}

TEST(SensitivityReport, NothingWithoutTheOption) {
    RunResult run = hostileRun();
    // The parents and critical changes stay filled in, so the flag alone must keep the section out
    // of all three formats.
    run.sensitivity.requested = false;
    std::ostringstream csv, json, html;
    renderCsv(csv, run, "weights");
    renderJson(json, run);
    renderHtml(html, run);
    EXPECT_FALSE(makesCsvTable(run, "sensitivity"));
    EXPECT_EQ(csv.str().find("parent_name"), std::string::npos);
    EXPECT_FALSE(nlohmann::json::parse(json.str())["analyses"][0].contains("sensitivity"));
    EXPECT_EQ(html.str().find("id=\"sensitivity\""), std::string::npos);
}

}  // namespace
