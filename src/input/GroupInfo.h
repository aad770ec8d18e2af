// GroupInfo: the reader of a group folder. "group.info" names the members (decision makers),
// their weights, the group's aggregation method, type and solution method; the folder's
// ".txt" files are the members' hierarchy files. Read by the group aggregation.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class GroupInfo {
public:
    std::string folder;                     // the folder text as given, prefix of "group.info"
    std::string name;                       // "name" key
    std::string gtype;                      // "" or "dual"
    std::vector<std::string> members;       // member names, in the written order
    std::string interface;                  // stored only
    std::map<std::string, double> weights;  // member -> weight (as read, then reset by iteration)
    std::string aggmethod;                  // group aggregation method
    std::string method;                     // "", "onestep" or "iterate"

    explicit GroupInfo(std::string folderText);

    // Reads "group.info" from the folder.
    void load();
    // The folder's files with the given extension, in ascending file-name order; fails when
    // the folder is not one.
    std::vector<std::filesystem::path> files(const std::string& extension) const;
    // Sets every member's weight to its value in `w` (0 when absent); adds no member.
    void resetWeights(const std::map<std::string, double>& w);

private:
    void loadKey(const std::string& key, std::string value);
    void loadWeights(const std::string& value);
    void loadAggMethod(const std::string& value);
    void loadType(const std::string& value);
    void loadMethod(const std::string& value);

    bool aggregationLoaded_ = false;
};
