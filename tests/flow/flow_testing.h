// Helpers shared by the flow tests: building flows from arc tables, matching exact
// messages in death tests, and capturing standard output.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/Flow.h"
#include "test_support.h"

struct Arc {
    int tail;
    int head;
    double value;
};

// Names "0", "1", ... for n vertices.
inline std::vector<std::string> indexNames(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(std::to_string(i));
    return names;
}

// A flow loaded with the given vertices and arcs and the aggregation method, not made.
inline std::shared_ptr<Flow> loadedFlow(const std::vector<std::string>& names,
                                        const std::vector<Arc>& arcs,
                                        const std::string& method = "undef") {
    auto flow = std::make_shared<Flow>("test");
    flow->setAggmethod(method);
    std::vector<int> heads, tails;
    std::vector<double> values;
    for (const Arc& a : arcs) {
        heads.push_back(a.head);
        tails.push_back(a.tail);
        values.push_back(a.value);
    }
    flow->loadEdges(names, heads, tails, values);
    return flow;
}

inline std::shared_ptr<Flow> madeFlow(const std::vector<std::string>& names, const std::vector<Arc>& arcs,
                                      const std::string& method = "undef") {
    auto flow = loadedFlow(names, arcs, method);
    flow->makeFlow();
    return flow;
}


