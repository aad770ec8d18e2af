// A hierarchy with noise on two levels and the options of seeded draws, for the tests of the
// draws that propagate the judgements' noise.
#pragma once

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "flow/FlowUncertainty.h"

// --uncertainty with `draws` draws seeded `seed`.
inline UncertaintyOptions withDraws(int draws, std::uint64_t seed) {
    UncertaintyOptions options;
    options.enabled = true;
    options.draws = draws;
    options.seed = seed;
    return options;
}

// The text of a hierarchy named `name`: a goal over three criteria over four items, every pair
// judged twice at every parent, with normal noise on every judgement (seeded: always the same).
inline std::string deepHierarchyText(const std::string& name) {
    std::mt19937_64 random(8);
    std::normal_distribution<double> normal(0, 0.3);
    auto pairs = [&](int level, int count, const double* truth) {
        std::ostringstream arcs;
        for (int round = 0; round < 2; ++round) {
            for (int a = 0; a < count; ++a) {
                for (int b = a + 1; b < count; ++b) {
                    if (arcs.tellp() > 0) arcs << ", ";
                    arcs << "(" << level << "." << a + 1 << "," << level << "." << b + 1
                         << "):" << truth[a] - truth[b] + normal(random);
                }
            }
        }
        return arcs.str();
    };
    const double criteria[] = {0.8, 0.2, -0.5};
    const double items[3][4] = {{0.9, 0.3, -0.2, -0.8}, {-0.6, 0.4, 0.1, 0.5}, {0.2, -0.4, 0.6, -0.1}};
    std::ostringstream text;
    text << "name: {" << name << "};\nbase: {2};\nlevels: {Goal, Criteria, Items};\n"
         << "structure: {Goal:{G}, Criteria:{C1, C2, C3}, Items:{A, B, C, D}};\n"
         << "children: {1.1:{2.1, 2.2, 2.3}, 2.1:{3.1, 3.2, 3.3, 3.4}, 2.2:{3.1, 3.2, 3.3, 3.4}, "
         << "2.3:{3.1, 3.2, 3.3, 3.4}};\nweight: {1.1:1};\npreferences: {1.1:{" << pairs(2, 3, criteria)
         << "}, 2.1:{" << pairs(3, 4, items[0]) << "}, 2.2:{" << pairs(3, 4, items[1]) << "}, 2.3:{"
         << pairs(3, 4, items[2]) << "}};\naggregation: {sum};\nhtype: {top-down};\n";
    return text.str();
}
