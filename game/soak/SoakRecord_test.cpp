// The soak run's verdict: which records fail, and the summary that says so and how to replay.
#include "soak/SoakRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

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

SoakRecord heapRecord(int minutes, const std::vector<double>& mb)
{
    SoakRecord record;
    record.minutes = minutes;
    for (const double reading : mb)
        record.noteHeapAfterStart(static_cast<long>(reading * 1024.0));
    return record;
}

// Memory held once a program start has ended is judged from the first start to the last: a base
// of 2 MB plus 0.1 MB a minute of game time is allowed, and a start in between that ended
// holding more is not growth unless the last holds it too. Fewer than two readings are not
// judged.
TEST(SoakRecord, MemoryHeldAfterTheStartsIsJudgedFromTheFirstToTheLast)
{
    struct Case
    {
        int minutes;
        std::vector<double> mb;
        bool fails;
    };
    const Case cases[] = {
        {8, {0.9, 1.0, 1.0}, false},
        {8, {1.0, 3.7}, false},
        {8, {1.0, 3.9}, true},
        {5, {1.0, 3.4}, false},
        {5, {1.0, 3.6}, true},
        {30, {1.0, 5.9}, false},
        {30, {1.0, 6.1}, true},
        {8, {1.0, 9.0, 1.1}, false},
        {8, {1.0, 1.0, 1.0, 4.0}, true},
        {8, {4.0, 1.0, 5.5}, false},
        {8, {40.0}, false},
        {8, {}, false},
    };
    for (const Case& c : cases) {
        const SoakRecord record = heapRecord(c.minutes, c.mb);
        std::string readings;
        for (const double mb : c.mb)
            readings += " " + std::to_string(mb);
        EXPECT_EQ(!soakFailures(record).empty(), c.fails) << c.minutes << " minutes:" << readings;
    }
    const std::string summary = formatSoakSummary(heapRecord(8, {1.0, 9.0}));
    EXPECT_NE(summary.find("memory held after a program start ended rose 8.0 MB, from 1.0 MB to 9.0 MB (2.8 MB "
                           "allowed)"),
              std::string::npos)
        << summary;
}

// The reading is the allocator's bytes in use: a block handed out and kept shows in it at once,
// and its freeing takes it away, whatever pages the allocator keeps.
TEST(SoakRecord, HeapInUseCountsWhatIsHandedOutAndNotHadBack)
{
    for (const size_t size : {size_t{64} << 10, size_t{4} << 20}) {
        const long before = heapInUseKilobytes();
        auto* block = static_cast<char*>(std::malloc(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 1, size);
        const long held = heapInUseKilobytes();
        std::free(block);
        const long after = heapInUseKilobytes();
        EXPECT_GE(held - before, static_cast<long>(size / 1024)) << size;
        EXPECT_LT(after - before, 16) << size;
    }
}

// Runs of a healthy game recorded at make test's setting (8 minutes at speed 4, a shift ended
// and without), the default (30 minutes at speed 1) and the sanitizer build's (5 minutes): the
// memory held after each program start ended (MB), and the shifts started in the run. Each
// passes as recorded, and fails with a megabyte leaked for every minute of game time, or half a
// megabyte for every shift started; the starts between are taken to have ended evenly spread.
TEST(SoakRecord, RecordedRunsPassAndFailWithALeakByTheMinuteOrByTheShift)
{
    struct Run
    {
        int minutes;
        std::vector<double> mb;
        int shifts;
        const char* what;
    };
    const Run runs[] = {
        {8, {0.9, 1.0, 1.0, 1.0, 1.0}, 4, "seed 301 at speed 4"},
        {8, {0.9, 1.0, 1.0}, 2, "seed 302 at speed 4"},
        {8, {0.9, 1.0, 1.0, 1.0, 1.0, 1.0}, 3, "seed 303 at speed 4, a shift ended"},
        {8, {0.9, 1.0, 1.0, 1.0}, 3, "seed 302 at speed 4, a shift ended"},
        {30, {0.9, 1.0, 1.0, 1.1, 1.1, 1.5, 1.5, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0}, 27, "seed 401"},
        {30, {0.9, 1.0, 1.0, 1.2, 1.2, 1.2, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 2.0, 2.0, 2.0, 2.0, 2.0}, 24,
         "seed 8030"},
        {30, {0.9, 1.0, 1.1, 1.1, 1.2, 1.2, 1.2, 1.2, 1.2, 1.2, 1.5, 1.5, 1.5,
              1.5, 1.5, 1.5, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0},
         21, "seed 403"},
    };
    enum Leak
    {
        None,
        AMegabyteAMinute,
        HalfAMegabyteAShift
    };
    for (const Run& run : runs) {
        for (const Leak leak : {None, AMegabyteAMinute, HalfAMegabyteAShift}) {
            if (leak == HalfAMegabyteAShift && run.minutes < 30)
                continue;
            std::vector<double> mb = run.mb;
            const double leaked = leak == AMegabyteAMinute      ? run.minutes
                                  : leak == HalfAMegabyteAShift ? 0.5 * run.shifts
                                                                : 0.0;
            for (size_t i = 1; i < mb.size(); ++i)
                mb[i] += leaked * static_cast<double>(i) / static_cast<double>(mb.size() - 1);
            EXPECT_EQ(!soakFailures(heapRecord(run.minutes, mb)).empty(), leak != None)
                << run.what << ", leak " << leak;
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
    EXPECT_NE(summary.find("memory held after each program start ended (MB): (not judged, read fewer than twice)\n"),
              std::string::npos)
        << summary;
    // A faster clock is part of what replays the run.
    record.speed = 4;
    EXPECT_NE(formatSoakSummary(record).find("3 minutes played at speed 4 ("), std::string::npos);
    EXPECT_NE(formatSoakSummary(record).find("make soak SOAK_SEED=42 SOAK_MINUTES=3 SOAK_SPEED=4\n"),
              std::string::npos);
    EXPECT_GT(residentKilobytes(), 0);
}

} // namespace
} // namespace Cuv
