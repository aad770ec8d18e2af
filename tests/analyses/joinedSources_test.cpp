#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/criteria.h"
#include "analyses/group.h"
#include "hierarchy/Hierarchy.h"
#include "input/GroupInfo.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Aggregation by criteria: 1.1 judges the pair A,B twice, 1.1 and 1.2 both judge it, 1.2
// has a flow norm; the joined arcs merge judgements of both criteria.
const char* const kCriteria =
    "name: {Joined};\nbase: {2};\nlevels: {Criteria, Items};\n"
    "structure: {Criteria:{Price, Speed}, Items:{A, B, C}};\n"
    "children: {1.1:{2.1, 2.2, 2.3}, 1.2:{2.1, 2.2, 2.3}};\nweight: {1.1:1, 1.2:3};\nflownorm: {1.2:2};\n"
    "preferences: {1.1:{(2.1,2.2):1, (2.2,2.1):0.5, (2.2,2.3):2, (2.1,2.3):1.5},\n"
    "              1.2:{(2.1,2.2):2, (2.3,2.2):1, (2.1,2.3):4}};\n"
    "aggregation: {%s};\nhtype: {abc};\n";

std::string withMethod(const std::string& text, const std::string& method) {
    const std::size_t at = text.find("%s");
    return text.substr(0, at) + method + text.substr(at + 2);
}

std::string write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path.string();
}

const ComponentDiagnostics& joinedOf(const std::optional<FlowResult>& flow) {
    return *flow->components.at(0).diagnostics;
}

CriteriaResult solveCriteria(const std::string& file) {
    Hierarchy h(file);
    h.load();
    SolveSettings settings;
    settings.diagnose = {true, 10};
    CriteriaResult result;
    solveByCriteria(h, settings, result);
    return result;
}

// A number written in full, so that a rewritten judgement reads back exactly.
std::string full(double value) {
    std::ostringstream out;
    out << std::setprecision(17) << value;
    return out.str();
}

// A group member judging (X,Y), (Y,X), (Y,Z) and (X,Z) by `v`: the pair X,Y twice; with
// `reversed` the alternatives are listed Z, Y, X (joined by name all the same).
std::string member(const std::string& name, bool reversed, const std::vector<double>& v, const std::string& method) {
    using Places = std::map<char, std::string>;
    const Places at = reversed ? Places{{'X', "2.3"}, {'Y', "2.2"}, {'Z', "2.1"}}
                               : Places{{'X', "2.1"}, {'Y', "2.2"}, {'Z', "2.3"}};
    const std::vector<std::pair<char, char>> pairs{{'X', 'Y'}, {'Y', 'X'}, {'Y', 'Z'}, {'X', 'Z'}};
    std::string judgements;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        judgements += (i ? ", (" : "(") + at.at(pairs[i].first) + "," + at.at(pairs[i].second) + "):" + full(v[i]);
    }
    return "name: {" + name + "};\nbase: {2};\nlevels: {Goal, Alternatives};\nstructure: {Goal:{G}, Alternatives:{" +
           (reversed ? "Z,Y,X" : "X,Y,Z") + "}};\nchildren: {1.1:{2.1,2.2,2.3}};\nweight: {1.1:1};\n" +
           "preferences: {1.1:{" + judgements + "}};\naggregation: {" + method + "};\nhtype: {top-down};\n";
}

// How the group joins its members' flows, and how each member merges its own parallel arcs.
struct Methods {
    std::string group, ann, bob;
};

GroupResult solveTeam(const Methods& method, const std::vector<double>& ann, const std::vector<double>& bob) {
    const fs::path dir = fs::temp_directory_path() / ("korvan-joined-diagnose-" + std::to_string(getpid()));
    fs::remove_all(dir);
    write(dir / "group.info", "name: {Team};\nmembers: {ann, bob};\nweight: {ann:1, bob:3};\naggregation: {" +
                                  method.group + "};\ngtype: {};\nmethod: {onestep};\n");
    write(dir / "ann.txt", member("ann", false, ann, method.ann));
    write(dir / "bob.txt", member("bob", true, bob, method.bob));
    GroupInfo info(dir.string() + "/");
    info.load();
    SolveSettings settings;
    settings.diagnose = {true, 10};
    GroupResult result;
    solveGroup(info, settings, result);
    return result;
}

// Every arc is the sum of its judgements' shares times their values: the trace is complete.
void expectArcsAreTheirJudgements(const ComponentDiagnostics& d, const std::string& what) {
    for (const ArcDiagnostic& arc : d.arcs) {
        ASSERT_GT(arc.sourceCount, 0u) << what;
        double sum = 0;
        for (std::size_t i = 0; i < arc.sourceCount; ++i) {
            const JudgementSource& s = d.sources[arc.firstSource + i];
            sum += s.share * s.written;
        }
        EXPECT_NEAR(sum, arc.value, 1e-12) << what;
    }
}

}  // namespace

