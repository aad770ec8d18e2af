#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "report/CsvReport.h"

// Only a position of two whole numbers splits into level and place; a member's or a table's
// name with a dot in it stays whole in the name column.
TEST(CsvReport, PositionSplitsIntoLevelAndPlaceOnly) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2.10", "2,10"}, {"2.1", "2,1"}, {"101.12", "101,12"}, {"", ","},     {"ann", ","},
        {"ann.smith", ","}, {"2.", ","},  {".3", ","},          {"2.1.3", ","}, {"v1.2", ","}};
    for (const auto& [position, fields] : cases) EXPECT_EQ(fields, csvPosition(position)) << position;
}
