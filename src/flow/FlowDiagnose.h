// FlowDiagnose: the diagnosis of every solved component of a flow (flow/Judgements.h on the
// flow's arcs after aggregation) entered into its FlowResult, with each arc mapped back to
// the judgements it was made of when the caller knows them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "flow/FlowResult.h"

class Flow;

// What --diagnose asks for: whether to diagnose, and how many worst judgements (and
// strongest cycles) per component.
struct DiagnoseOptions {
    bool enabled = false;
    int worst = 5;
};

// One judgement loaded into a flow, on the flow's vertex indexes as written; `scale` is what
// its intensity was multiplied by before loading (parent weight times flow norm factor).
struct ArcSource {
    int tail = 0;
    int head = 0;
    int parent = -1;  // index into FlowSources::parents (-1: none)
    double written = 0;
    double scale = 1;
    double normLimit = 0;  // the parent's largest |value| when a flow norm scales it, else 0
};

// The judgements loaded into a flow, in load order, and the positions of the parents they
// name: one table of parents, as a flow holds many judgements and few parents.
struct FlowSources {
    std::vector<std::string> parents;
    std::vector<ArcSource> judgements;
    WrittenScale written;  // how the judgements were written
};

// Fills `diagnostics` of every component of `result` (taken from `flow`, which keeps its arcs,
// components and potentials). `sources`, when given, are the judgements in the order they were
// loaded; `labels`, when given, are display names by vertex index. A component whose
// diagnosis fails keeps the reason in its `error`.
void diagnoseFlow(const Flow& flow, FlowResult& result, int k, const FlowSources& sources = {},
                  const std::vector<std::string>& labels = {});

// The angle in degrees between a flow's arc values and the differences of the given potentials
// (by vertex name) on the same arcs; arcs with an end not in `potentials` are left out. NaN
// when no arc is left.
double flowAgreement(const Flow& flow, const std::map<std::string, double>& potentials);
