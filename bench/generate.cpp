// Writes the benchmark inputs of korvan: seeded, valid hierarchy files and group folders.
//
//   korvan_generate flat OUT N M [SEED]       one goal over N alternatives, M arcs
//   korvan_generate path OUT N [SEED]         N alternatives joined in one chain of arcs
//   korvan_generate deep OUT LEVELS WIDTH ARCS [SEED]
//   korvan_generate group OUT MEMBERS N ARCS [SEED]         a folder, method onestep
//   korvan_generate group-dual OUT MEMBERS ARCS [SEED]      a dual folder, method iterate
//   korvan_generate criteria OUT CRITERIA N ARCS [SEED]     one goal, criteria, N alternatives
//
// Judgements follow hidden scores with noise, so every case has a meaningful solution.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using Rng = std::mt19937_64;

std::string pos(int level, int place) { return std::to_string(level) + "." + std::to_string(place); }

// An intensity with up to three decimals.
std::string intensity(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", x);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

void writeList(std::ofstream& out, const std::string& prefix, int count, int perLine) {
    for (int i = 1; i <= count; ++i) {
        out << prefix << i << (i < count ? "," : "");
        if (i % perLine == 0) out << "\n    ";
    }
}

void writeHeader(std::ofstream& out, const std::string& name, const std::vector<std::string>& levels) {
    out << "# generated benchmark input\nname: {" << name << "};\nbase: {2};\nlevels: {";
    for (std::size_t i = 0; i < levels.size(); ++i) out << (i ? "," : "") << levels[i];
    out << "};\n";
}

// Arcs among `n` nodes of `level`: a random spanning tree first (so the level is
// connected), then random pairs; some pairs are repeated in the other direction.
void writeArcs(std::ofstream& out, Rng& rng, int level, int n, long arcs, const std::vector<double>& score) {
    std::uniform_int_distribution<int> pick(1, n);
    std::normal_distribution<double> noise(0.0, 0.4);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    long written = 0;
    auto arc = [&](int a, int b) {
        double x = score[a - 1] - score[b - 1] + noise(rng);
        if (written > 0) out << (written % 8 == 0 ? ",\n      " : ",");
        out << "(" << pos(level, a) << "," << pos(level, b) << "):" << intensity(x);
        ++written;
        if (written < arcs && coin(rng) < 0.05) {
            out << ",(" << pos(level, b) << "," << pos(level, a) << "):" << intensity(-x + noise(rng));
            ++written;
        }
    };
    for (int i = 2; i <= n && written < arcs; ++i) arc(std::uniform_int_distribution<int>(1, i - 1)(rng), i);
    while (written < arcs) {
        int a = pick(rng);
        int b = pick(rng);
        if (a != b) arc(a, b);
    }
}

std::vector<double> scores(Rng& rng, int n) {
    std::uniform_real_distribution<double> u(0.0, 4.0);
    std::vector<double> s(n);
    for (auto& x : s) x = u(rng);
    return s;
}

// Everything of a one-goal file up to the goal's arc list.
void writeOneGoal(std::ofstream& out, const std::string& name, int n) {
    writeHeader(out, name, {"Goal", "Alternatives"});
    out << "structure: {Goal:{G}, Alternatives:{";
    writeList(out, "a", n, 20);
    out << "}};\nchildren: {1.1:{";
    for (int i = 1; i <= n; ++i) out << pos(2, i) << (i < n ? (i % 20 == 0 ? ",\n    " : ",") : "");
    out << "}};\nweight: {1.1:1};\npreferences: {1.1:{";
}

void flat(const std::string& file, int n, long m, Rng& rng) {
    std::ofstream out(file);
    writeOneGoal(out, "flat", n);
    writeArcs(out, rng, 2, n, m, scores(rng, n));
    out << "}};\naggregation: {sum};\nhtype: {top-down};\n";
}

// A chain 2.1 - 2.2 - ... - 2.N. The arc at the root (the tail of the last arc written)
// comes last and the others run away from it in file order, so a walk over the arcs from
// the back attaches one vertex per pass: the worst order for building the spanning tree.
void path(const std::string& file, int n) {
    std::ofstream out(file);
    writeOneGoal(out, "path", n);
    for (int i = 2; i < n; ++i) out << "(" << pos(2, i) << "," << pos(2, i + 1) << "):1" << (i % 8 == 0 ? ",\n      " : ",");
    out << "(" << pos(2, 2) << "," << pos(2, 1) << "):1}};\naggregation: {sum};\nhtype: {top-down};\n";
}

void deep(const std::string& file, int levels, int width, long arcs, Rng& rng) {
    std::ofstream out(file);
    std::vector<std::string> names;
    for (int l = 1; l <= levels; ++l) names.push_back("L" + std::to_string(l));
    writeHeader(out, "deep", names);
    out << "structure: {";
    for (int l = 1; l <= levels; ++l) {
        out << (l > 1 ? ",\n  " : "") << names[l - 1] << ":{";
        writeList(out, "n" + std::to_string(l) + "_", width, 20);
        out << "}";
    }
    out << "};\nchildren: {";
    for (int l = 1; l < levels; ++l) {
        for (int p = 1; p <= width; ++p) {
            out << (l > 1 || p > 1 ? ",\n  " : "") << pos(l, p) << ":{";
            for (int c = 1; c <= width; ++c) out << pos(l + 1, c) << (c < width ? "," : "");
            out << "}";
        }
    }
    out << "};\nweight: {";
    for (int p = 1; p <= width; ++p) out << pos(1, p) << ":1" << (p < width ? "," : "");
    out << "};\npreferences: {";
    for (int l = 1; l < levels; ++l) {
        std::vector<double> s = scores(rng, width);
        for (int p = 1; p <= width; ++p) {
            out << (l > 1 || p > 1 ? ",\n  " : "") << pos(l, p) << ":{";
            writeArcs(out, rng, l + 1, width, arcs, s);
            out << "}";
        }
    }
    out << "};\naggregation: {sum};\nhtype: {top-down};\n";
}

void member(const std::string& file, const std::string& name, const std::vector<std::string>& alternatives,
            long arcs, const std::vector<double>& common, Rng& rng) {
    std::ofstream out(file);
    const int n = static_cast<int>(alternatives.size());
    writeHeader(out, name, {"Goal", "Alternatives"});
    out << "structure: {Goal:{G}, Alternatives:{";
    for (int i = 0; i < n; ++i) out << alternatives[i] << (i + 1 < n ? (i % 20 == 19 ? ",\n    " : ",") : "");
    out << "}};\nchildren: {1.1:{";
    for (int i = 1; i <= n; ++i) out << pos(2, i) << (i < n ? "," : "");
    out << "}};\nweight: {1.1:1};\npreferences: {1.1:{";
    std::normal_distribution<double> personal(0.0, 0.3);
    std::vector<double> s = common;
    for (auto& x : s) x += personal(rng);
    writeArcs(out, rng, 2, n, arcs, s);
    out << "}};\naggregation: {sum};\nhtype: {top-down};\n";
}

void group(const std::string& dir, int members, const std::vector<std::string>& alternatives, long arcs,
           bool dual, Rng& rng) {
    std::filesystem::create_directories(dir);
    std::vector<std::string> names;
    for (int i = 1; i <= members; ++i) names.push_back("m" + std::to_string(100 + i).substr(1));
    const std::vector<std::string>& alts = dual ? names : alternatives;
    std::vector<double> common = scores(rng, static_cast<int>(alts.size()));
    std::ofstream info(dir + "/group.info");
    info << "name: {" << (dual ? "council" : "panel") << "};\nmembers: {";
    for (int i = 0; i < members; ++i) info << names[i] << (i + 1 < members ? "," : "");
    info << "};\nweight: {";
    std::uniform_int_distribution<int> w(1, 5);
    for (int i = 0; i < members; ++i) info << names[i] << ":" << w(rng) << (i + 1 < members ? "," : "");
    info << "};\naggregation: {sum};\n";
    info << "gtype: {" << (dual ? "dual" : "") << "};\nmethod: {" << (dual ? "iterate" : "onestep") << "};\n";
    for (const auto& name : names) member(dir + "/" + name + ".txt", name, alts, arcs, common, rng);
}

// ---- sensitivity shapes ---------------------------------------------------------------
// One goal over C criteria over N alternatives; every criterion judges the alternatives with
// ARCS / C arcs (a connected level when ARCS >= N - 1 in all): flat-large's alternatives
// under several criteria, for the sweeps of the criteria's weights.
void criteria(const std::string& file, int count, int n, long arcs, Rng& rng) {
    std::ofstream out(file);
    writeHeader(out, "criteria", {"Goal", "Criteria", "Alternatives"});
    out << "structure: {Goal:{G}, Criteria:{";
    writeList(out, "c", count, 20);
    out << "}, Alternatives:{";
    writeList(out, "a", n, 20);
    out << "}};\nchildren: {1.1:{";
    for (int c = 1; c <= count; ++c) out << pos(2, c) << (c < count ? "," : "");
    out << "}";
    for (int c = 1; c <= count; ++c) {
        out << ",\n  " << pos(2, c) << ":{";
        for (int i = 1; i <= n; ++i) out << pos(3, i) << (i < n ? (i % 20 == 0 ? ",\n    " : ",") : "");
        out << "}";
    }
    out << "};\nweight: {1.1:1};\npreferences: {1.1:{";
    for (int c = 2; c <= count; ++c) out << (c > 2 ? "," : "") << "(" << pos(2, c - 1) << "," << pos(2, c) << "):0.2";
    out << "}";
    const std::vector<double> common = scores(rng, n);
    for (int c = 1; c <= count; ++c) {
        out << ",\n  " << pos(2, c) << ":{";
        writeArcs(out, rng, 3, n, arcs / count, common);
        out << "}";
    }
    out << "};\naggregation: {sum};\nhtype: {top-down};\n";
}

[[noreturn]] void usage() {
    std::cerr << "usage: korvan_generate flat|path|deep|group|group-dual OUT ...\n";
    std::exit(2);
}

long arg(int argc, char** argv, int i, long fallback = -1) {
    if (i < argc) return std::atol(argv[i]);
    if (fallback < 0) usage();
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) usage();
    const std::string kind = argv[1];
    const std::string out = argv[2];
    if (kind == "flat") {
        Rng rng(arg(argc, argv, 5, 1));
        flat(out, arg(argc, argv, 3), arg(argc, argv, 4), rng);
    } else if (kind == "path") {
        path(out, arg(argc, argv, 3));
    } else if (kind == "deep") {
        Rng rng(arg(argc, argv, 6, 1));
        deep(out, arg(argc, argv, 3), arg(argc, argv, 4), arg(argc, argv, 5), rng);
    } else if (kind == "group") {
        Rng rng(arg(argc, argv, 6, 1));
        std::vector<std::string> alternatives;
        for (long i = 1; i <= arg(argc, argv, 4); ++i) alternatives.push_back("alt" + std::to_string(i));
        group(out, arg(argc, argv, 3), alternatives, arg(argc, argv, 5), false, rng);
    } else if (kind == "group-dual") {
        Rng rng(arg(argc, argv, 5, 1));
        group(out, arg(argc, argv, 3), {}, arg(argc, argv, 4), true, rng);
    } else if (kind == "criteria") {
        Rng rng(arg(argc, argv, 6, 1));
        criteria(out, arg(argc, argv, 3), arg(argc, argv, 4), arg(argc, argv, 5), rng);
    } else {
        usage();
    }
    return 0;
}
