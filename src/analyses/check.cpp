#include "analyses/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "hierarchy/Hierarchy.h"
#include "input/GroupInfo.h"
#include "input/HierarchyFile.h"
#include "text/Failure.h"
#include "text/FailureLog.h"
#include "text/numbers.h"
#include "text/strings.h"

namespace {

struct Context {
    const Hierarchy& h;
    const HierarchyFile& text;
    const SourceText& source;
    const std::string& path;
    std::vector<Diagnostic>& out;
    std::set<std::string> failedSections;  // sections with an error: what they sum or cover is not judged

    void add(Severity severity, const std::string& section, const std::string& item, const std::string& message) {
        const auto [line, column] = source.locate(text.sectionLine(section), item);
        out.push_back({path, line, column, severity, message, section, item});
    }
    // A failure of `step` as a problem in `section`.
    template <typename Step>
    void collect(const Step& step, const std::string& section) {
        collectProblem(step, source, path, text.sectionLine(section), out, section);
    }
    std::string node(int n) const { return h.position(n) + " (" + h.nodeName(n) + ")"; }
};

void checkNumbers(Context& c, const CheckRequest& request) {
    // The base makes the flows of the levels below the first: a single level has none.
    const bool flows = c.h.levelCount() > 1;
    if (flows && !(c.h.base() > 1) && !c.failedSections.count("base")) c.add(Severity::error, "base", "", "Base should be > 1.");
    if (!c.failedSections.count("weight")) c.collect([&] { c.h.checkInitialWeights(); }, "weight");
    const std::string final = request.method.empty() ? c.h.aggregation() : request.method;
    c.collect([&] { Edgelist::checkAggregation(final); }, "aggregation");
    // The run solves no model of a type that is not valid, unless --abc or -d names one.
    const std::string htype = Hierarchy::invalidHtypeMessage(c.h.htype());
    if (!htype.empty()) c.add(request.modelGiven ? Severity::warning : Severity::error, "htype", c.h.htype(), oneLine(htype));
}

// One parent's arcs: loops, ends that are not its children, pairs judged twice, and
// judgements of one pair that contradict each other in sign.
void checkParentArcs(Context& c, int parent, const Edgelist& arcs) {
    std::set<int> children;
    auto range = c.h.childLinks().equal_range(parent);
    for (auto it = range.first; it != range.second; ++it) children.insert(it->second);
    std::map<std::pair<int, int>, std::vector<double>> pairs;  // (low, high) -> values from low to high
    const std::string& pos = c.h.position(parent);
    const Span<std::string> names = c.h.arcNames(parent);
    const std::size_t n = std::min({arcs.arcs().heads.size(), arcs.arcs().tails.size(), arcs.arcs().values.size()});
    for (std::size_t i = 0; i < n; ++i) {
        const int a = arcs.arcs().heads[i];
        const int b = arcs.arcs().tails[i];
        const std::string arc = "(" + names[a] + "," + names[b] + ")";
        if (a == b) c.add(Severity::error, "preferences", arc, "Loops are not allowed: parent " + pos + " has the arc " + arc);
        for (int end : {a, b}) {
            const int node = c.h.positionIndex(names[end]);
            if (node >= 0 && !children.count(node)) {
                c.add(Severity::warning, "preferences", arc, "parent " + c.node(parent) + " has the arc " + arc + " on " +
                                                                 c.node(node) + ", which is not its child: the arc is used");
            }
        }
        pairs[{std::min(a, b), std::max(a, b)}].push_back(a < b ? arcs.arcs().values[i] : -arcs.arcs().values[i]);
    }
    for (const auto& [pair, values] : pairs) {
        const std::string arc = "(" + names[pair.first] + "," + names[pair.second] + ")";
        const std::string other = "(" + names[pair.second] + "," + names[pair.first] + ")";
        if (values.size() < 2) continue;
        const bool up = std::any_of(values.begin(), values.end(), [](double v) { return v > 0; });
        const bool down = std::any_of(values.begin(), values.end(), [](double v) { return v < 0; });
        const std::string message = up && down ? " contradict each other in sign" : " judge it twice";
        c.add(Severity::warning, "preferences", pos + ":", "the " + std::to_string(values.size()) + " judgements of parent " +
                                                                pos + " on the pair " + arc + message);
        (void)other;
    }
}

// The root of v in a union-find forest.
int findRoot(std::vector<int>& up, int v) {
    while (up[v] != v) v = up[v] = up[up[v]];
    return v;
}

// Per level below the first: nodes that no arc compares, and levels whose compared nodes
// fall into several components.
void checkLevels(Context& c) {
    for (int level : c.h.levels()) {
        if (level == c.h.firstLevel()) continue;
        const std::vector<int> nodes = c.h.levelNodes(level);
        std::vector<int> up(nodes.size());
        std::iota(up.begin(), up.end(), 0);
        std::vector<bool> touched(nodes.size(), false);
        for (const auto& [parent, arcs] : c.h.preferences()) {
            if (c.h.childLevel(parent) != level) continue;
            for (std::size_t i = 0; i < std::min(arcs.arcs().heads.size(), arcs.arcs().tails.size()); ++i) {
                const auto a = static_cast<std::size_t>(arcs.arcs().heads[i]);
                const auto b = static_cast<std::size_t>(arcs.arcs().tails[i]);
                if (a >= nodes.size() || b >= nodes.size()) continue;
                touched[a] = touched[b] = true;
                up[findRoot(up, static_cast<int>(a))] = findRoot(up, static_cast<int>(b));
            }
        }
        std::set<int> roots;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            if (touched[k]) {
                roots.insert(findRoot(up, static_cast<int>(k)));
            } else {
                c.add(Severity::warning, "structure", c.h.nodeName(nodes[k]),
                      "node " + c.node(nodes[k]) + " is compared by no arc: it is left out of the weights");
            }
        }
        if (roots.empty() && !nodes.empty()) {
            c.add(Severity::error, "structure", c.h.levelName(level) + ":",
                  "Load error: no arc compares the nodes of level " + c.h.levelName(level));
        }
        if (roots.size() > 1) {
            c.add(Severity::warning, "structure", c.h.levelName(level) + ":",
                  "level " + c.h.levelName(level) + " splits into " + std::to_string(roots.size()) +
                      " components: they are solved apart");
        }
    }
}

