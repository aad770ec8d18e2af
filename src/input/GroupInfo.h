// GroupInfo: the reader of a group folder. "group.info" names the members (decision makers),
// their weights, the group's aggregation method, type and solution method; the folder's
// ".txt" files are the members' hierarchy files. Read by the group aggregation.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct StatementPlace;

class GroupInfo {
public:
    explicit GroupInfo(std::string folderText);

    // Reads "group.info" from the folder.
    void load();
    // The folder's files with the given extension, in ascending file-name order; fails when
    // the folder is not one.
    std::vector<std::filesystem::path> files(const std::string& extension) const;
    // Sets every member's weight to its value in `w` (0 when absent); adds no member.
    void resetWeights(const std::map<std::string, double>& w);

    // What group.info gives.
    const std::string& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    const std::string& gtype() const { return gtype_; }
    const std::vector<std::string>& members() const { return members_; }
    const std::map<std::string, double>& weights() const { return weights_; }
    const std::string& aggregation() const { return aggregation_; }
    const std::string& method() const { return method_; }

private:
    void readKey(const std::string& key, std::string value, const StatementPlace& at);
    void readWeights(std::string value, const StatementPlace& at);
    void readAggregation(const std::string& value);
    void readType(const std::string& value, const StatementPlace& at);
    void readMethod(const std::string& value, const StatementPlace& at);

    std::string folder_;                     // the folder text as given, prefix of "group.info"
    std::string name_;                       // "name" key
    std::string gtype_;                      // "" or "dual"
    std::vector<std::string> members_;       // member names, in the written order
    std::map<std::string, double> weights_;  // member -> weight (as read, then reset by iteration)
    std::string aggregation_;                // group aggregation method
    std::string method_;                     // "", "onestep" or "iterate"
    bool aggregationRead_ = false;
};
