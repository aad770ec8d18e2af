// Structure-aware fuzzing of whole runs: the bytes drive a generator of valid-looking
// hierarchies and groups (random levels, nodes referred to by position or by name, children
// from the next level or further down, single children, weights, flow norms, preferences on
// the intensity or the ratio scale, methods, models and options), whose statements are then
// mutated one at a time (dropped, repeated, swapped, cut short, given extreme numbers, junk
// between them, other line ends); and of tables of comparisons (optional criterion, home,
// date and weight columns, three delimiters, quoted cells) with a table to predict.
// Each input is written to the scratch folder and run through the driver: a failure with a
// message is an ordinary outcome; a crash, a sanitizer report or an escaping exception is a
// finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/Run.h"
#include "fuzz_support.h"

namespace {

using Statements = std::vector<std::string>;

std::string pick(FuzzedDataProvider& in, const std::vector<std::string>& choices) {
    return choices[in.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
}

std::string number(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return pick(in, {"0", "-1", "1e308", "-0", "nan", "1e-320", "x", ""});
    return std::to_string(in.ConsumeIntegralInRange(-2, 9));
}

// A judgement on the ratio scale: a whole number, its reciprocal as a fraction or a
// decimal, now and then one that is no ratio at all.
std::string ratio(FuzzedDataProvider& in) {
    const int n = in.ConsumeIntegralInRange(1, 9);
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return "1/" + std::to_string(n);
        case 1: return pick(in, {"0.333", "0.5", "0.111", "0.2", "1.0"});
        case 2: return pick(in, {"0", "-3", "1/0", "0/1", "1/", "/3", "1//3", "1e308", "1/1e-320", "nan", "3/-1"});
        default: return std::to_string(n);
    }
}

std::string pos(int level, int place) { return std::to_string(level) + "." + std::to_string(place); }

// A generated hierarchy's shape: the nodes' names level by level, and whether its
// judgements are ratios.
struct Tree {
    std::vector<std::vector<std::string>> names;  // level - 1 -> place - 1 -> name
    bool ratio = false;