// Criteria without children, and names given twice on one level.
void checkNodes(Context& c) {
    for (int level : c.h.levels()) {
        std::set<std::string> names;
        for (int node : c.h.levelNodes(level)) {
            const std::string& name = c.h.nodeName(node);
            if (!names.insert(name).second) {
                c.add(Severity::warning, "structure", name,
                      "the name '" + name + "' is given twice on level " + c.h.levelName(level));
            }
            if (level != c.h.lastLevel() && c.h.childLinks().count(node) == 0) {
                c.add(Severity::warning, "structure", name, "criterion " + c.node(node) + " has no children");
            }
        }
    }
}

// Intensities of 5 or more are ratios of 32 or more at base 2: most likely ratios of a 1-9
// scale written without scale: {ratio}. One warning, at the first parent that has one.
void checkIntensityScale(Context& c) {
    if (c.h.scale() != Scale::intensity) return;
    constexpr double kLikelyRatio = 5;
    std::size_t count = 0;
    int first = -1;
    for (const auto& [parent, arcs] : c.h.preferences()) {
        for (const double value : arcs.arcs().values) {
            if (std::abs(value) < kLikelyRatio) continue;
            if (first < 0) first = parent;
            ++count;
        }
    }
    if (count == 0) return;
    std::string base;
    appendNumber(base, c.h.base());
    std::string ratio;
    appendNumber(ratio, std::pow(c.h.base(), kLikelyRatio));
    c.add(Severity::warning, "preferences", c.h.position(first) + ":",
          std::to_string(count) + (count == 1 ? " judgement is" : " judgements are") +
              " 5 or more, read as intensities (5 is a ratio of " + ratio + " at base " + base +
              "): if they are ratios such as 3 or 9 times, write scale: {ratio};");
}

std::string degrees(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return std::string(buffer) + "\xC2\xB0";
}

// A parent whose own judgements are more inconsistent than the 10 % reference for their number
// of children. The references hold for 4 to 15 children: only such sets are solved.
void checkJudgementSet(Context& c, int parent, const Edgelist& arcs, const std::string& aggregation) {
    std::set<int> judged;
    for (std::size_t i = 0; i < arcs.arcCount(); ++i) {
        judged.insert(arcs.arcs().heads[i]);
        judged.insert(arcs.arcs().tails[i]);
    }
    if (judged.size() < 4 || judged.size() > 15) return;
    c.collect([&] {
        for (const ComponentResult& set : c.h.judgementSet(parent, aggregation).components) {
            if (consistencyOf(set) != Consistency::above10) continue;
            c.add(Severity::warning, "preferences", c.h.position(parent) + ":",
                  "the judgements of parent " + c.node(parent) + " alone have the inconsistency index " + degrees(set.inc) +
                      ", above the 10 % reference " + degrees(set.ref10) + " for " + std::to_string(set.size) +
                      " items: revisit them (korvan --explain shows each parent's)");
        }
    }, "preferences");
}

