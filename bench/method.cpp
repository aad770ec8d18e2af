// Reports how korvan's Laplace solver would treat the arc lists of a hierarchy file: for
// each parent's list, its connected components, and for each component the method
// (closed form where every pair is joined once, dense below the sparse solver's limit,
// else tree, direct or iterative) and the time
// the choice took.
//
//   korvan_method FILE
//
// Prints one line per method: how many components took it, the largest of them, and the
// longest time a choice took. Reads only the preferences section: (tail,head) pairs grouped
// by the parent written before their list.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "flow/sparseLaplace.h"

namespace {

using Arcs = std::vector<std::pair<int, int>>;

// One parent's arcs on local vertex numbers, and how many vertices they join.
struct ArcList {
    int vertices = 0;
    Arcs arcs;
};

// The arc lists of the preferences section, in file order.
std::vector<ArcList> readArcLists(const std::string& text) {
    std::vector<ArcList> lists;
    std::size_t at = text.find("preferences:");
    if (at == std::string::npos) return lists;
    std::unordered_map<std::string, int> local;
    int depth = 0;
    for (std::size_t i = text.find('{', at); i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' && ++depth == 2) {
            lists.emplace_back();
            local.clear();
        } else if (c == '}' && --depth == 0) {
            break;
        } else if (c == '(' && depth == 2) {
            const std::size_t comma = text.find(',', i);
            const std::size_t close = text.find(')', comma);
            auto vertex = [&](const std::string& name) {
                auto [it, fresh] = local.emplace(name, lists.back().vertices);
                if (fresh) ++lists.back().vertices;
                return it->second;
            };
            const int tail = vertex(text.substr(i + 1, comma - i - 1));
            const int head = vertex(text.substr(comma + 1, close - comma - 1));
            lists.back().arcs.emplace_back(tail, head);
            i = close;
        }
    }
    return lists;
}

int root(std::vector<int>& up, int v) {
    while (up[v] != v) v = up[v] = up[up[v]];
    return v;
}

// The connected components of one list, each with its arcs on its own vertex numbers.
std::vector<ArcList> components(const ArcList& list) {
    std::vector<int> up(list.vertices);
    std::iota(up.begin(), up.end(), 0);
    for (const auto& [t, h] : list.arcs) up[root(up, t)] = root(up, h);
    std::vector<int> component(list.vertices, -1), local(list.vertices);
    std::vector<ArcList> parts;
    for (int v = 0; v < list.vertices; ++v) {
        int& c = component[root(up, v)];
        if (c < 0) {
            c = static_cast<int>(parts.size());
            parts.emplace_back();
        }
        local[v] = parts[c].vertices++;
    }
    for (const auto& [t, h] : list.arcs) parts[component[root(up, t)]].arcs.emplace_back(local[t], local[h]);
    return parts;
}

struct Tally {
    int count = 0;
    ArcList largest;
    double slowestChoice = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvan_method FILE\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::map<std::string, Tally> tally;
    for (const ArcList& list : readArcLists(text)) {
        for (ArcList& part : components(list)) {
            if (part.vertices < 2) continue;
            std::string method = "dense";
            double seconds = 0;
            const auto n = static_cast<std::int64_t>(part.vertices);
            if (2 * static_cast<std::int64_t>(part.arcs.size()) == n * (n - 1)) {
                method = "closed form";  // every pair joined once: korvan divides the inflows by n
            } else if (static_cast<std::size_t>(n) > denseLaplaceLimit) {
                const auto start = std::chrono::steady_clock::now();
                method = laplaceMethodName(laplaceMethodFor(part.vertices, part.arcs));
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
            Tally& t = tally[method];
            ++t.count;
            t.slowestChoice = std::max(t.slowestChoice, seconds);
            if (part.vertices > t.largest.vertices) t.largest = std::move(part);
        }
    }
    for (const auto& [method, t] : tally) {
        std::cout << method << ": " << t.count << (t.count == 1 ? " component" : " components") << ", largest "
                  << t.largest.vertices << " vertices and " << t.largest.arcs.size() << " arcs";
        if (method != "dense") std::cout << ", choice in " << t.slowestChoice * 1000 << " ms";
        std::cout << "\n";
    }
    return 0;
}
