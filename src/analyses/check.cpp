#include "analyses/check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

#include "hierarchy/Hierarchy.h"
#include "input/GroupInfo.h"
#include "input/HierarchyFile.h"
#include "text/numbers.h"
#include "text/strings.h"

namespace {

struct Context {
    const Hierarchy& h;
    const HierarchyFile& text;
    const SourceText& source;
    const std::string& path;
    std::vector<Diagnostic>& out;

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

void checkNumbers(Context& c, const std::string& method) {
    if (!(c.h.base() > 1)) c.add(Severity::error, "base", "", "Base should be > 1.");
    c.collect([&] { c.h.checkInitialWeights(); }, "weight");
    const std::string final = method.empty() ? c.h.aggregation() : method;
    c.collect([&] { Edgelist::checkAggregation(final); }, "aggregation");
    const std::string htype = Hierarchy::invalidHtypeMessage(c.h.htype());
    if (!htype.empty()) c.add(Severity::warning, "htype", c.h.htype(), oneLine(htype));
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

void checkLoaded(Context& c, const std::string& method) {
    checkNumbers(c, method);
    checkIntensityScale(c);
    for (const auto& [parent, arcs] : c.h.preferences()) checkParentArcs(c, parent, arcs);
    checkLevels(c);
    checkNodes(c);
}

}  // namespace

void sortDiagnostics(std::vector<Diagnostic>& d) {
    auto key = [](const Diagnostic& x) { return std::tie(x.file, x.line, x.column, x.severity, x.message); };
    std::stable_sort(d.begin(), d.end(), [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
    d.erase(std::unique(d.begin(), d.end(), [&](const Diagnostic& a, const Diagnostic& b) { return key(a) == key(b); }),
            d.end());
}

std::vector<Diagnostic> checkHierarchyFile(const std::string& path, const std::string& method, std::optional<Scale> scale) {
    HierarchyFile text(path);
    if (scale) text.setScale(*scale);
    std::vector<Diagnostic> out = checkHierarchyText(path, text);
    const bool readerErrors =
        std::any_of(out.begin(), out.end(), [](const Diagnostic& d) { return d.severity == Severity::error; });
    if (!readerErrors) {
        const SourceText source(path);
        Hierarchy h(path);
        collectProblem(
            [&] {
                h.load(scale);
                Context c{h, text, source, path, out};
                checkLoaded(c, method);
            },
            source, path, 0, out);
    }
    sortDiagnostics(out);
    return out;
}

namespace {

struct MemberFile {
    std::string path;
    std::string name;                       // "" when the file does not load
    std::vector<std::string> alternatives;  // last-level names
    std::size_t levels = 0;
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

std::vector<Diagnostic> checkGroupFolder(const std::string& folder, const std::string& method, std::optional<Scale> scale) {
    std::vector<Diagnostic> out;
    const std::string infoPath = folder + "group.info";
    const SourceText source(infoPath);
    checkRawText(source, infoPath, out);
    GroupInfo info(folder);
    collectProblem([&] {
        info.load();
        const std::string final = method.empty() || method == "undef" ? info.aggregation() : method;
        collectProblem([&] { Edgelist::checkAggregation(final); }, source, infoPath, source.locate(1, "aggregation").first, out);
        std::vector<MemberFile> files;
        for (const auto& path : info.files(".txt")) {
            const std::vector<Diagnostic> member = checkHierarchyFile(path.string(), method == "undef" ? "" : method, scale);
            out.insert(out.end(), member.begin(), member.end());
            files.push_back(readMember(path.string(), scale));
        }
        checkMembers(info, source, infoPath, files, out);
    }, source, infoPath, 0, out);
    sortDiagnostics(out);
    return out;
}