    int levels() const { return static_cast<int>(names.size()); }
    int size(int level) const { return static_cast<int>(names[level - 1].size()); }
};

std::string judgement(FuzzedDataProvider& in, const Tree& t) { return t.ratio ? ratio(in) : number(in); }

// The node at (level, place) as a position or, now and then, by its name (which another
// node may share, or which may be no node's).
std::string ref(FuzzedDataProvider& in, const Tree& t, int level, int place) {
    if (level >= 1 && level <= t.levels() && place >= 1 && place <= t.size(level) && in.ConsumeIntegralInRange(0, 2) == 0) {
        return t.names[level - 1][place - 1];
    }
    return pos(level, place);
}

// A node on `level`, now and then one on another level, off the level or malformed.
std::string someNode(FuzzedDataProvider& in, const Tree& t, int level) {
    if (in.ConsumeIntegralInRange(0, 15) == 0) return pick(in, {"9.9", "0.1", "2.01", "1.", "x", "", "n0", "G"});
    const int l = in.ConsumeIntegralInRange(0, 9) == 0 ? in.ConsumeIntegralInRange(1, t.levels()) : level;
    return ref(in, t, l, in.ConsumeIntegralInRange(1, std::max(1, t.size(l))));
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

// The levels' sizes and node names; the last level holds `alternatives` when not empty.
Tree shape(FuzzedDataProvider& in, const std::vector<std::string>& alternatives) {
    Tree t;
    const int levels = in.ConsumeIntegralInRange(1, 5);
    for (int l = 1; l <= levels; ++l) {
        const bool last = l == levels && !alternatives.empty();
        const int size = last ? static_cast<int>(alternatives.size()) : in.ConsumeIntegralInRange(l == 1 ? 1 : 0, 6);
        std::vector<std::string> nodes;
        for (int k = 1; k <= size; ++k) {
            nodes.push_back(last ? alternatives[k - 1] : "n" + std::to_string(in.ConsumeIntegralInRange(0, 2 * l + k)));
        }
        t.names.push_back(std::move(nodes));
    }
    t.ratio = in.ConsumeIntegralInRange(0, 3) == 0;
    return t;
}

// The level of a parent's children: mostly the next one, now and then one further down (an
// unbalanced tree, whose level holds children of parents on several levels above).
int childLevel(FuzzedDataProvider& in, const Tree& t, int l) {
    if (l + 1 < t.levels() && in.ConsumeIntegralInRange(0, 4) == 0) return in.ConsumeIntegralInRange(l + 2, t.levels());
    return l + 1;
}

// The children and judgements of the parent at (l, k), or nothing when it has none.
void parentStatements(FuzzedDataProvider& in, const Tree& t, int l, int k, std::vector<std::string>& children,
                      std::vector<std::string>& prefs, std::vector<std::string>& norms) {
    const int below = childLevel(in, t, l);
    if (in.ConsumeIntegralInRange(0, 7) == 0 || t.size(below) == 0) return;
    std::vector<std::string> kids, arcs;
    const bool single = in.ConsumeIntegralInRange(0, 4) == 0;
    for (int c = 1; c <= t.size(below) && !(single && !kids.empty()); ++c) {
        if (in.ConsumeIntegralInRange(0, 3) != 0) kids.push_back(ref(in, t, below, c));
    }
    if (kids.empty()) kids.push_back(ref(in, t, below, 1));
    const std::string parent = ref(in, t, l, k);
    children.push_back(parent + ":{" + join(kids) + "}");
    const int count = in.ConsumeIntegralInRange(1, 6);
    for (int a = 0; a < count; ++a) {
        std::string arc = "(" + someNode(in, t, below) + "," + someNode(in, t, below);
        if (in.ConsumeIntegralInRange(0, 20) == 0) arc += "," + someNode(in, t, below);
        arcs.push_back(arc + "):" + judgement(in, t));
    }
    prefs.push_back(ref(in, t, l, k) + ":{" + join(arcs) + "}");
    if (in.ConsumeIntegralInRange(0, 5) == 0) norms.push_back(ref(in, t, l, k) + ":" + number(in));
}

// The statements of one hierarchy named `name` whose last level holds `alternatives` (when
// not empty).
Statements hierarchy(FuzzedDataProvider& in, const std::string& name, const std::vector<std::string>& alternatives) {
    const Tree t = shape(in, alternatives);
    Statements s{"name:{" + name + "}", "base:{" + pick(in, {"2", "2", "10", "1", "1.5", "0"}) + "}"};
    std::vector<std::string> levelNames, groups, children, prefs, weights, norms;
    for (int l = 1; l <= t.levels(); ++l) {
        levelNames.push_back("L" + std::to_string(l));
        groups.push_back(levelNames.back() + ":{" + join(t.names[l - 1]) + "}");
    }
    s.push_back("levels:{" + join(levelNames) + "}");
    s.push_back("structure:{" + join(groups) + "}");
    for (int l = 1; l < t.levels(); ++l) {
        for (int k = 1; k <= t.size(l); ++k) parentStatements(in, t, l, k, children, prefs, norms);
    }
    for (int k = 1; k <= t.size(1); ++k) weights.push_back(ref(in, t, 1, k) + ":" + number(in));
    if (t.levels() > 1 && in.ConsumeIntegralInRange(0, 5) == 0) weights.push_back(someNode(in, t, 2) + ":" + number(in));
    s.push_back("children:{" + join(children) + "}");
    s.push_back("weight:{" + join(weights) + "}");
    if (!norms.empty()) s.push_back("flownorm:{" + join(norms) + "}");
    if (t.ratio || in.ConsumeIntegralInRange(0, 7) == 0) {
        s.push_back("scale:{" + (t.ratio ? std::string("ratio") : pick(in, {"intensity", "ratio", "", "x"})) + "}");
    }
    s.push_back("preferences:{" + join(prefs) + "}");
    s.push_back("aggregation:{" + pick(in, {"sum", "average", "undef", "median"}) + "}");
    s.push_back("htype:{" + pick(in, {"top-down", "top-down", "abc", "dual", "x"}) + "}");
    return s;
}

// One statement-level change.
void mutate(FuzzedDataProvider& in, Statements& s) {
    if (s.empty()) return;
    const std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, s.size() - 1);
    const std::size_t j = in.ConsumeIntegralInRange<std::size_t>(0, s.size() - 1);
    switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0: s.erase(s.begin() + static_cast<std::ptrdiff_t>(i)); break;
        case 1: s.insert(s.begin() + static_cast<std::ptrdiff_t>(i), s[j]); break;
        case 2: std::swap(s[i], s[j]); break;
        case 3: s[i].resize(in.ConsumeIntegralInRange<std::size_t>(0, s[i].size())); break;
        case 4: s[i].insert(in.ConsumeIntegralInRange<std::size_t>(0, s[i].size()), pick(in, {"{", "}", ",", ":", "(", ")", "#", "#!", ";"})); break;
        case 5: s.insert(s.begin() + static_cast<std::ptrdiff_t>(i), pick(in, {"", "x", ":", "name:{}", "#!levels:{A}", "\xef\xbb\xbf"})); break;
        default: s[i] += in.ConsumeRandomLengthString(12); break;
    }
}

