// The soak run's verdict: which records fail, and the summary that says so and how to replay.
#include "soak/SoakRecord.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

TEST(SoakRecord, FailsOnErrorsButNotOnMissingResources)
{
    struct Case
    {
        SoakRecord::Kind kind;
        bool fails;
    };
    const Case cases[] = {{SoakRecord::LuaError, true},
                          {SoakRecord::Assertion, true},
                          {SoakRecord::SlowFrame, true},
                          {SoakRecord::StartFailure, true},
                          {SoakRecord::ResourceFailure, false}};
    EXPECT_TRUE(soakFailures(SoakRecord()).empty());
    for (const Case& c : cases) {
        SoakRecord record;
        record.note(c.kind, "what happened");
        EXPECT_EQ(soakFailures(record).size(), c.fails ? 1u : 0u) << SoakRecord::kindName(c.kind);
    }
}

// Memory is judged from the highest of the first five minutes to the last minute: what grows
// while the game warms up, or comes and goes with the scene shown, does not count.
TEST(SoakRecord, MemoryGrowthAfterMinuteFiveOverTenPercentFails)
{
    struct Case
    {
        std::vector<long> kb;
        bool fails;
    };
    const Case cases[] = {
        {{100, 200, 300, 400, 500}, false},             // nothing after the baseline to judge
        {{100, 100, 100, 100, 100, 110}, false},        // 10% is allowed
        {{100, 100, 100, 100, 100, 105, 111}, true},    // over 10%
        {{50, 60, 70, 80, 100, 105, 108}, false},       // the warm-up is not held against it
        {{100, 120, 100, 100, 100, 130, 125}, false},   // a scene's peak in the first minutes counts
        {{100, 120, 100, 100, 100, 130, 133}, true},    // growing past it does not
        {{100, 100, 100, 100, 1000, 900, 950}, false},  // shrinking
        {{0, 0, 0, 0, 0, 500}, false},                  // no reading to judge by
    };
    for (const Case& c : cases) {
        SoakRecord record;
        record.residentKb = c.kb;
        EXPECT_EQ(!soakFailures(record).empty(), c.fails) << c.kb.size() << " samples, last " << c.kb.back();
    }
}

TEST(SoakRecord, SummaryGivesTheVerdictTheFirstReportsAndTheReplay)
{
    SoakRecord record;
    record.seed = 42;
    record.minutes = 3;
    record.scenesVisited = {"calendar", "game"};
    EXPECT_NE(formatSoakSummary(record).find("soak: PASSED\n"), std::string::npos);
    for (int i = 0; i < 5; ++i)
        record.note(SoakRecord::LuaError, "error " + std::to_string(i));
    const std::string summary = formatSoakSummary(record);
    EXPECT_NE(summary.find("soak: FAILED: 5 Lua errors\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("-- Lua errors: error 2\n"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("error 3"), std::string::npos) << summary;
    EXPECT_NE(summary.find("scenes visited: calendar game"), std::string::npos) << summary;
    EXPECT_NE(summary.find("make soak SOAK_SEED=42 SOAK_MINUTES=3\n"), std::string::npos) << summary;
    EXPECT_GT(residentKilobytes(), 0);
}

} // namespace
} // namespace Cuv
