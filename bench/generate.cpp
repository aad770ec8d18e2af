// Writes the benchmark inputs of korvan: seeded, valid hierarchy files and group folders.
//
//   korvan_generate flat OUT N M [SEED]       one goal over N alternatives, M arcs
//   korvan_generate path OUT N [SEED]         N alternatives joined in one chain of arcs
//   korvan_generate ladder OUT RUNGS [SEED]   one goal over 2 RUNGS alternatives: two rails and the rungs
//   korvan_generate grid OUT K [SEED]         one goal over K x K alternatives, arcs between grid neighbours
//   korvan_generate star OUT N [SEED]         one goal over N alternatives, each arc at the first one
//   korvan_generate complete OUT N [SEED]     one goal over N alternatives, an arc for every pair
//   korvan_generate crit OUT N [SEED]         N criteria judged along a chain, each judging its two
//                                             children among N alternatives (criterion i: i and i + 1)
//   korvan_generate pairs OUT N M [SEED]      a CSV table of M comparisons among N items (as flat)
//   korvan_generate pairs-home OUT N M [SEED] the same with a home column (a side at home in 9 rows of 10)
//   korvan_generate pairs-dated OUT N M [SEED] the same with a date column (a year of days)
//   korvan_generate matchups OUT N K [SEED]   K match-ups (first, second) among N items, for --predict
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
#include <limits>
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

// Writes the arcs of one parent's list, valued by hidden scores with noise; after some
// arcs (one in twenty) the same pair follows in the other direction.
class ArcWriter {
public:
    ArcWriter(std::ofstream& out, Rng& rng, int level, const std::vector<double>& score, long limit)
        : out_(out), rng_(rng), level_(level), score_(score), limit_(limit) {}

    void operator()(int a, int b) {
        double x = score_[a - 1] - score_[b - 1] + noise_(rng_);
        if (written_ > 0) out_ << (written_ % 8 == 0 ? ",\n      " : ",");
        out_ << "(" << pos(level_, a) << "," << pos(level_, b) << "):" << intensity(x);
        ++written_;
        if (written_ < limit_ && coin_(rng_) < 0.05) {
            out_ << ",(" << pos(level_, b) << "," << pos(level_, a) << "):" << intensity(-x + noise_(rng_));
            ++written_;
        }
    }
    long written() const { return written_; }

private:
    std::ofstream& out_;
    Rng& rng_;
    int level_;
    const std::vector<double>& score_;
    long limit_;
    long written_ = 0;
    std::normal_distribution<double> noise_{0.0, 0.4};
    std::uniform_real_distribution<double> coin_{0.0, 1.0};
};