// The errors from `first` on as warnings, `why` added to their messages.
void asWarnings(std::vector<Diagnostic>& out, std::size_t first, const std::string& why) {
    for (std::size_t k = first; k < out.size(); ++k) {
        if (out[k].severity != Severity::error) continue;
        out[k].severity = Severity::warning;
        out[k].message += why;
    }
}

void checkLoaded(Context& c, const CheckRequest& request) {
    checkNumbers(c, request);
    checkIntensityScale(c);
    for (const auto& [parent, arcs] : c.h.preferences()) checkParentArcs(c, parent, arcs);
    const std::string aggregation = request.method.empty() ? c.h.aggregation() : request.method;
    bool known = true;  // an unknown method is the aggregation's problem, reported above
    try {
        Edgelist::checkAggregation(aggregation);
    } catch (const Failure&) {
        known = false;
    }
    if (known && !c.failedSections.count("preferences")) {
        for (const auto& [parent, arcs] : c.h.preferences()) checkJudgementSet(c, parent, arcs, aggregation);
    }
    // Arcs left out (logged) leave nodes uncompared that the file compares.
    if (!c.failedSections.count("preferences")) checkLevels(c);
    checkNodes(c);
}

}  // namespace

void sortDiagnostics(std::vector<Diagnostic>& d) {
    auto key = [](const Diagnostic& x) { return std::tie(x.file, x.line, x.column, x.severity, x.message); };
    // Section and item are not part of the key, so diagnostics that differ only there count as
    // repeats. The stable sort keeps the one added first.
    std::stable_sort(d.begin(), d.end(), [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
    // std::unique compares neighbours only, so this has to follow the sort.
    d.erase(std::unique(d.begin(), d.end(), [&](const Diagnostic& a, const Diagnostic& b) { return key(a) == key(b); }),
            d.end());
}

std::vector<Diagnostic> checkHierarchyFile(const InputFile& input, const CheckRequest& request) {
    const std::string& path = input.name();
    const SourceText source(input);
    HierarchyFile text(input);
    if (request.scale) text.setScale(*request.scale);
    FailureLog log;
    ReaderCheck read = checkHierarchyText(source, text, log);
    std::vector<Diagnostic> out = std::move(read.problems);
    // The hierarchy of a file whose nodes and links were read (failed items left out): the
    // positions and numbers it resolves, each that fails reported and left out too.
    if (read.whole) {
        Hierarchy h(path);
        Context c{h, text, source, path, out, {}};
        for (const Diagnostic& d : out) {
            if (d.severity == Severity::error) c.failedSections.insert(d.section);
        }
        collectProblem(
            [&] {
                h.load(text, &log);
                for (const Failure& failure : log.take()) {
                    out.push_back(diagnosticOf(failure, source, path, 0));
                    c.failedSections.insert(failure.source().section);
                }
                const std::size_t loaded = out.size();
                checkLoaded(c, request);
                if (!request.solved) asWarnings(out, loaded, " (not solved: the file names no member of weight > 0)");
            },
            source, path, 0, out);
        for (const Failure& failure : log.take()) out.push_back(diagnosticOf(failure, source, path, 0));
    }
    sortDiagnostics(out);
    return out;
}

namespace {

// A member's weight in group.info, 0 where it gives none.
double weightOf(const GroupInfo& info, const std::string& member) {
    const auto weight = info.weights().find(member);
    return weight == info.weights().end() ? 0 : weight->second;
}

struct MemberFile {
    std::string path;
    std::string name;                       // "" when the file does not load
    std::vector<std::string> alternatives;  // last-level names
    std::size_t levels = 0;
    bool solved = true;                     // the run solves it: its member has weight > 0
};

MemberFile readMember(const std::string& path, std::optional<Scale> scale) {
    MemberFile member{path, "", {}};
    std::vector<Diagnostic> reported;  // its problems are reported by checkHierarchyFile
    collectProblem(
        [&] {
            Hierarchy h(path);
            h.load(scale);
            member.name = h.name();
            member.alternatives = h.levelNodeNames(h.lastLevel());
            member.levels = h.levels().size();
        },
        SourceText(path), path, 0, reported);
    return member;
}

// Members without a file, files that name no member, and members whose alternatives are not
// the first member's (in any order).
void checkMembers(const GroupInfo& info, const SourceText& source, const std::string& infoPath,
                  const std::vector<MemberFile>& files, std::vector<Diagnostic>& out) {
    const MemberFile* first = nullptr;
    std::set<std::string> named;
    for (const MemberFile& file : files) {
        if (file.name.empty()) continue;
        named.insert(file.name);
        if (std::find(info.members().begin(), info.members().end(), file.name) == info.members().end()) {
            out.push_back({file.path, 1, 1, Severity::warning, "no member of the group is named '" + file.name +
                                                                   "': the file is left out"});
            continue;
        }
        if (!file.solved) continue;  // its levels and alternatives are never judged
        if (file.levels < 2) {
            out.push_back({file.path, 1, 1, Severity::error, "Input error! The hierarchy of member '" + file.name +
                                                                 "' has a single level: it gives no flow on alternatives"});
        }
        std::vector<std::string> mine = file.alternatives;
        std::sort(mine.begin(), mine.end());
        const auto twice = std::adjacent_find(mine.begin(), mine.end());
        if (twice != mine.end()) {
            const auto [line, column] = SourceText(file.path).locate(1, *twice);
            out.push_back({file.path, line, column, Severity::error,
                           "Input error! Member '" + file.name + "' names the alternative '" + *twice + "' twice."});
            continue;
        }
        if (!first) {
            first = &file;
            continue;
        }
        std::vector<std::string> theirs = first->alternatives;
        std::sort(theirs.begin(), theirs.end());
        if (mine != theirs) {
            const auto [line, column] = SourceText(file.path).locate(1, "structure");
            out.push_back({file.path, line, column, Severity::error,
                           "Vertex names error! member " + file.name + " lists the alternatives " +
                               sjoin(file.alternatives, ',') + ", member " + first->name + " lists " +
                               sjoin(first->alternatives, ',')});
        }
    }
    double sum = 0;
    bool active = false;
    for (const auto& [member, weight] : info.weights()) {
        sum += weight;
        active = active || (weight > 0 && named.count(member));
    }
    const auto [line, column] = source.locate(1, "weight");
    if (sum == 0) out.push_back({infoPath, line, column, Severity::error, "Input error! The member weights of the group sum to 0."});
    if (sum != 0 && !active) {
        out.push_back({infoPath, line, column, Severity::error,
                       "Input error! The group has no active member (a member with a hierarchy file and a weight > 0)."});
    }
    for (const std::string& member : info.members()) {
        if (named.count(member)) continue;
        const auto [line, column] = source.locate(1, member);
        out.push_back({infoPath, line, column, Severity::warning, "member '" + member + "' has no hierarchy file"});
    }
}

}  // namespace

std::vector<Diagnostic> checkGroupFolder(const std::string& folder, const CheckRequest& request) {
    const std::string& method = request.method;
    std::vector<Diagnostic> out;
    const std::string infoPath = folder + "group.info";
    const SourceText source(infoPath);
    checkRawText(source, infoPath, out);
    GroupInfo info(folder);
    const bool infoRead = collectProblem([&] { info.load(); }, source, infoPath, 0, out);
    if (infoRead) {
        const std::string final = method.empty() || method == "undef" ? info.aggregation() : method;
        collectProblem([&] { Edgelist::checkAggregation(final); }, source, infoPath, source.locate(1, "aggregation").first, out);
    }
    // The member files are checked whatever group.info holds, in a folder that is one; the
    // group's method is the model, whatever a member's htype says.
    std::error_code error;
    if (!infoRead && !std::filesystem::is_directory(folder, error)) {
        sortDiagnostics(out);
        return out;
    }
    std::vector<MemberFile> files;
    collectProblem(
        [&] {
            for (const auto& path : info.files(".txt")) {
                files.push_back(readMember(path.string(), request.scale));
                MemberFile& file = files.back();
                // A file that names no member, or a member of weight 0 in group.info, is read and
                // never solved.
                const bool named =
                    std::find(info.members().begin(), info.members().end(), file.name) != info.members().end();
                file.solved = !infoRead || file.name.empty() || (named && weightOf(info, file.name) > 0);
                const std::vector<Diagnostic> problems = checkHierarchyFile(
                    InputFile(path.string()), CheckRequest{method == "undef" ? "" : method, true, file.solved, request.scale});
                out.insert(out.end(), problems.begin(), problems.end());
            }
        },
        source, infoPath, 0, out);
    if (infoRead) checkMembers(info, source, infoPath, files, out);
    sortDiagnostics(out);
    return out;
}
