// Group aggregation: every member's hierarchy is solved, its last-level flow scaled by
// the member's weight, and the flows joined into one group flow on the common
// alternatives; with the method "iterate" the group weights of the members are fed back
// as member weights until they settle.
#include <algorithm>
#include <iostream>
#include <set>

#include "analyses/TxtGroup.h"
#include "hierarchy/Hierarchy.h"
#include "text/maps.h"
#include "text/stop.h"
#include "text/strings.h"

namespace {

const int maxGroupSteps = 50;
const double fixedPointError = 1e-10;

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// In a dual group or an iterated one the alternatives are the members themselves.
void checkAlternativesAreMembers(const Hierarchy& member, const TxtGroup& group) {
    if (member.lastlevelNodesnames_ == group.members) return;
    std::cout << " Alternative names error!\n" << "  DM " << member.name_ << ". Please correct." << std::endl;
    std::cout << "   - info " << " members: " << sjoin(group.members, ',') << std::endl;
    std::cout << "   - " << member.name_ << "  vnames: " << sjoin(member.lastlevelNodesnames_, ',') << "\n"
              << std::endl;
    std::cout << "\n  The group is not of dual type.\n" << std::endl;
    stop(1);
}

// A member's result is the flow on its last level: it needs a second level, and
// alternatives that its name list tells apart (group flows key vertices by name).
void checkMemberLevels(const Hierarchy& member, const std::string& file) {
    if (member.levelsIdx_.size() < 2) {
        std::cout << "\n  Input error! The hierarchy of member '" << member.name_ << "' (" << file
                  << ") has a single level: it gives no flow on alternatives." << std::endl;
        stop(1);
    }
    std::set<std::string> seen;
    for (const auto& name : member.lastlevelNodesnames_) {
        if (!seen.insert(name).second) {
            std::cout << "\n  Input error! Member '" << member.name_ << "' names the alternative '" << name
                      << "' twice." << std::endl;
            stop(1);
        }
    }
}

std::map<std::string, double> normalizedMemberWeights(const TxtGroup& group) {
    std::map<std::string, double> weights = group.weights;
    double sum = 0;
    for (const auto& kv : weights) sum += kv.second;
    if (sum == 0) {
        std::cout << "\n  Input error! The member weights of the group sum to 0." << std::endl;
        stop(1);
    }
    normalize_map_weight(weights);
    return weights;
}

}  // namespace

const Hierarchy& Hierarchy::cachedMember(const std::string& file) {
    auto cached = memberCache_.find(file);
    if (cached == memberCache_.end()) {
        auto member = std::make_shared<Hierarchy>(file);
        member->loadTxt(true);
        return *memberCache_.emplace(file, member).first->second;
    }
    cached->second->warnInvalidHtype(cached->second->htype_);
    return *cached->second;
}

TxtGroup Hierarchy::loadGroup(const std::string& folder) {
    TxtGroup group(folder);
    group.loadInfo();
    setName(group.name_, true);
    return group;
}

std::shared_ptr<Flow> Hierarchy::aggregateMembers(TxtGroup group) {
    std::vector<std::filesystem::path> files = group.groupFiles(".txt");
    std::map<std::string, double> weights = normalizedMemberWeights(group);
    setMemberWeight(weights);
    auto flow = std::make_shared<Flow>("Group");
    std::string joinedNames = "Group";
    const std::string method = aggmethod_ != "undef" ? aggmethod_ : group.aggmethod;
    flow->setAggmethod(method);

    std::vector<std::string> found;
    std::vector<std::string> activeFiles;
    std::vector<std::string> activeMembers;
    for (const auto& file : files) {
        const Hierarchy& member = cachedMember(file.string());
        found.push_back(member.name_);
        if (!contains(group.members, member.name_)) continue;
        if (weights[member.name_] > 0) {
            checkMemberLevels(member, file.string());
            activeFiles.push_back(file.string());
            activeMembers.push_back(member.name_);
        }
        if (group.gtype == "dual" || group.method == "iterate") checkAlternativesAreMembers(member, group);
    }

    std::vector<std::string> sortedMembers = group.members;
    std::sort(sortedMembers.begin(), sortedMembers.end());
    std::sort(found.begin(), found.end());
    std::vector<std::string> missing = difference_sets(sortedMembers, found);
    if (!missing.empty()) {
        std::cout << "#  Warning! The members '";
        cprint(missing, ",");
        std::cout << "' have not defined their hierarchy ... avoiding.\n" << std::endl;
        std::cout << "  Active members: ";
        cprint(activeMembers, ",");
        std::cout << std::endl;
    }
    if (activeFiles.empty()) {
        std::cout << "\n  Input error! The group has no active member (a member with a hierarchy file and a "
                     "weight > 0)." << std::endl;
        stop(1);
    }

    for (const auto& file : activeFiles) {
        Hierarchy member = cachedMember(file);  // a copy, to be changed and solved
        double weight = weights[member.name_];
        if (aggmethod_ != "undef") member.setAggmethod(aggmethod_, true);
        const std::string memberMethod = member.aggmethod_;
        if (group.gtype == "dual") member.reduceGroupSelfPriorities(group);
        member.solve(true);
        flow->addAttr("aggmethod", member.name_ + ":" + memberMethod);
        std::shared_ptr<Flow> memberFlow = member.getLastLevelFlow();
        memberFlow->fname_ = member.name_;
        memberFlow->setName(member.name_);
        memberFlow->setVnames(member.lastlevelNodesnames_);
        auto norm = fnorm_.find(0);
        if (norm != fnorm_.end() && norm->second > 0) memberFlow->normalize(norm->second);
        if (weight != 1) memberFlow->multiply(weight);
        flow->joinEdges(memberFlow);
        joinedNames += "+" + memberFlow->getName();
    }
    joinedNames.erase(0, 6);
    flow->fname_ = joinedNames;
    flow->setName(joinedNames);
    flow->addAttr("aggm_g", method);
    flow->setAggmethod(method);
    flow->makeFlow();
    return flow;
}

