// HierarchyFile: the reader of a hierarchy description file. load() reads the file's statements,
// checks their keys and braces and hands each one to the reader of its section, found in the
// table of sections (`Section`), which --check reads by too; the hierarchy then takes the
// sections over through the accessors. A fault fails with the report's message, located at
// the line where its item (or its statement) is written.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "input/Statements.h"
#include "text/NameGroups.h"
#include "text/NodeNames.h"
#include "text/Scale.h"

class FailureLog;

class HierarchyFile {
public:
    explicit HierarchyFile(InputFile input);

    // Reads the whole file; fails at the first fault.
    void load();
    // Reads every judgement on `scale` whatever the file's scale statement says (--scale);
    // before load().
    void setScale(Scale scale);

    // The keys a statement of a hierarchy file or of group.info may have, in the table's order.
    static const std::vector<std::string>& reservedWords();

    // With a log (--check), an item of a list that fails (a weight, a flow norm, a parent's
    // arc list, a name in children that names no node) goes to the log and the list is read
    // on without it; once an arc list failed,
    // parents without preferences are not judged (it may have been meant for any of them).
    void logItemFailures(FailureLog* log) { log_ = log; }
    // Notes the line of the first statement of each key (load() does it for its statements).
    void noteSections(const std::vector<Statement>& statements);
    // Reads one statement's value (without its outer braces; by value, so that a long one is
    // moved along rather than copied) by the reader of section `key`, once the section it
    // needs is read; a failure is located at `at`. A key of group.info reads nothing.
    void readSection(const std::string& key, std::string value, const StatementPlace& at);
    // Fails at `at` when a parent (a key of children()) has no preferences (none judged after
    // a logged failure of an arc list).
    void checkParentsHavePreferences(const StatementPlace& at) const;

    // What the file gives.
    const std::string& fileName() const { return input_.name(); }
    const InputFile& input() const { return input_; }
    const std::string& name() const { return name_; }
    const std::string& base() const { return base_; }
    const std::string& htype() const { return htype_; }
    const std::vector<std::string>& levels() const { return levels_; }
    const NameGroups& structure() const { return structure_; }
    const NameGroups& children() const { return children_; }
    const std::multimap<std::string, std::string>& preferences() const { return preferences_; }
    const std::map<std::string, double>& initialWeights() const { return initWeights_; }
    const std::map<std::string, double>& flowNorms() const { return flowNorms_; }
    const std::string& aggregation() const { return aggregation_; }
    Scale scale() const { return scale_; }
    // The line of the first statement of `section`, 0 when there is none.
    std::size_t sectionLine(const std::string& section) const;
    // Hands the structure over (the hierarchy takes the node names); structure() is then empty.
    NameGroups takeStructure() { return std::move(structure_); }

private:
    // One section of the file: its key, its reader (none for a key of group.info) and the
    // section that must be read before it, with the message when it is not.
    struct Section {
        const char* key;
        void (HierarchyFile::*read)(std::string value, const StatementPlace& at);
        const char* after;    // the key of that section, nullptr for none
        const char* missing;  // the message when it is not read yet
    };
    static const std::vector<Section>& sections();
    static int sectionIndex(const std::string& key);

    void loadFile();
    bool isRead(const char* key) const;

    void readName(std::string value, const StatementPlace& at);
    void readBase(std::string value, const StatementPlace& at);
    void readScale(std::string value, const StatementPlace& at);
    void readLevels(std::string value, const StatementPlace& at);
    void readStructure(std::string value, const StatementPlace& at);
    void readWeights(std::string value, const StatementPlace& at);
    void readFlowNorms(std::string value, const StatementPlace& at);
    void readChildren(std::string value, const StatementPlace& at);
    void readPreferences(std::string value, const StatementPlace& at);
    void readAggregation(std::string value, const StatementPlace& at);
    void readHtype(std::string value, const StatementPlace& at);

    // Adds the members of every group "name:{m1,m2}" of `value` to `groups` under the name,
    // in written order, and returns the group names; `section` names the section in the
    // message about a group without its braced list.
    // With `positions`, every group name and member is resolved first (resolvePosition).
    std::vector<std::string> readGroups(std::string value, const std::string& section, NameGroups& groups,
                                        const StatementPlace& at, bool positions = false);
    // Cuts one arc list's group "parent:{arcs}" and checks it; returns (parent, arcs).
    std::pair<std::string, std::string> preferenceGroup(std::string group, const std::vector<std::string>& parents,
                                                        const StatementPlace& at);
    // A text written where a position belongs, made the position it stands for (NodeNames:
    // a node's unique name becomes its position); a failure is located at `at`. The names
    // are those of the structure read so far, gathered the first time a text is not a
    // position.
    void resolvePosition(std::string& text, const StatementPlace& at);

    InputFile input_;                         // the description file
    std::string name_;
    std::string base_;                        // kept as text; the hierarchy converts it
    std::string htype_;
    std::vector<std::string> levels_;         // level names in file order
    NameGroups structure_;                    // level name -> node names
    NameGroups children_;                     // parent -> children
    // parent -> arc list "(a,b):2,(b,c):1" as written (one entry per list, in file order);
    // arcText::forEachArc walks a list's arcs
    std::multimap<std::string, std::string> preferences_;
    std::map<std::string, double> initWeights_;  // node -> initial weight
    std::map<std::string, double> flowNorms_;    // parent -> flow norm (0: none given)
    std::set<std::string> normsGiven_;          // parents a "flownorm" statement gave a norm
    std::string aggregation_;
    Scale scale_ = Scale::intensity;
    bool scaleGiven_ = false;                 // --scale fixed it: the file's statement is checked only
    std::optional<NodeNames> names_;          // of the structure read so far, once a text needs it
    FailureLog* log_ = nullptr;                // where item failures go, null: they end the read
    std::set<std::string> unreadParents_;      // parents as written of the arc lists that failed (logged)
    std::map<std::string, std::size_t> sectionLines_;  // section key -> line of its first statement
    std::vector<bool> read_;                           // by section index: a statement of it was read
};
