/*
 * Solves a group of hierarchies by joining the members' last-level flows, scaled by member weight,
 * into one flow. solveGroup drives a GroupSolver: aggregate picks the active files, checks them,
 * solves a copy of each member and solves the joined flow; propagate and diagnoseGroup then use
 * the member data that the latest aggregate left behind, and need the joined result to be set
 * before them. An iterated group repeats aggregate, taking the weights of the group flow as the
 * next member weights until they settle. Hierarchies are loaded once and shared by all steps.
 */
#include "analyses/group.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "analyses/fixedPoint.h"
#include "analyses/groupDraws.h"
#include "analyses/joinedSources.h"
#include "analyses/warnings.h"
#include "hierarchy/Hierarchy.h"
#include "text/Failure.h"
#include "text/Position.h"
#include "text/maps.h"
#include "text/numbers.h"
#include "text/strings.h"

namespace {

std::string formatDouble(double value) {
    std::string text;
    appendNumber(text, value);
    return text;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A member's weight; 0 for a member that group.info gives none.
double weightOf(const std::map<std::string, double>& weights, const std::string& member) {
    auto it = weights.find(member);
    return it == weights.end() ? 0 : it->second;
}

// In a dual group or an iterated one the alternatives are the members themselves.
void checkAlternativesAreMembers(const Hierarchy& member, const GroupInfo& group) {
    const std::vector<std::string> names = member.levelNodeNames(member.lastLevel());
    // Compared place by place, so the right names in another order fail as well.
    if (names == group.members()) return;
    throw Failure(" Alternative names error!\n  DM " + member.name() + ". Please correct.\n   - info  members: " +
                  sjoin(group.members(), ',') + "\n   - " + member.name() + "  vnames: " + sjoin(names, ',') +
                  "\n\n\n  The group is not of dual type.\n\n");
}

// A member's result is the flow on its last level: it needs a second level, and
// alternatives that its name list tells apart (group flows key vertices by name).
void checkMemberLevels(const Hierarchy& member, const std::string& file) {
    if (member.levels().size() < 2) {
        throw Failure("\n  Input error! The hierarchy of member '" + member.name() + "' (" + file +
                      ") has a single level: it gives no flow on alternatives.\n");
    }
    std::set<std::string> seen;
    for (const auto& name : member.levelNodeNames(member.lastLevel())) {
        if (!seen.insert(name).second) {
            throw Failure("\n  Input error! Member '" + member.name() + "' names the alternative '" + name + "' twice.\n");
        }
    }
}

// A member's last-level result with its vertices named as the group names them: by the
// alternatives' names instead of their positions in the member's file.
// The figures of each vertex (in the order of `byPosition`) in the order of the vertices'
// names, as NamedValues orders and keeps them: of two vertices with one name, the later.
std::vector<NodeUncertainty> renamedNodes(const NamedValues& byPosition, const std::vector<NodeUncertainty>& nodes,
                                          const Hierarchy& member) {
    // Each name is paired with its index in `byPosition`, which is also its index in `nodes`. If
    // the first entry is named b and the second a, sorting gives (a, 1), (b, 0), and the output is
    // nodes[1], nodes[0].
    std::vector<std::pair<std::string, std::size_t>> named;
    named.reserve(byPosition.size());
    for (const auto& entry : byPosition) named.emplace_back(member.positionName(entry.first), named.size());
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<NodeUncertainty> out;
    out.reserve(named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        // Equal names are neighbours after the sort, and the stable sort keeps their old order, so
        // skipping all but the last of a run keeps the later vertex.
        if (i + 1 < named.size() && named[i + 1].first == named[i].first) continue;
        out.push_back(nodes[named[i].second]);
    }
    return out;
}

// Replaces positions by names throughout a result. It takes the flow by value, so a caller that is
// done with its own can move it in.
FlowResult byName(FlowResult flow, const Hierarchy& member) {
    auto rename = [&member](const NamedValues& byPosition) {
        std::vector<NamedValues::value_type> named;
        named.reserve(byPosition.size());
        for (const auto& [position, value] : byPosition) named.emplace_back(member.positionName(position), value);
        return NamedValues(std::move(named));
    };
    for (ComponentResult& component : flow.components) {
        // The node figures are reordered before the potentials are renamed, since renamedNodes
        // needs the potentials still keyed by position to match figures with vertices.
        if (component.uncertainty && !component.uncertainty->nodes.empty()) {
            component.uncertainty->nodes = renamedNodes(component.potentials, component.uncertainty->nodes, member);
        }
        component.weights = rename(component.weights);
        component.potentials = rename(component.potentials);
    }
    for (std::string& vertex : flow.leftOut) vertex = member.positionName(vertex);
    return flow;
}

// Works on a copy, so the group keeps its weights as they were given or last reset. A sum of 0 is
// refused before the normalisation, as no shares can be formed from it.
std::map<std::string, double> normalizedMemberWeights(const GroupInfo& group) {
    std::map<std::string, double> weights = group.weights();
    double sum = 0;
    for (const auto& kv : weights) sum += kv.second;
    if (sum == 0) throw Failure("\n  Input error! The member weights of the group sum to 0.\n");
    normalizeWeights(weights);
    return weights;
}

// One aggregation of the group: the member files read once (a cache by path), the active
// members solved and their flows joined.
class GroupSolver {
public:
    // `override`: the command line's aggregation method, "undef" for none.
    GroupSolver(const std::string& override, GroupResult& result, const SolveSettings& settings)
        : override_(override), result_(result), memberSettings_(settings) {
        // The marker "undef" becomes the empty string, the form in which the settings say that no
        // method was given.
        memberSettings_.aggregation = override_ != "undef" ? override_ : "";
    }

    // Has to run before propagate and diagnoseGroup. Each call starts the member data afresh, so
    // after an iteration they describe the last step only.
    std::shared_ptr<Flow> aggregate(const GroupInfo& group);
    // The group's flow diagnosed and the members' agreement with it (with --diagnose).
    void diagnoseGroup(const Flow& flow) const;
    // The group's result under its members' drawn noise (with --uncertainty).
    void propagate(const Flow& flow) {
        // Does nothing until the caller has stored the joined result, as the draws are set against
        // it.
        if (memberSettings_.uncertainty.enabled && result_.joined) {
            result_.propagated = propagateGroup(flow, *result_.joined, memberDraws_, memberSettings_.uncertainty);
        }
    }

private:
    const Hierarchy& member(const std::string& file);
    std::vector<std::string> activeFiles(const GroupInfo& group, const std::map<std::string, double>& weights);
    std::shared_ptr<Flow> memberFlow(const std::string& file, const std::map<std::string, double>& weights,
                                     const GroupInfo& group);
    // The active members' methods checked and their common base (see groupBase).
    double checkActiveMembers(const std::vector<std::string>& files);
    void warnOnce(const std::string& warning);

    std::string override_;
    // Held by reference: the result must outlive the solver, and the caller sets its `joined`
    // between the calls.
    GroupResult& result_;
    // The run's settings, with the override (if any) as the members' method.
    SolveSettings memberSettings_;
    // Holds the hierarchies as loaded, and const: memberFlow solves copies, so neither normalised
    // weights nor dropped judgements of one step reach the next.
    std::map<std::string, std::shared_ptr<const Hierarchy>> cache_;
    std::vector<std::pair<std::string, std::shared_ptr<Flow>>> memberFlows_;  // of the latest aggregation
    std::vector<JoinedPart> memberJudgements_;  // of the latest aggregation, with --diagnose
    std::vector<MemberDraws> memberDraws_;      // of the latest aggregation, with --uncertainty
};

// A member's hierarchy loaded from `file` the first time, then from the cache; a load's
// messages (an invalid type) are repeated each time, as a fresh load gives them.
const Hierarchy& GroupSolver::member(const std::string& file) {
    auto cached = cache_.find(file);
    if (cached == cache_.end()) {
        auto loaded = std::make_shared<Hierarchy>(file);
        loaded->load(memberSettings_.scale);
        const auto& warnings = loaded->loadWarnings();
        // Load warnings are entered at the first load only, unlike the messages below, which are
        // added on each call.
        result_.warnings.insert(result_.warnings.end(), warnings.begin(), warnings.end());
        cached = cache_.emplace(file, loaded).first;
        for (const auto& warning : nonChildArcWarnings(*loaded)) warnOnce(warning);
    }
    const auto& messages = cached->second->loadMessages();
    result_.messages.insert(result_.messages.end(), messages.begin(), messages.end());
    return *cached->second;
}

// Loads every .txt file of the group and returns the paths of the listed members with a weight
// above 0, in the order of the files. Files whose hierarchy is not a listed member are passed
// over; listed members without a file give a message, not a failure.
std::vector<std::string> GroupSolver::activeFiles(const GroupInfo& group, const std::map<std::string, double>& weights) {
    std::vector<std::string> found;
    std::vector<std::string> files;
    std::vector<std::string> active;
    std::map<std::string, std::string> declaredBy;  // member -> its file
    for (const auto& path : group.files(".txt")) {
        const Hierarchy& m = member(path.string());
        found.push_back(m.name());
        if (!contains(group.members(), m.name())) continue;
        // emplace leaves an earlier entry in place and returns it, so `first` names the other file
        // in the message. This comes before the weight test: two files for one member fail even at
        // weight 0.
        const auto [first, fresh] = declaredBy.emplace(m.name(), path.string());
        if (!fresh) {
            throw Failure("\n  Input error! The member '" + m.name() + "' is declared by two files: " + first->second +
                              " and " + path.string() + ".\n",
                          Channel::out, m.name());
        }
        // A member of weight 0 adds nothing to the group, so its levels are not checked and a
        // single-level hierarchy is accepted from it.
        if (weightOf(weights, m.name()) > 0) {
            checkMemberLevels(m, path.string());
            files.push_back(path.string());
            active.push_back(m.name());
        }
        // Stands outside the weight test, so members of weight 0 must have matching alternatives
        // too.
        if (group.gtype() == "dual" || group.method() == "iterate") checkAlternativesAreMembers(m, group);
    }
    std::vector<std::string> listed = group.members();
    // std::set_difference needs both ranges sorted. Listed A, B, C against found A, C, X leaves B
    // as missing; a member that has a file but weight 0 does not count as missing.
    std::sort(listed.begin(), listed.end());
    std::sort(found.begin(), found.end());
    std::vector<std::string> missing;
    std::set_difference(listed.begin(), listed.end(), found.begin(), found.end(), std::back_inserter(missing));
    if (!missing.empty()) {
        result_.messages.push_back("#  Warning! The members '{" + sjoin(missing, ',') +
                                   "}' have not defined their hierarchy ... avoiding.\n\n  Active members: {" +
                                   sjoin(active, ',') + "}\n");
    }
    // checkActiveMembers takes the front of this list, and the joined name is built from it, so it
    // must not be empty.
    if (files.empty()) {
        throw Failure("\n  Input error! The group has no active member (a member with a hierarchy file and a "
                      "weight > 0).\n");
    }
    return files;
}

// Solves one active member and returns its flow, ready for joining: named after the member, with
// alternatives' names as vertices and scaled by the member's weight. On the way it records the
// method, the member's own result and whatever the draws and the diagnosis need later.
std::shared_ptr<Flow> GroupSolver::memberFlow(const std::string& file, const std::map<std::string, double>& weights,
                                              const GroupInfo& group) {
    auto copy = std::make_shared<Hierarchy>(member(file));  // to be changed and solved
    Hierarchy& m = *copy;
    const double weight = weightOf(weights, m.name());
    result_.memberMethods.push_back(m.name() + ":" + memberSettings_.aggregationOf(m.aggregation()));
    // The member's judgements on itself must go before the solve, or they would count in its flow.
    if (group.gtype() == "dual") dropSelfJudgements(m);
    m.normalizeInitialWeights();
    std::vector<LevelResult> levels;
    m.solveLevels(memberSettings_, levels);
    std::shared_ptr<Flow> flow = m.lastLevelFlow();
    // Both are needed: the flow itself is joined to the group, and the last level's result is
    // moved from below.
    if (!flow || levels.empty() || !levels.back().flow) {
        throw Failure("\n  Input error! The hierarchy of member '" + m.name() + "' gives no flow on alternatives.\n");
    }
    if (memberSettings_.uncertainty.enabled) {
        // Prepared before the flow is scaled by the member's weight.
        memberDraws_.push_back({copy, m.prepareInflowDraws(levels, memberSettings_), weight, m.levelNodeNames(m.lastLevel())});
    }
    // Moving the result out empties the last level's entry, so the draws above, which read
    // `levels`, have to be prepared first. In an iterated group a later step replaces the member's
    // earlier result.
    result_.members[m.name()] = byName(std::move(*levels.back().flow), m);
    flow->rename(m.name());
    // Vertices are named by alternative, so members that list the alternatives in different orders
    // still meet at the same vertices. checkMemberLevels has made sure that no name occurs twice.
    flow->setVertexNames(m.levelNodeNames(m.lastLevel()));
    // Scales the flow in place, after the member's own result was taken. The diagnosis below
    // therefore keeps the scaled flow, the same object that is joined to the group.
    if (weight != 1) flow->multiply(weight);
    if (memberSettings_.diagnose.enabled) {
        memberFlows_.emplace_back(m.name(), flow);
        memberJudgements_.push_back({m.name(), m.levelSources(m.lastLevel()), flow->vertexNames(), weight, flow->aggregation()});
    }
    return flow;
}

// aggregate runs again at each step of an iterated group, and without this test every step would
// add the same warning.
void GroupSolver::warnOnce(const std::string& warning) {
    if (!contains(result_.warnings, warning)) result_.warnings.push_back(warning);
}

// Every active member's final aggregation method must be known before anything is solved.
// The group is solved with the first active member's base; members with another base are
// named in a warning.
double GroupSolver::checkActiveMembers(const std::vector<std::string>& files) {
    // activeFiles has put each of these files in the cache, so `at` finds them, and the cache
    // keeps the pointers valid.
    std::vector<const Hierarchy*> active;
    for (const auto& file : files) active.push_back(cache_.at(file).get());
    for (const Hierarchy* m : active) Edgelist::checkAggregation(override_ != "undef" ? override_ : m->aggregation());
    const double base = active.front()->base();
    std::vector<std::string> others;
    // The bases are compared exactly. With bases 2, 2 and 1.5 the first member sets 2 and only the
    // third is named in the warning.
    for (const Hierarchy* m : active) {
        if (m->base() != base) others.push_back(m->name() + " (" + formatDouble(m->base()) + ")");
    }
    if (!others.empty()) {
        warnOnce("Warning: the members " + sjoin(others, ',') + " have another base than " + active.front()->name() +
                 ": the group is solved with " + active.front()->name() + "'s base " + formatDouble(base) + ".\n");
    }
    return base;
}

// One full pass: weights, checks, the members' solves and the group's solve, in this order. It
// returns the solved group flow and leaves the caller to store its result.
std::shared_ptr<Flow> GroupSolver::aggregate(const GroupInfo& group) {
    const std::map<std::string, double> weights = normalizedMemberWeights(group);
    // Gains one entry for each aggregation and so keeps the history of an iteration; the lists
    // cleared next hold the current step only.
    result_.memberWeights.push_back(weights);
    result_.memberMethods.clear();
    memberFlows_.clear();
    memberJudgements_.clear();
    memberDraws_.clear();
    auto flow = std::make_shared<Flow>("Group");
    const std::string method = override_ != "undef" ? override_ : group.aggregation();
    flow->setAggregation(method);
    std::string joinedNames;
    const std::vector<std::string> files = activeFiles(group, weights);
    // Must follow activeFiles, which fills the cache, and precede the loop, so that an unknown
    // method of any active member stops the run before the first solve.
    result_.base = checkActiveMembers(files);
    for (const auto& file : files) {
        std::shared_ptr<Flow> m = memberFlow(file, weights, group);
        flow->joinEdges(*m);
        joinedNames += "+" + m->name();
    }
    // Drops the leading plus sign: members A and B give "+A+B" and then "A+B".
    joinedNames.erase(0, 1);
    flow->rename(joinedNames);
    flow->setAggregation(method);
    // The base has to be in place before the solve, as the group is to be solved with the one
    // reported in the result.
    flow->setBase(result_.base);
    flow->makeFlow();
    flow->solve();
    result_.groupMethod = method;
    return flow;
}

// Compares each member's flow with the potentials of the joined result. It relies on memberFlows_
// and memberJudgements_, which memberFlow fills only when the diagnosis is enabled.
void GroupSolver::diagnoseGroup(const Flow& flow) const {
    if (!memberSettings_.diagnose.enabled || !result_.joined) return;
    diagnoseFlow(flow, *result_.joined, memberSettings_.diagnose,
                 joinSources(memberJudgements_, flow.vertexNames(), flow.aggregation()));
    // The potentials of all components go into one map keyed by alternative, as a member's flow
    // may touch vertices of several components.
    std::map<std::string, double> potentials;
    for (const ComponentResult& c : result_.joined->components) potentials.insert(c.potentials.begin(), c.potentials.end());
    result_.agreement.clear();
    for (const auto& [name, memberFlow] : memberFlows_) {
        // The index starts as NaN and stays so for a member whose result has no component.
        MemberAgreement agreement{name, flowAgreement(*memberFlow, potentials), std::nan("")};
        auto member = result_.members.find(name);
        if (member != result_.members.end() && !member->second.components.empty()) {
            // Only the member's first component supplies the index: the one from its diagnostics
            // if there are any, otherwise its plain inconsistency value.
            const ComponentResult& first = member->second.components.front();
            agreement.index = first.diagnostics ? first.diagnostics->index : first.inc;
        }
        result_.agreement.push_back(agreement);
    }
    // Largest angle first; members with equal angles stay in the order in which they were solved.
    std::stable_sort(result_.agreement.begin(), result_.agreement.end(),
                     [](const MemberAgreement& a, const MemberAgreement& b) { return a.angle > b.angle; });
}

}  // namespace

// Finds the member among its own alternatives by name and drops the judgements on that position.
// It changes the hierarchy it is given, so a caller that needs the full one must pass a copy, as
// memberFlow does.
void dropSelfJudgements(Hierarchy& member) {
    const std::vector<std::string> names = member.levelNodeNames(member.lastLevel());
    auto self = std::find(names.begin(), names.end(), member.name());
    if (self == names.end()) throw Failure("  Can't find element '" + member.name() + "' in last level\n\n");
    // Places within a level count from 1 while the index counts from 0: a member that is second on
    // last level 3 has the position (3, 2).
    const std::string position =
        formatPosition({member.lastLevel(), static_cast<int>(self - names.begin()) + 1});
    member.dropJudgementsOn(position);
}

// Copies the weights as read, before any normalisation or iteration; solveGroup does not touch
// this record.
void loadGroup(GroupInfo& info, RunResult& run) {
    info.load();
    run.name = info.name();
    run.group.loaded = true;
    run.group.gtype = info.gtype();
    run.group.method = info.method();
    run.group.initialWeights = info.weights();
}

// A group that is not iterated needs one aggregation. An iterated one repeats it to a fixed point,
// and the same steps then finish both: result, uncertainty, propagation, diagnosis.
void solveGroup(const GroupInfo& info, const SolveSettings& settings, GroupResult& result) {
    const UncertaintyOptions& uncertainty = settings.uncertainty;
    GroupSolver solver(settings.aggregation.empty() ? "undef" : settings.aggregation, result, settings);
    if (info.method() != "iterate") {
        std::shared_ptr<Flow> flow = solver.aggregate(info);
        // The joined result has to be stored before the three calls below: the estimate is written
        // to it, and the other two return at once or do nothing without it.
        result.joined = takeResult(*flow);
        if (uncertainty.enabled) estimateUncertainty(*flow, *result.joined, uncertainty);
        solver.propagate(*flow);
        solver.diagnoseGroup(*flow);
        return;
    }
    // The iteration overwrites the weights, so it works on its own copy of the group.
    GroupInfo group = info;
    // Kept outside the loop so that the flow of the last step is there to be reported.
    std::shared_ptr<Flow> flow;
    double distance = 0;
    // Up to one more aggregation than updates of the weights.
    const int settled = iterateToFixedPoint(maxFixedPointSteps + 1, [&](int) {
        // Copied before resetWeights below replaces them; the distance compares the weights going
        // into the step with those coming out.
        std::map<std::string, double> previous = group.weights();
        flow = solver.aggregate(group);
        // The flow's weights are keyed by alternative and can serve as member weights because
        // activeFiles has checked that the alternatives of an iterated group are its members.
        std::map<std::string, double> current = flow->weights().toMap();
        distance = euclideanDistance(previous, current);
        group.resetWeights(current);
        return distance;
    });
    if (settled == 0) throw Failure("  Max step: " + std::to_string(maxFixedPointSteps) + " achieved.\n");
    // The first aggregation uses the given weights, so the step that settles follows one update
    // fewer than its number: settling at the third aggregation gives 2.
    result.fixedPointStep = settled - 1;
    result.fixedPointDistance = distance;
    // Result, uncertainty and diagnosis are worked out once, for the settled flow, and not at each
    // step.
    result.joined = takeResult(*flow);
    if (uncertainty.enabled) estimateUncertainty(*flow, *result.joined, uncertainty);
    solver.propagate(*flow);
    solver.diagnoseGroup(*flow);
}