// Removes a member's judgements about itself: its links to its parents and every arc
// that touches its own alternative, also when no arc of a parent is left.
void Hierarchy::reduceGroupSelfPriorities(const TxtGroup&) {
    auto self = std::find(lastlevelNodesnames_.begin(), lastlevelNodesnames_.end(), name_);
    if (self == lastlevelNodesnames_.end()) {
        std::cout << "  Can't find element '" << name_ << "' in last level\n" << std::endl;
        stop(1);
    }
    const std::string position =
        std::to_string(lastLevel_) + "." + std::to_string(self - lastlevelNodesnames_.begin() + 1);
    const int node = nodeIndex(position);

    std::vector<int> nodeParents = getKeyValues(parents_, node);
    for (int parent : nodeParents) {
        auto up = parents_.equal_range(node);
        for (auto it = up.first; it != up.second; ++it) {
            if (it->second == parent) {
                parents_.erase(it);
                break;
            }
        }
        auto down = children_.equal_range(parent);
        for (auto it = down.first; it != down.second; ++it) {
            if (it->second == node) {
                children_.erase(it);
                break;
            }
        }
    }

    for (auto& entry : preferences_) {
        Edgelist& arcs = entry.second;
        const std::vector<std::string>& names = arcs.getVnames();
        auto at = std::find(names.begin(), names.end(), position);
        if (at == names.end()) continue;
        const int vertex = static_cast<int>(at - names.begin());
        std::vector<int> heads;
        std::vector<int> tails;
        std::vector<double> values;
        for (std::size_t i = 0; i < arcs.idxin_.size(); ++i) {
            if (arcs.idxin_[i] == vertex || arcs.idxout_[i] == vertex) continue;
            heads.push_back(arcs.idxin_[i]);
            tails.push_back(arcs.idxout_[i]);
            values.push_back(arcs.df_[i]);
        }
        arcs.idxin_ = heads;
        arcs.idxout_ = tails;
        arcs.df_ = values;
        arcs.reload_idxin();
        arcs.reload_idxout();
        arcs.reload_df();
    }
}

std::shared_ptr<Flow> Hierarchy::solveGroup(TxtGroup group) {
    if (group.method != "iterate") {
        std::shared_ptr<Flow> flow = aggregateMembers(group);
        flow->solve(true);
        return flow;
    }
    int step = 0;
    double error = 0;
    std::shared_ptr<Flow> flow;
    for (;;) {
        std::map<std::string, double> previous = group.weights;
        flow = aggregateMembers(group);
        flow->solve(true);
        std::map<std::string, double> current = flow->weight_;
        error = euclidean_dist(previous, current);
        if (error < fixedPointError) break;
        if (step == maxGroupSteps) {
            std::cout << "  Max step: " << maxGroupSteps << " achieved." << std::endl;
            stop(1);
        }
        group.resetWeights(current);
        ++step;
    }
    std::cout << "  #   fix point  #" << std::endl;
    std::cout << "  #   step: " << step << std::endl;
    std::cout << "  #  error: " << error << "\n" << std::endl;
    return flow;
}