// Arcs among `n` nodes of `level`: a random spanning tree first (so the level is
// connected), then random pairs.
void writeArcs(std::ofstream& out, Rng& rng, int level, int n, long arcs, const std::vector<double>& score) {
    std::uniform_int_distribution<int> pick(1, n);
    ArcWriter arc(out, rng, level, score, arcs);
    for (int i = 2; i <= n && arc.written() < arcs; ++i) arc(std::uniform_int_distribution<int>(1, i - 1)(rng), i);
    while (arc.written() < arcs) {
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

// One goal over n alternatives whose arcs are the pairs that `pairs` hands to its
// argument, valued as in writeArcs.
template <typename Pairs>
void shaped(const std::string& file, const std::string& name, int n, Rng& rng, Pairs pairs) {
    std::ofstream out(file);
    writeOneGoal(out, name, n);
    std::vector<double> s = scores(rng, n);
    ArcWriter arc(out, rng, 2, s, std::numeric_limits<long>::max());
    pairs(arc);
    out << "}};\naggregation: {sum};\nhtype: {top-down};\n";
}

// Rails 1 .. R and R + 1 .. 2 R, rung i joining i and R + i.
void ladder(const std::string& file, int rungs, Rng& rng) {
    shaped(file, "ladder", 2 * rungs, rng, [rungs](ArcWriter& arc) {
        for (int i = 1; i <= rungs; ++i) {
            arc(i, rungs + i);
            if (i < rungs) {
                arc(i, i + 1);
                arc(rungs + i, rungs + i + 1);
            }
        }
    });
}

// Row r, column c (from 0) is alternative r K + c + 1.
void grid(const std::string& file, int k, Rng& rng) {
    shaped(file, "grid", k * k, rng, [k](ArcWriter& arc) {
        for (int r = 0; r < k; ++r) {
            for (int c = 0; c < k; ++c) {
                const int v = r * k + c + 1;
                if (c + 1 < k) arc(v, v + 1);
                if (r + 1 < k) arc(v, v + k);
            }
        }
    });
}

void star(const std::string& file, int n, Rng& rng) {
    shaped(file, "star", n, rng, [n](ArcWriter& arc) {
        for (int i = 2; i <= n; ++i) arc(1, i);
    });
}

void complete(const std::string& file, int n, Rng& rng) {
    shaped(file, "complete", n, rng, [n](ArcWriter& arc) {
        for (int i = 1; i <= n; ++i) {
            for (int j = i + 1; j <= n; ++j) arc(i, j);
        }
    });
}

// Goal -> N criteria on level 2 (judged along the chain 2.1 - 2.2 - ... - 2.N) -> N
// alternatives on level 3; criterion i has the children 3.i and 3.(i mod N + 1) and one
// arc between them.
void crit(const std::string& file, int n, Rng& rng) {
    std::ofstream out(file);
    writeHeader(out, "crit", {"Goal", "Criteria", "Alternatives"});
    out << "structure: {Goal:{G}, Criteria:{";
    writeList(out, "c", n, 20);
    out << "},\n  Alternatives:{";
    writeList(out, "a", n, 20);
    out << "}};\nchildren: {1.1:{";
    for (int i = 1; i <= n; ++i) out << pos(2, i) << (i < n ? (i % 20 == 0 ? ",\n    " : ",") : "");
    out << "}";
    for (int i = 1; i <= n; ++i) out << ",\n  " << pos(2, i) << ":{" << pos(3, i) << "," << pos(3, i % n + 1) << "}";
    out << "};\nweight: {1.1:1};\npreferences: {1.1:{";
    std::vector<double> top = scores(rng, n);
    ArcWriter chain(out, rng, 2, top, std::numeric_limits<long>::max());
    for (int i = 1; i < n; ++i) chain(i, i + 1);
    out << "}";
    std::vector<double> below = scores(rng, n);
    for (int i = 1; i <= n; ++i) {
        out << ",\n  " << pos(2, i) << ":{";
        ArcWriter(out, rng, 3, below, 1)(i, i % n + 1);
        out << "}";
    }
    out << "};\naggregation: {sum};\nhtype: {top-down};\n";
}

// The table of comparisons of `flat`: a random spanning tree, then random pairs, valued by
// hidden scores with noise; after one row in twenty the same pair follows the other way.
void pairs(const std::string& file, int n, long m, Rng& rng) {
    std::ofstream out(file);
    out << "first,second,intensity\n";
    const std::vector<double> s = scores(rng, n);
    std::normal_distribution<double> noise(0.0, 0.4);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    std::uniform_int_distribution<int> pick(1, n);
    long written = 0;
    const auto row = [&](int a, int b) {
        const double x = s[a - 1] - s[b - 1] + noise(rng);
        out << "item " << a << ",item " << b << ',' << intensity(x) << '\n';
        if (++written < m && coin(rng) < 0.05) {
            out << "item " << b << ",item " << a << ',' << intensity(-x + noise(rng)) << '\n';
            ++written;
        }
    };
    for (int i = 2; i <= n && written < m; ++i) row(std::uniform_int_distribution<int>(1, i - 1)(rng), i);
    while (written < m) {
        const int a = pick(rng);
        const int b = pick(rng);
        if (a != b) row(a, b);
    }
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

// `pairs` with one more column: "home" (first, second or empty) or "date" (a day of 2024).
void pairsWith(const std::string& file, const std::string& column, int n, long m, Rng& rng) {
    const std::string plain = file + ".plain";
    pairs(plain, n, m, rng);
    std::ifstream in(plain);
    std::ofstream out(file);
    std::uniform_int_distribution<int> side(0, 19);
    std::uniform_int_distribution<int> day(1, 28);
    std::uniform_int_distribution<int> month(1, 12);
    std::string line;
    std::getline(in, line);
    out << line << ',' << column << '\n';
    while (std::getline(in, line)) {
        out << line << ',';
        if (column == "home") {
            const int s = side(rng);
            out << (s < 9 ? "first" : s < 18 ? "second" : "");
        } else {
            char date[16];
            std::snprintf(date, sizeof date, "2024-%02d-%02d", month(rng), day(rng));
            out << date;
        }
        out << '\n';
    }
    in.close();
    std::filesystem::remove(plain);
}

// K random match-ups among the items "item 1" .. "item N" of `pairs`.
void matchups(const std::string& file, int n, long k, Rng& rng) {
    std::ofstream out(file);
    out << "first,second\n";
    std::uniform_int_distribution<int> pick(1, n);
    for (long written = 0; written < k;) {
        const int a = pick(rng);
        const int b = pick(rng);
        if (a == b) continue;
        out << "item " << a << ",item " << b << '\n';
        ++written;
    }
}

[[noreturn]] void usage() {
    std::cerr << "usage: korvan_generate flat|pairs|pairs-home|pairs-dated|matchups|path|ladder|grid|star|complete|crit|deep|group|group-dual OUT ...\n";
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
    } else if (kind == "pairs") {
        Rng rng(arg(argc, argv, 5, 1));
        pairs(out, arg(argc, argv, 3), arg(argc, argv, 4), rng);
    } else if (kind == "pairs-home" || kind == "pairs-dated") {
        Rng rng(arg(argc, argv, 5, 1));
        pairsWith(out, kind == "pairs-home" ? "home" : "date", arg(argc, argv, 3), arg(argc, argv, 4), rng);
    } else if (kind == "matchups") {
        Rng rng(arg(argc, argv, 5, 2));
        matchups(out, arg(argc, argv, 3), arg(argc, argv, 4), rng);
    } else if (kind == "path") {
        path(out, arg(argc, argv, 3));
    } else if (kind == "ladder") {
        Rng rng(arg(argc, argv, 4, 1));
        ladder(out, arg(argc, argv, 3), rng);
    } else if (kind == "grid") {
        Rng rng(arg(argc, argv, 4, 1));
        grid(out, arg(argc, argv, 3), rng);
    } else if (kind == "star") {
        Rng rng(arg(argc, argv, 4, 1));
        star(out, arg(argc, argv, 3), rng);
    } else if (kind == "complete") {
        Rng rng(arg(argc, argv, 4, 1));
        complete(out, arg(argc, argv, 3), rng);
    } else if (kind == "crit") {
        Rng rng(arg(argc, argv, 4, 1));
        crit(out, arg(argc, argv, 3), rng);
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
