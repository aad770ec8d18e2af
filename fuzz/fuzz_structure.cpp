// Structure-aware fuzzing of whole runs: the bytes drive a generator of valid-looking
// hierarchies and groups (random levels, nodes, children, weights, flow norms, preferences,
// methods, models and options), whose statements are then mutated one at a time (dropped,
// repeated, swapped, cut short, given extreme numbers, junk between them, other line ends).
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

std::string pos(int level, int place) { return std::to_string(level) + "." + std::to_string(place); }

// A position on `level` of `sizes`, now and then one that is off the level or malformed.
std::string somePosition(FuzzedDataProvider& in, const std::vector<int>& sizes, int level) {
    if (in.ConsumeIntegralInRange(0, 15) == 0) return pick(in, {"9.9", "0.1", "2.01", "1.", "x", ""});
    const int l = in.ConsumeIntegralInRange(0, 9) == 0 ? in.ConsumeIntegralInRange(1, static_cast<int>(sizes.size())) : level;
    return pos(l, in.ConsumeIntegralInRange(1, std::max(1, sizes[l - 1])));
}

std::string join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

// The statements of one hierarchy named `name` whose last level holds `alternatives` (when
// not empty).
Statements hierarchy(FuzzedDataProvider& in, const std::string& name, const std::vector<std::string>& alternatives) {
    const int levels = in.ConsumeIntegralInRange(1, 4);
    std::vector<int> sizes;
    for (int l = 1; l <= levels; ++l) sizes.push_back(in.ConsumeIntegralInRange(l == 1 ? 1 : 0, 6));
    if (!alternatives.empty()) sizes.back() = static_cast<int>(alternatives.size());
    Statements s{"name:{" + name + "}", "base:{" + pick(in, {"2", "2", "10", "1", "1.5", "0"}) + "}"};
    std::vector<std::string> levelNames, groups, children, prefs, weights, norms;
    for (int l = 1; l <= levels; ++l) {
        levelNames.push_back("L" + std::to_string(l));
        std::vector<std::string> nodes;
        for (int k = 1; k <= sizes[l - 1]; ++k) {
            const bool last = l == levels && !alternatives.empty();
            nodes.push_back(last ? alternatives[k - 1] : "n" + std::to_string(in.ConsumeIntegralInRange(0, 2 * l + k)));
        }
        groups.push_back(levelNames.back() + ":{" + join(nodes) + "}");
    }
    s.push_back("levels:{" + join(levelNames) + "}");
    s.push_back("structure:{" + join(groups) + "}");
    for (int l = 1; l < levels; ++l) {
        for (int k = 1; k <= sizes[l - 1]; ++k) {
            if (in.ConsumeIntegralInRange(0, 7) == 0 || sizes[l] == 0) continue;
            std::vector<std::string> kids, arcs;
            for (int c = 1; c <= sizes[l]; ++c) {
                if (in.ConsumeIntegralInRange(0, 3) != 0) kids.push_back(pos(l + 1, c));
            }
            if (kids.empty()) kids.push_back(pos(l + 1, 1));
            children.push_back(pos(l, k) + ":{" + join(kids) + "}");
            const int count = in.ConsumeIntegralInRange(1, 6);
            for (int a = 0; a < count; ++a) {
                std::string arc = "(" + somePosition(in, sizes, l + 1) + "," + somePosition(in, sizes, l + 1);
                if (in.ConsumeIntegralInRange(0, 20) == 0) arc += "," + somePosition(in, sizes, l + 1);
                arcs.push_back(arc + "):" + number(in));
            }
            prefs.push_back(pos(l, k) + ":{" + join(arcs) + "}");
            if (in.ConsumeIntegralInRange(0, 5) == 0) norms.push_back(pos(l, k) + ":" + number(in));
        }
    }
    for (int k = 1; k <= sizes[0]; ++k) weights.push_back(pos(1, k) + ":" + number(in));
    if (levels > 1 && in.ConsumeIntegralInRange(0, 5) == 0) weights.push_back(somePosition(in, sizes, 2) + ":" + number(in));
    s.push_back("children:{" + join(children) + "}");
    s.push_back("weight:{" + join(weights) + "}");
    if (!norms.empty()) s.push_back("flownorm:{" + join(norms) + "}");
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
        case 0: words.insert(words.end(), {"-r", pick(in, {"1.1", "2.1", "2.2", "3.1", "9.9"})}); break;
        case 1: words.push_back("--abc"); break;
        case 2: words.push_back("-d"); break;
        case 3: words.push_back("--print"); break;
        case 4: words.insert(words.end(), {"-a", pick(in, {"sum", "average", "undef", "x"})}); break;
        default: break;
    }
    return words;
}

// The views and checks of the same run: every format, the checker, the diagnostics,
// the sensitivity sweeps, and a report written to a file.
std::vector<std::string> views(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 8)) {
        case 0: return {"--check"};
        case 1: return {"--diagnose=" + pick(in, {"1", "5", "0"})};
        case 2: return {"--sensitivity"};
        case 3: return {"--sensitivity", pick(in, {"1.1", "2.1", "2.2", "9.9", "G", "m0"})};
        case 4: return {"--format", pick(in, {"table", "csv", "json", "html", "x"})};
        case 5: return {"--format", "json", "-o", "out.json"};
        default: return {};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> words{"korvan"};
    for (auto& w : in.ConsumeBool() ? group(in) : single(in)) words.push_back(std::move(w));
    for (auto& w : views(in)) words.push_back(std::move(w));
    runWordsInScratch(std::move(words));
    return 0;
}
