// The arc lists of a large file are read in pieces on several threads: the edge lists and
// the failure reported must be those of a reading on one thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hierarchy/Hierarchy.h"
#include "test_support.h"
#include "text/Failure.h"

namespace {

constexpr int kAlternatives = 2000;

// One goal over 2,000 alternatives with about 150,000 arcs (over 2 MB of arc text),
// where the arcs at the given places are replaced by `bad` ones.
std::string largeFile(const std::vector<std::pair<std::size_t, std::string>>& bad) {
    std::string names, arcs;
    for (int a = 1; a <= kAlternatives; ++a) names += (a > 1 ? "," : "") + std::string("a") + std::to_string(a);
    std::size_t count = 0;
    for (int a = 1; a <= kAlternatives; ++a) {
        for (int step = 1; step <= 75; ++step, ++count) {
            std::string arc = "(2." + std::to_string(a) + ",2." + std::to_string((a + step * 7) % kAlternatives + 1) +
                              "):" + std::to_string(step % 9) + "." + std::to_string(a % 97);
            for (const auto& [place, text] : bad) {
                if (place == count) arc = text;
            }
            arcs += (count > 0 ? "," : "") + arc;
        }
    }
    std::string children;
    for (int a = 1; a <= kAlternatives; ++a) children += (a > 1 ? ",2." : "2.") + std::to_string(a);
    return "name:{L};base:{2};levels:{G,A};structure:{G:{g},A:{" + names + "}};children:{1.1:{" + children +
           "}};weight:{1.1:1};preferences:{1.1:{" + arcs +
           "}};aggregation:{sum};htype:{top-down};";
}

std::filesystem::path write(const std::string& text, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
    std::ofstream(path) << text;
    return path;
}

Edgelist arcsWith(const std::filesystem::path& path, int threads) {
    setThreads(threads);
    Hierarchy h(path.string());
    h.load();
    return h.preferences().at(h.nodeIndex("1.1"));
}

std::string failureWith(const std::filesystem::path& path, int threads) {
    setThreads(threads);
    Hierarchy h(path.string());
    try {
        h.load();
    } catch (const Failure& failure) {
        return failure.source().item + "|" + failure.message();
    }
    return "no failure";
}

}  // namespace

TEST(HierarchyParallelRead, ArcsAsOneThreadReadsThem) {
    const auto path = write(largeFile({}), "korvan-parallel-read.txt");
    const Edgelist one = arcsWith(path, 1);
    for (int threads : {2, 3, 8}) {
        const Edgelist many = arcsWith(path, threads);
        EXPECT_EQ(many.arcs().heads, one.arcs().heads) << threads;
        EXPECT_EQ(many.arcs().tails, one.arcs().tails) << threads;
        EXPECT_EQ(many.arcs().values, one.arcs().values) << threads;
    }
    EXPECT_EQ(one.arcCount(), std::size_t{kAlternatives} * 75);
    setThreads(2);
    std::filesystem::remove(path);
}

// Faulty arcs in different pieces: the failure a reading in order meets first is reported,
// on any thread count. The reader checks every arc's pair before any arc's number.
TEST(HierarchyParallelRead, FirstFailureInTheFileIsReported) {
    struct Case {
        std::vector<std::pair<std::size_t, std::string>> bad;
        std::string item;  // the start of the item of the failure reported
    };
    const std::vector<Case> cases = {
        // a position past the level's end, and an arc end on the parent's own level
        {{{60000, "(2.5,2.9999):1"}, {100000, "(2.5,1.1):1"}}, "2.9999|"},
        {{{30000, "(2.5,1.1):1"}, {140000, "(2.5,2.9999):1"}}, "1.1|"},
        {{{149999, "(2.5,2.9999):1"}}, "2.9999|"},
        // a number that is not one early (no comma ends an arc after it, so the arc runs on
        // into the next), then a pair of three ends or another such number late
        {{{20000, "(2.5,2.6):1x"}, {140000, "(2.5,2.6,2.7):1"}}, "(2.5,2.6,2.7):1|"},
        {{{20000, "(2.5,2.6):1x"}, {140000, "(2.5,2.6):2y"}}, "(2.5,2.6):1x,(2."},
        // the list's own checks, counted in pieces: an arc without its intensity, then
        // unbalanced pairs and a missing ":" late in the list
        {{{75000, "(2.5,2.6):"}, {149000, "(2.5,2.6:1"}}, "1.1:{(2."},
        {{{140000, "(2.5,2.6:1"}}, "|  Pairs are not balanced"},
        {{{140000, "(2.5,2.6)1"}}, "|  Missing ':'"},
    };
    for (const Case& c : cases) {
        const auto path = write(largeFile(c.bad), "korvan-parallel-fail.txt");
        const std::string expected = failureWith(path, 1);
        EXPECT_EQ(expected.substr(0, c.item.size()), c.item) << expected;
        for (int threads : {2, 5}) EXPECT_EQ(failureWith(path, threads), expected) << threads;
        std::filesystem::remove(path);
    }
    setThreads(2);
}
