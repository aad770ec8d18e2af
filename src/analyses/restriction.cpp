/*
 * Turns away a root without children before building anything, then restricts the hierarchy to
 * that root as an object of its own and hands it to solveTopDown, which fills the caller's result.
 */
#include "analyses/restriction.h"

#include "text/Failure.h"

void solveRestriction(const Hierarchy& h, const SolveSettings& settings, const std::string& root,
                      TopDownResult& result, std::vector<std::string>* warnings) {
    result.root = root;
    const int node = h.nodeIndex(root);
    if (h.childLinks().count(node) == 0) {
        throw Failure("\n  Input error! Node " + root + " (" + h.nodeName(node) +
                          ") has no children: a restriction to it has nothing to solve.\n",
                      Channel::out, root);
    }
    std::vector<std::string> leftOut;
    std::shared_ptr<Hierarchy> restricted = Hierarchy::restrictedTo(h, root, &leftOut);
    // Passed on before the solve, so the warnings stand even when the solve throws.
    if (warnings) warnings->insert(warnings->end(), leftOut.begin(), leftOut.end());
    solveTopDown(*restricted, settings, result);
}
