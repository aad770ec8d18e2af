// HierarchyFile: the reader of a hierarchy description file. load() reads the file's statements,
// checks their keys and braces and hands each one to the loader of its section; the
// hierarchy then takes the fields over. A fault fails with the report's message, located at
// the line where its statement starts.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "text/NameGroups.h"

class HierarchyFile {
public:
    std::string fileName_;                    // the description file
    std::string name_;
    std::string base_;                        // kept as text; the hierarchy converts it
    std::string htype_;
    std::vector<std::string> levels_;                      // level names in file order
    NameGroups structure_;                                 // level name -> node names
    NameGroups children_;                                  // parent -> children
    // parent -> arc list "(a,b):2,(b,c):1" as written (one entry per list, in file order);
    // arcText::arcTexts cuts a list into its arc texts
    std::multimap<std::string, std::string> preferences_;
    std::map<std::string, double> initWeights_;            // node -> initial weight
    std::map<std::string, double> flownorm_;               // parent -> flow norm (0: none given)
    std::string aggregation_;
    std::map<std::string, std::size_t> sectionLines_;      // section key -> line of its first statement

    explicit HierarchyFile(std::string fileName);

    // Reads the whole file into the fields.
    void load();

    // The keys a statement of a hierarchy file or of group.info may have.
    static const std::vector<std::string>& reservedWords();
    // The line of the first statement of `section`, 0 when there is none.
    std::size_t sectionLine(const std::string& section) const;

    // Section loaders: each takes the statement's value without its outer braces (by
    // value, so that a long one is moved along rather than copied).
    void loadName(std::string value);
    void loadBase(std::string value);
    void loadLevels(std::string value);
    void loadStructure(std::string value);
    void loadChildren(std::string value);
    void loadWeights(std::string value);
    void loadFlowNorm(std::string value);
    void loadPreferences(std::string value);
    void loadAggregationMethod(std::string value);

    // Fails when a parent (a key of children_) has no preferences.
    void checkParentsHavePreferences() const;

private:
    void loadFile();
    bool isLoaded(const std::string& key) const;
    // Hands one statement's value to the loader of its key (keys of group.info are ignored).
    void loadSection(const std::string& key, std::string value);
    // Adds the members of every group "name:{m1,m2}" of `value` to `groups` under the name,
    // in written order, and returns the group names; `section` names the section in the
    // message about a group without its braced list.
    std::vector<std::string> loadGroups(std::string value, const std::string& section, NameGroups& groups) const;
    // Cuts one arc list's group "parent:{arcs}" and checks it; returns (parent, arcs).
    std::pair<std::string, std::string> preferenceGroup(std::string group,
                                                        const std::vector<std::string>& parents) const;

    std::map<std::string, bool> loadFlags_;  // loaded sections, keyed by section key
};