// With sum and average, each joined arc lists the judgements of both criteria, by criterion,
// and rewriting one as the diagnosis says (the file solved again) gives the revised index.
TEST(JoinedDiagnose, CriteriaJudgementsRewrittenGiveTheRevisedIndex) {
    const fs::path dir = fs::temp_directory_path() / ("korvan-joined-criteria-" + std::to_string(getpid()));
    for (const std::string method : {"sum", "average"}) {
        const std::string text = withMethod(kCriteria, method);
        const CriteriaResult result = solveCriteria(write(dir / "h.txt", text));
        const ComponentDiagnostics& d = joinedOf(result.joined);
        expectArcsAreTheirJudgements(d, method);
        EXPECT_EQ(d.sources.size(), 7u) << method;
        std::size_t rewritten = 0;
        for (const WorstJudgement& w : d.worst) {
            if (!w.implied) continue;
            const ArcDiagnostic& arc = d.arcs[w.arc];
            for (std::size_t i = 0; i < arc.sourceCount; ++i) {
                const JudgementSource& s = d.sources[arc.firstSource + i];
                if (std::isnan(w.writtenImplied[i])) continue;
                const CriteriaResult again =
                    solveCriteria(write(dir / "h.txt", withJudgementRevised(text, parentOf(d, s), s.written, w.writtenImplied[i])));
                EXPECT_NEAR(joinedOf(again.joined).index, *w.revisedIndex, 1e-9) << method << " " << parentOf(d, s);
                ++rewritten;
            }
        }
        EXPECT_GT(rewritten, 0u) << method;
    }
}

// The arc a judgement went to, found again in a group solved anew by its ends' names.
const ArcDiagnostic& sameArc(const ComponentDiagnostics& from, const ArcDiagnostic& arc, const ComponentDiagnostics& in) {
    for (const ArcDiagnostic& other : in.arcs) {
        if (in.vertices[other.tail] == from.vertices[arc.tail] && in.vertices[other.head] == from.vertices[arc.head]) {
            return other;
        }
    }
    ADD_FAILURE() << "no arc " << from.vertices[arc.tail] << " -> " << from.vertices[arc.head];
    return arc;
}

// A group's arcs list every member's judgements by member, on the alternatives' names (the
// members list them in other orders); each judgement's share is how much its arc moves when
// the judgement is written otherwise (the group solved again), and rewriting one as the
// diagnosis says gives the revised index. A member that keeps its parallel arcs ("undef")
// brings two arcs on X,Y into an averaged group arc: each of its judgements counts as one
// of the three arcs averaged there.
TEST(JoinedDiagnose, GroupJudgementsRewrittenGiveTheRevisedIndex) {
    const std::vector<double> ann{1, 0.5, 2, 1.5};
    const std::vector<double> bob{2, 1.25, -1, 3};
    const std::vector<Methods> table{{"sum", "sum", "sum"},
                                     {"average", "average", "average"},
                                     {"average", "average", "undef"},
                                     {"average", "undef", "sum"},
                                     {"sum", "average", "undef"}};
    for (const Methods& method : table) {
        SCOPED_TRACE(method.group + " of " + method.ann + ", " + method.bob);
        const GroupResult result = solveTeam(method, ann, bob);
        const ComponentDiagnostics& d = joinedOf(result.joined);
        expectArcsAreTheirJudgements(d, method.group);
        ASSERT_EQ(d.sources.size(), 8u);
        std::map<std::string, int> byMember;
        for (const JudgementSource& s : d.sources) ++byMember[parentOf(d, s)];
        EXPECT_EQ(byMember, (std::map<std::string, int>{{"ann/1.1", 4}, {"bob/1.1", 4}}));
        for (const ArcDiagnostic& arc : d.arcs) {
            for (std::size_t i = 0; i < arc.sourceCount; ++i) {
                const JudgementSource& s = d.sources[arc.firstSource + i];
                std::vector<double> a = ann;
                std::vector<double> b = bob;
                std::vector<double>& values = parentOf(d, s).rfind("ann/", 0) == 0 ? a : b;
                std::replace(values.begin(), values.end(), s.written, s.written + 0.5);
                const GroupResult moved = solveTeam(method, a, b);
                const double share = (sameArc(d, arc, joinedOf(moved.joined)).value - arc.value) / 0.5;
                EXPECT_NEAR(s.share, share, 1e-12) << parentOf(d, s) << " " << s.written;
            }
        }
        std::size_t rewritten = 0;
        for (const WorstJudgement& w : d.worst) {
            if (!w.implied) continue;
            const ArcDiagnostic& arc = d.arcs[w.arc];
            for (std::size_t i = 0; i < arc.sourceCount; ++i) {
                const JudgementSource& s = d.sources[arc.firstSource + i];
                std::vector<double> a = ann;
                std::vector<double> b = bob;
                std::vector<double>& values = parentOf(d, s).rfind("ann/", 0) == 0 ? a : b;
                for (double& v : values) {
                    if (v == s.written) v = w.writtenImplied[i];
                }
                const GroupResult again = solveTeam(method, a, b);
                EXPECT_NEAR(joinedOf(again.joined).index, *w.revisedIndex, 1e-9) << parentOf(d, s);
                ++rewritten;
            }
        }
        EXPECT_GT(rewritten, 0u);
    }
}
