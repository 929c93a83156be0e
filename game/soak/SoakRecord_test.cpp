// The soak run's verdict: which records fail, and the summary that says so and how to replay.
#include "soak/SoakRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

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
                          {SoakRecord::StalledFrame, true},
                          {SoakRecord::StartFailure, true},
                          {SoakRecord::ResourceFailure, false}};
    EXPECT_TRUE(soakFailures(SoakRecord()).empty());
    for (const Case& c : cases) {
        SoakRecord record;
        record.note(c.kind, "what happened");
        EXPECT_EQ(soakFailures(record).size(), c.fails ? 1u : 0u) << SoakRecord::kindName(c.kind);
    }
}

// A frame is slow by the game thread's CPU time, which a busy machine hardly stretches, and
// stalled by wall time only past a ceiling no loaded machine reaches: an endless loop and a frame
// blocked on a read both fail, a frame that merely waited for a core does not.
TEST(SoakRecord, FramesAreJudgedByCpuTimeWithAWallTimeCeilingForStalls)
{
    struct Case
    {
        double cpuMs, wallMs;
        FrameVerdict verdict;
        const char* what;
    };
    const FrameLimits limits; // 1 s of CPU, 30 s of wall time
    const Case cases[] = {
        {16, 17, FrameVerdict::Fine, "a frame on a quiet machine"},
        {300, 4000, FrameVerdict::Fine, "a scene's load while eight builds run beside it"},
        {900, 29000, FrameVerdict::Fine, "a long frame given a core now and then"},
        {1000, 1000, FrameVerdict::Fine, "exactly the CPU limit"},
        {1001, 1002, FrameVerdict::Slow, "a long frame on a quiet machine"},
        {5000, 60000, FrameVerdict::Slow, "an endless loop on a busy machine"},
        {30000, 30000, FrameVerdict::Slow, "an endless loop cut off at the wall-time ceiling"},
        {1, 30000, FrameVerdict::Fine, "exactly the wall-time ceiling"},
        {1, 30001, FrameVerdict::Stalled, "a blocking read"},
        {0, 120000, FrameVerdict::Stalled, "a sleep"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(judgeFrame(c.cpuMs, c.wallMs, limits), c.verdict) << c.what;

    const FrameLimits sanitized{10000, 120000};
    EXPECT_EQ(judgeFrame(5000, 60000, sanitized), FrameVerdict::Fine);
    EXPECT_EQ(judgeFrame(10001, 10001, sanitized), FrameVerdict::Slow);
    EXPECT_EQ(judgeFrame(10, 120001, sanitized), FrameVerdict::Stalled);
}

// The CPU clock is the calling thread's own: the work of another thread it waits for (the
// rasteriser's, a loader's) is not counted in its frame.
TEST(SoakRecord, ThreadCpuTimeIsTheCallingThreadsOwn)
{
    double workerMs = 0;
    const double before = threadCpuMilliseconds();
    std::thread worker([&workerMs] {
        const double start = threadCpuMilliseconds();
        volatile uint64_t sum = 0;
        while (threadCpuMilliseconds() - start < 60)
            for (int i = 0; i < 10000; ++i)
                sum = sum + static_cast<uint64_t>(i);
        workerMs = threadCpuMilliseconds() - start;
    });
    worker.join();
    const double waited = threadCpuMilliseconds() - before;
    EXPECT_GE(workerMs, 60.0);
    EXPECT_LT(waited, 30.0);
}

// Memory is judged minute against minute after the first five, leaving out the minutes that met
// something first and the ones right after them: what the game loads once, while it warms up or
// when a scene or the next day first shows, does not count; growth that goes on does.
TEST(SoakRecord, MemoryThatGoesOnGrowingFailsButFirstLoadsDoNot)
{
    struct Case
    {
        std::vector<long> kb;
        std::vector<bool> firsts;
        bool fails;
        const char* what;
    };
    const Case cases[] = {
        {{100, 200, 300, 400, 500}, {}, false, "five minutes: nothing judged"},
        {{1000, 1000, 1000, 1000, 1000, 1000, 1006, 1012}, {}, false, "0.4% a minute is allowed"},
        {{1000, 1000, 1000, 1000, 1000, 1000, 1007, 1014}, {}, true, "more is not"},
        {{500, 600, 700, 800, 1000, 1010, 1020}, {true, true, true, true, true}, false, "the warm-up"},
        {{500, 600, 700, 800, 1000, 1010, 1020}, {}, true, "the same growth without firsts"},
        {{1000, 1000, 1000, 1000, 1000, 1100, 1150, 1150, 1150, 1150},
         {false, false, false, false, false, true},
         false,
         "a first load and what follows it"},
        {{1000, 1000, 1100, 1000, 1000, 1100, 1000}, {}, false, "a peak that comes and goes"},
        {{1000, 1000, 1000, 1000, 1000, 900, 950}, {}, false, "shrinking"},
        {{1000, 1000, 1000, 1000, 1000, 1050, 1100}, {false, false, false, false, false, true}, false,
         "nothing left to judge after a first load"},
        {{0, 0, 0, 0, 0, 500, 900}, {}, false, "no reading to judge by"},
    };
    for (const Case& c : cases) {
        SoakRecord record;
        record.residentKb = c.kb;
        record.residentFirsts = c.firsts;
        EXPECT_EQ(!soakFailures(record).empty(), c.fails) << c.what;
    }
}

// Runs recorded in megabytes, 8 minutes at speed 4 ending a shift as CTest plays them, and 30
// minutes of seed 7. Each passes as recorded; with a megabyte a minute leaked on top, each fails
// that leaves minutes to judge (seed 7's second shift starts in minute 6 or 7 of its 8).
TEST(SoakRecord, RecordedRunsPassAndFailWithAMegabyteAMinuteLeaked)
{
    struct Run
    {
        std::vector<double> mb;
        std::vector<int> firsts;
        bool judged;
        const char* what;
    };
    const Run runs[] = {
        {{157.8, 167.9, 168.0, 168.1, 168.1, 175.4, 176.1, 176.1}, {1, 2, 6, 7}, false, "seed 7"},
        {{155.1, 164.1, 164.1, 164.5, 164.5, 172.1, 173.5, 173.5}, {1, 2, 6, 7}, false, "seed 7 again"},
        {{152.7, 163.2, 163.4, 164.2, 164.2, 164.2, 164.2, 171.3}, {1, 4, 8}, true, "the CTest seed"},
        {{155.3, 165.7, 167.6, 167.8, 167.8, 168.1, 168.1, 170.1}, {1, 4, 8}, true, "the CTest seed, slow to warm"},
        {{155.4, 163.7, 164.1, 164.1, 163.9, 164.1, 164.1, 168.1, 168.1, 168.4, 168.5, 168.5, 168.5, 168.5, 168.5,
          173.2, 173.7, 173.7, 173.8, 173.8, 173.8, 173.8, 173.8, 173.9, 173.7, 173.7, 173.8, 173.8, 173.8, 174.4},
         {1, 2, 16, 17, 19},
         true,
         "seed 7 for 30 minutes"},
    };
    for (const Run& run : runs) {
        for (const bool leaking : {false, true}) {
            SoakRecord record;
            for (size_t i = 0; i < run.mb.size(); ++i) {
                const bool first = std::find(run.firsts.begin(), run.firsts.end(), i + 1) != run.firsts.end();
                const long leaked = leaking ? 1024 * static_cast<long>(i) : 0;
                record.residentKb.push_back(static_cast<long>(run.mb[i] * 1024.0) + leaked);
                record.residentFirsts.push_back(first);
            }
            EXPECT_EQ(!soakFailures(record).empty(), leaking && run.judged)
                << run.what << (leaking ? " with a leak" : "");
        }
    }
}

// The run in `make test` must get through a whole shift, so that the day's end and the shop are
// played; a run asked for none is never failed for it.
TEST(SoakRecord, ARunThatEndsFewerShiftsThanAskedFails)
{
    struct Case
    {
        int atLeast, ended;
        bool fails;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {1, 3, false}, {2, 1, true}};
    for (const Case& c : cases) {
        SoakRecord record;
        record.shiftsStarted = 4;
        record.shiftsEnded = c.ended;
        record.shiftsEndedAtLeast = c.atLeast;
        EXPECT_EQ(!soakFailures(record).empty(), c.fails) << c.ended << " of at least " << c.atLeast;
    }
    SoakRecord record;
    record.shiftsStarted = 2;
    record.shiftsEndedAtLeast = 1;
    const std::string summary = formatSoakSummary(record);
    EXPECT_NE(summary.find("shifts started: 2, ended: 0, followed by the shop: 0\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("soak: FAILED: 0 shifts ended, 1 expected\n"), std::string::npos) << summary;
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
    // A faster clock is part of what replays the run.
    record.speed = 4;
    EXPECT_NE(formatSoakSummary(record).find("3 minutes played at speed 4 ("), std::string::npos);
    EXPECT_NE(formatSoakSummary(record).find("make soak SOAK_SEED=42 SOAK_MINUTES=3 SOAK_SPEED=4\n"),
              std::string::npos);
    EXPECT_GT(residentKilobytes(), 0);
}

} // namespace
} // namespace Cuv
