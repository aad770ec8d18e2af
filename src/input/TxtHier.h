// TxtHier: the reader of a hierarchy description file. loadText turns the file into
// statements ("key:{value}"), checks their keys and braces and hands each one to the
// loader of its section; the hierarchy then takes the public fields over.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

class TxtHier {
public:
    std::string name_;
    std::string fileName_;                    // the description file, given to the constructor
    std::vector<std::string> reservedWords_;  // the keys a statement may have
    std::string base_;                        // kept as text; the hierarchy converts it
    std::string htype_;
    std::vector<std::string> s_levels_;                 // level names in file order
    std::multimap<std::string, std::string> structure_;    // level name -> node name
    std::multimap<std::string, std::string> children_;     // parent -> child
    // parent -> arc list "(a,b):2,(b,c):1" as written (one entry per list, in file order);
    // texS::arcTexts cuts a list into its arc texts
    std::multimap<std::string, std::string> preferences_;
    std::map<std::string, double> initWeights_;            // node -> initial weight
    std::map<std::string, double> flownorm_;               // parent -> flow norm (0: none given)
    std::string aggregation_;
    std::map<std::string, bool> loadFlags_;  // loaded sections, keyed by section key

    explicit TxtHier(std::string fileName);
    virtual ~TxtHier() = default;

    // Reads the file (fileName_ when `fileName` is empty) and returns its statements:
    // blanks, tabs and comments removed, lines joined, the text cut at ";".
    virtual std::vector<std::string> preloadText(const std::string& fileName);
    // Reads the whole file into the fields, or ends the run with a message.
    void loadText(bool quiet);

    // Ends the run unless there are statements and every key is a reserved word.
    void testLines(const std::vector<std::string>& statements) const;
    bool isReservedWord(const std::string& word) const;
    // Throws a plain character string when the braces are absent or unbalanced in number.
    void checkParentheses(const std::string& statement) const;
    // checkParentheses on the statement numbered `number` (from 1); a brace problem is
    // reported on standard error with the statement and its number, and ends the run.
    void checkStatementBraces(const std::string& statement, std::size_t number) const;
    // "key:{value}" -> (key, value): blanks deleted, the value's outer characters dropped.
    std::pair<std::string, std::string> splitDictPair(const std::string& text) const;
    // The same, reusing the text's storage for the value.
    std::pair<std::string, std::string> splitDictPair(std::string&& text) const;

    // Section loaders: each takes the statement's value without its outer braces (by
    // value, so that a long one is moved along rather than copied).
    void loadName(std::string value, bool quiet);
    void loadBase(std::string value, bool quiet);
    void setHtype(const std::string& htype);
    void loadLevels(std::string value, bool quiet);
    void loadStructure(std::string value, bool quiet);
    void loadChildren(std::string value, bool quiet);
    void loadWeights(std::string value, bool quiet);
    void loadFlowNorm(std::string value, bool quiet);
    void loadPreferences(std::string value, bool quiet);
    void loadAggregationMethod(std::string value, bool quiet);
    // Cuts one parent's arc list "(a,b):1,(b,c):2" into arc texts.
    std::vector<std::string> splitPref(std::string prefs, bool quiet) const;

    // Ends the run when a section that a plain hierarchy needs was not loaded.
    void checkLoadings(bool quiet) const;
    // Ends the run when a parent (a key of children_) has no preferences.
    void checkParentsHavePreferences() const;

    void showBase() const;
    void showLoadings() const;

private:
    bool isLoaded(const std::string& key) const;
    // Inserts every group "name:{m1,m2}" of `value` into `groups` as (name, member) in
    // written order and returns the group names; `section` names the section in the
    // message about a group without its braced list.
    std::vector<std::string> loadGroups(std::string value, const std::string& section,
                                        std::multimap<std::string, std::string>& groups) const;
};

// Reports a malformed item of a description file: "\nInput error! <what>: \n<item>" and an
// empty line on standard output, then ends the run.
[[noreturn]] void inputError(const std::string& what, const std::string& item);
