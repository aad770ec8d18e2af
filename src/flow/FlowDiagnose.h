// FlowDiagnose: the diagnosis of every solved component of a flow (flow/Judgements.h on the
// flow's arcs after aggregation) entered into its FlowResult, with each arc mapped back to
// the judgements it was made of when the caller knows them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "flow/FlowResult.h"

class Flow;

// The leave-one-out work of a component's diagnosis: its worst judgements times its arcs (each
// judgement's exact values take a solve and a pass over the arcs) at most this much, beyond
// the first kAlwaysDiagnosed judgements: about 70 on a component of 250,000 arcs, 1 s.
constexpr std::size_t kLeaveOneOutArcs = std::size_t{1} << 24;
constexpr int kAlwaysDiagnosed = 5;

// What --diagnose asks for: whether to diagnose, how many worst judgements (and strongest
// cycles) per component, and the bound on their leave-one-out work.
struct DiagnoseOptions {
    bool enabled = false;
    int worst = 5;
    std::size_t leaveOneOutArcs = kLeaveOneOutArcs;
};

// The worst judgements diagnosed in a component of `arcs` arcs when `options.worst` are asked
// for: all of them, or as many as keep the leave-one-out work within the bound, and never
// fewer than kAlwaysDiagnosed.
int diagnosedWorst(std::size_t arcs, const DiagnoseOptions& options);

// One judgement loaded into a flow, on the flow's vertex indexes as written; `scale` is what
// its intensity was multiplied by before loading (parent weight times flow norm factor).
struct ArcSource {
    int tail = 0;
    int head = 0;
    int parent = -1;  // index into FlowSources::parents (-1: none)
    std::uint32_t line = 0;  // the line where it is written (0: not known)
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
void diagnoseFlow(const Flow& flow, FlowResult& result, const DiagnoseOptions& options, const FlowSources& sources = {},
                  const std::vector<std::string>& labels = {});

// The angle in degrees between a flow's arc values and the differences of the given potentials
// (by vertex name) on the same arcs; arcs with an end not in `potentials` are left out. NaN
// when no arc is left.
double flowAgreement(const Flow& flow, const std::map<std::string, double>& potentials);
