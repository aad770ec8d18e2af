// FlowResult: what a solved flow yields, as data: per solved component its weights and
// potentials by vertex name, its inconsistency index and reference values, the vertices left
// out (on no arc) and the solve's messages. Renderers read it; the flow itself is not needed.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class Flow;

struct ComponentResult {
    int number = 0;                            // component number, from 1
    std::map<std::string, double> weights;     // vertex name -> weight (sums to 1)
    std::map<std::string, double> potentials;  // vertex name -> potential (mean 0)
    double inc = 0;                            // inconsistency index in degrees, rounded to 0.01
    std::size_t size = 0;                      // vertices of the component
    double ref05 = 0;                          // 5 % quantile reference of the index (0: none)
    double ref10 = 0;                          // 10 % quantile reference of the index (0: none)
};

struct FlowResult {
    std::string name;                          // the flow's name
    std::vector<ComponentResult> components;   // solved components, in number order
    std::vector<std::string> leftOut;          // names of the vertices on no arc
    std::vector<std::string> messages;         // notes of the solve, in order
};

// The result of a solved flow. The flow's weight and potential tables are moved into it:
// read the flow's weights before taking its result.
FlowResult takeResult(Flow& flow);