// The statements written out with one kind of line end, now and then a comment.
void write(FuzzedDataProvider& in, const std::filesystem::path& path, const Statements& s) {
    const std::string end = pick(in, {"\n", "\n", "\r\n", "\r", ""});
    std::string text;
    for (const auto& statement : s) {
        if (in.ConsumeIntegralInRange(0, 9) == 0) text += "# note" + end;
        text += statement + ";" + end;
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A group folder "g/" of up to three members; returns the words of the run.
std::vector<std::string> group(FuzzedDataProvider& in) {
    const std::filesystem::path dir = scratch() / "g";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const int members = in.ConsumeIntegralInRange(1, 3);
    std::vector<std::string> names, weights;
    for (int m = 0; m < members; ++m) names.push_back("m" + std::to_string(in.ConsumeIntegralInRange(0, members)));
    const bool dual = in.ConsumeBool();
    const std::vector<std::string> alternatives = dual ? names : std::vector<std::string>{"a", "b", "c"};
    for (int m = 0; m < members; ++m) {
        Statements s = hierarchy(in, names[m], alternatives);
        if (in.ConsumeBool()) mutate(in, s);
        write(in, dir / ("f" + std::to_string(m) + ".txt"), s);
        weights.push_back(names[m] + ":" + number(in));
    }
    Statements info{"name:{G}", "members:{" + join(names) + "}", "weight:{" + join(weights) + "}",
                    "aggregation:{" + pick(in, {"sum", "average", "undef"}) + "}",
                    "gtype:{" + std::string(dual ? "dual" : "") + "}", "method:{" + pick(in, {"onestep", "iterate", ""}) + "}"};
    if (in.ConsumeBool()) mutate(in, info);
    write(in, dir / "group.info", info);
    return {"-m", "-f", "g/"};
}

// A hierarchy file "h.txt" with its options; returns the words of the run.
std::vector<std::string> single(FuzzedDataProvider& in) {
    Statements s = hierarchy(in, "H", {});
    const int mutations = in.ConsumeIntegralInRange(0, 3);
    for (int m = 0; m < mutations; ++m) mutate(in, s);
    write(in, scratch() / "h.txt", s);
    std::vector<std::string> words{"-f", "h.txt"};
    switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0: words.insert(words.end(), {"-r", pick(in, {"1.1", "2.1", "2.2", "3.1", "9.9", "n1", "n3"})}); break;
        case 1: words.push_back("--abc"); break;
        case 2: words.push_back("-d"); break;
        case 3: words.push_back("--print"); break;
        case 4: words.insert(words.end(), {"-a", pick(in, {"sum", "average", "undef", "x"})}); break;
        default: break;
    }
    return words;
}

// A table's cell: quoted now and then (with the delimiter, a quote or a line break inside).
std::string cell(FuzzedDataProvider& in, const std::string& text, const std::string& delimiter) {
    switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0: return "\"" + text + "\"";
        case 1: return "\"" + text + delimiter + "x\"";
        case 2: return "\"" + text + "\"\"\"";
        case 3: return "\"" + text + "\n\"";
        default: return text;
    }
}

