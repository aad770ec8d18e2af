// Helpers shared by the flow tests: building flows from arc tables, a solved flow's result,
// and the dense pseudo-inverse solution that the solvers are checked against.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "flow/Flow.h"
#include "flow/FlowResult.h"
#include "flow/dense_reference.h"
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

inline Arcs arcsOf(const std::vector<Arc>& arcs) {
    Arcs out;
    for (const Arc& a : arcs) out.push(a.tail, a.head, a.value);
    return out;
}

// A flow loaded with the given vertices and arcs and the aggregation method, not made.
inline std::shared_ptr<Flow> loadedFlow(const std::vector<std::string>& names,
                                        const std::vector<Arc>& arcs,
                                        const std::string& method = "undef") {
    auto flow = std::make_shared<Flow>("test");
    flow->setAggregation(method);
    flow->loadEdges(names, arcsOf(arcs));
    return flow;
}

inline std::shared_ptr<Flow> madeFlow(const std::vector<std::string>& names, const std::vector<Arc>& arcs,
                                      const std::string& method = "undef") {
    auto flow = loadedFlow(names, arcs, method);
    flow->makeFlow();
    return flow;
}

// The result of a solved flow, taken from a copy (the result takes the flow's tables).
inline FlowResult resultOf(const Flow& flow) {
    Flow copy = flow;
    return takeResult(copy);
}

// The least-squares potentials of component c by the pseudo-inverse of its dense Laplace
// matrix, built from the flow's arcs alone; entry i is the vertex at local position i.
inline Eigen::VectorXd densePotentials(const Flow& flow, int c) {
    const std::vector<int>& vertices = flow.componentVertices(c);
    const Eigen::Index n = static_cast<Eigen::Index>(vertices.size());
    std::vector<int> local(flow.vertexCount() + 1, -1);
    for (std::size_t i = 0; i < vertices.size(); ++i) local[static_cast<std::size_t>(vertices[i])] = static_cast<int>(i);
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(n);
    const Arcs& arcs = flow.arcs();
    for (std::size_t e = 0; e < arcs.size(); ++e) {
        const int t = local[static_cast<std::size_t>(arcs.tails[e])];
        const int h = local[static_cast<std::size_t>(arcs.heads[e])];
        if (t < 0 || h < 0) continue;
        addLaplaceArc(L, t, h);
        b(h) += arcs.values[e];
        b(t) -= arcs.values[e];
    }
    return L.completeOrthogonalDecomposition().pseudoInverse() * b;
}