std::string date(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 0) return pick(in, {"2023-02-30", "0000-00-00", "2024-13-01", "99999-01-01", "2024-1-1", "x", ""});
    const int month = in.ConsumeIntegralInRange(1, 12);
    const int day = in.ConsumeIntegralInRange(1, 28);
    return std::to_string(in.ConsumeIntegralInRange(1990, 2030)) + (month < 10 ? "-0" : "-") + std::to_string(month) +
           (day < 10 ? "-0" : "-") + std::to_string(day);
}

// The cell of one column of a row.
std::string column(FuzzedDataProvider& in, const std::string& name, bool ratios) {
    if (name == "first" || name == "second" || name == "winner" || name == "loser") {
        return "i" + std::to_string(in.ConsumeIntegralInRange(0, 5));
    }
    if (name == "criterion") return pick(in, {"c1", "c2", "c3", ""});
    if (name == "home") return pick(in, {"first", "second", "", "1", "0", "true", "false", "x"});
    if (name == "date") return date(in);
    if (name == "weight") return number(in);
    if (name == "round") return std::to_string(in.ConsumeIntegralInRange(1, 3));
    return ratios ? ratio(in) : number(in);
}

// A table of comparisons written to `file` with `delimiter`: a header of the columns
// (each now and then left out or repeated) and a dozen rows at most.
void table(FuzzedDataProvider& in, const std::string& file, const std::string& delimiter, bool ratios) {
    std::vector<std::string> header{pick(in, {"first", "winner"}), pick(in, {"second", "loser"}),
                                    pick(in, {"intensity", "margin"})};
    for (const char* optional : {"criterion", "home", "date", "weight", "round"}) {
        if (in.ConsumeIntegralInRange(0, 2) == 0) header.push_back(optional);
    }
    if (in.ConsumeIntegralInRange(0, 9) == 0) header.erase(header.begin() + in.ConsumeIntegralInRange<std::ptrdiff_t>(0, 2));
    if (in.ConsumeIntegralInRange(0, 9) == 0) header.push_back(header.front());
    for (std::size_t i = header.size(); i > 1; --i) std::swap(header[i - 1], header[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
    const std::string end = pick(in, {"\n", "\n", "\r\n", "\r"});
    std::string text;
    for (std::size_t i = 0; i < header.size(); ++i) text += (i ? delimiter : "") + header[i];
    text += end;
    const int rows = in.ConsumeIntegralInRange(0, 12);
    for (int r = 0; r < rows; ++r) {
        const std::size_t cells = in.ConsumeIntegralInRange(0, 15) == 0 ? in.ConsumeIntegralInRange<std::size_t>(0, header.size() + 1) : header.size();
        for (std::size_t i = 0; i < cells; ++i) {
            text += (i ? delimiter : "") + cell(in, column(in, i < header.size() ? header[i] : "", ratios), delimiter);
        }
        text += end;
    }
    std::ofstream(scratch() / file, std::ios::binary | std::ios::trunc) << text;
}

// A table "t.csv" (and now and then a second one to predict, "p.csv") with the options of a
// table's run; returns the words of the run.
std::vector<std::string> tables(FuzzedDataProvider& in) {
    const std::string delimiter = pick(in, {",", ",", ";", "\t"});
    const bool ratios = in.ConsumeIntegralInRange(0, 3) == 0;
    table(in, "t.csv", delimiter, ratios);
    std::vector<std::string> words{"--pairs", "t.csv"};
    if (delimiter != "," || in.ConsumeIntegralInRange(0, 5) == 0) {
        words.insert(words.end(), {"--delimiter", in.ConsumeBool() ? delimiter : pick(in, {";", "\t", ",", "tab", "semicolon", "x", "", "\"", ";;"})});
    }
    if (ratios || in.ConsumeIntegralInRange(0, 5) == 0) {
        words.insert(words.end(), {"--scale", ratios ? "ratio" : pick(in, {"intensity", "ratio", "x"})});
    }
    if (in.ConsumeIntegralInRange(0, 3) == 0) words.insert(words.end(), {"--half-life", pick(in, {"30", "0.5", "0", "-1", "1e308", "x", "365"})});
    if (in.ConsumeIntegralInRange(0, 3) == 0) {
        table(in, "p.csv", delimiter, ratios);
        words.insert(words.end(), {"--predict", pick(in, {"p.csv", "p.csv", "t.csv", "none.csv"})});
    }
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: words.insert(words.end(), {"--criteria-weights", pick(in, {"c1:1,c2:2", "c1:0", "c9:1", "x", "c1:-1,c3:1"})}); break;
        case 1: words.insert(words.end(), {"-a", pick(in, {"sum", "average", "undef"})}); break;
        case 2: words.insert(words.end(), {"--to-hierarchy", "out.txt"}); break;
        default: break;
    }
    return words;
}

// One of the options that show or check the same run: every format, the checker, the
// diagnostics, the sensitivity sweeps, the explanation, the uncertainty and its draws, the
// scale, a report written to a file.
std::vector<std::string> view(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 13)) {
        case 0: return {"--check"};
        case 1: return {"--diagnose=" + pick(in, {"1", "5", "0"})};
        case 2: return {"--sensitivity"};
        case 3: return {"--sensitivity", pick(in, {"1.1", "2.1", "2.2", "3.1", "9.9", "G", "m0", "n1", "n3", "i1"})};
        case 4: return {"--format", pick(in, {"table", "csv", "json", "html", "x"})};
        case 5: return {"--format", "json", "-o", "out.json"};
        case 6: return {"--format", "csv", "--table", pick(in, {"weights", "diagnostics", "sensitivity", "uncertainty", "explain", "x"})};
        case 7: return {"--explain"};
        case 8: return {pick(in, {"--uncertainty", "--uncertainty=90", "--uncertainty=50.5", "--uncertainty=0", "--uncertainty=100", "--uncertainty=x"})};
        case 9: return {"--draws", pick(in, {"0", "1", "2", "10", "-1", "x"})};
        case 10: return {"--seed", pick(in, {"0", "1", "42", "-1", "18446744073709551616", "x"})};
        case 11: return {"--scale", pick(in, {"ratio", "intensity", "x"})};
        default: return {};
    }
}

// Up to three views of the run, together.
std::vector<std::string> views(FuzzedDataProvider& in) {
    std::vector<std::string> words;
    const int count = in.ConsumeIntegralInRange(0, 3);
    for (int v = 0; v < count; ++v) {
        for (auto& w : view(in)) words.push_back(std::move(w));
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> words{"korvan"};
    std::vector<std::string> run;
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: run = group(in); break;
        case 1: run = single(in); break;
        default: run = tables(in); break;
    }
    for (auto& w : run) words.push_back(std::move(w));
    for (auto& w : views(in)) words.push_back(std::move(w));
    runWordsInScratch(std::move(words));
    return 0;
}
