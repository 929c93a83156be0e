// The soak run's verdict: which records fail, and the summary that says so and how to replay.
#include "soak/SoakRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

SoakRecord recordOf(int minutes, const std::map<std::string, std::vector<double>>& lowestMb)
{
    SoakRecord record;
    record.minutes = minutes;
    for (const auto& [place, mb] : lowestMb)
        for (size_t minute = 0; minute < mb.size(); ++minute)
            record.noteResident(static_cast<int>(minute), place, static_cast<long>(mb[minute] * 1024.0));
    return record;
}

// Each place is judged against itself: its lowest reading in minutes 6-10 against its lowest in
// the last five, and the run by the place that rose least. What the game loads once before then,
// or a place busier at some visits than at others, passes; growth that lifts every place
// fails; a run too short for both windows, or a place read in fewer than two minutes of either,
// is not judged.
TEST(SoakRecord, MemoryIsJudgedPlaceByPlaceFromTheFirstWindowToTheLast)
{
    std::vector<double> flat(30), warmStep(30), lateStep(30), smallLateStep(30), growing(30), fast(30),
        busier(30), lastVisitBusy(30), dropping(30), sparse(30);
    for (int m = 0; m < 30; ++m) {
        flat[m] = 140.0;
        warmStep[m] = m < 4 ? 120.0 : 140.0;
        lateStep[m] = m < 20 ? 140.0 : 150.0;
        smallLateStep[m] = m < 20 ? 140.0 : 142.0;
        growing[m] = 140.0 + 0.5 * m;
        fast[m] = 140.0 + 2.0 * m;
        busier[m] = m % 3 ? 140.0 : 160.0;
        lastVisitBusy[m] = m == 29 ? 160.0 : 140.0;
        dropping[m] = 160.0 - m;
        // Read once in each window, and growing.
        sparse[m] = m == 7 || m == 27 ? 140.0 + 0.5 * m : 0.0;
    }
    struct Case
    {
        int minutes;
        std::map<std::string, std::vector<double>> mb;
        bool fails;
        const char* what;
    };
    const Case cases[] = {
        {30, {{"calendar", flat}, {"game", flat}}, false, "flat"},
        {30, {{"calendar", warmStep}, {"game", warmStep}}, false, "a step of 20 MB in the warm-up"},
        {30,
         {{"calendar", smallLateStep}, {"game", smallLateStep}},
         false,
         "a step of 2 MB everywhere at minute 21"},
        {30, {{"calendar", flat}, {"game", lateStep}}, false, "a step of 10 MB at minute 21 in one place"},
        {30, {{"calendar", growing}, {"game", growing}}, true, "half a megabyte a minute everywhere"},
        {30, {{"calendar", growing}}, true, "half a megabyte a minute in the only place"},
        {30, {{"calendar", flat}, {"game", growing}}, false, "growing in one place, flat in another"},
        {30, {{"game", busier}}, false, "a busier visit every third minute"},
        {30, {{"game", lastVisitBusy}}, false, "a busier last visit: the window's lowest counts"},
        {30, {{"calendar", dropping}}, false, "shrinking"},
        {30, {{"calendar", sparse}}, false, "read in one minute of each window only"},
        {30, {{"calendar", sparse}, {"game", growing}}, true, "a place read too seldom does not save a run"},
        {14, {{"calendar", fast}}, false, "14 minutes: too few for both windows"},
        {15, {{"calendar", fast}}, true, "15 minutes are enough for 2 MB a minute"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::vector<double>> mb = c.mb;
        for (auto& [place, values] : mb)
            values.resize(static_cast<size_t>(c.minutes));
        EXPECT_EQ(!soakFailures(recordOf(c.minutes, mb)).empty(), c.fails) << c.what;
    }
}

// Readings in a minute keep the lowest; none, or nothing read, leaves the minute out.
TEST(SoakRecord, AMinutesReadingInAPlaceIsItsLowest)
{
    SoakRecord record;
    for (const long kb : {150000L, 140000L, 0L, 145000L})
        record.noteResident(6, "calendar", kb);
    record.noteResident(7, "calendar", 0);
    EXPECT_EQ(record.placeLowestKb.at("calendar").at(6), 140000);
    EXPECT_EQ(record.placeLowestKb.at("calendar").count(7), 0u);
}

// 30-minute runs of a healthy game recorded at the default settings (each place's lowest in each
// minute, MB, as the soak reads them: in a program's first three minutes of frames, the game at
// a shift's start and by level; 0 where the place was not read; the shifts started by each
// minute's end).
// Each passes as recorded, and fails with a megabyte a minute leaked, or half a megabyte for
// every shift started.
TEST(SoakRecord, RecordedRunsPassAndFailWithALeakByTheMinuteOrByTheShift)
{
    struct Run
    {
        std::map<std::string, std::vector<double>> mb;
        std::vector<int> shifts;
        const char* what;
    };
    const Run runs[] = {
        {{{"calendar",
           {135.3, 139.8, 135.8, 0, 139.8, 135.9, 0,     0,     0, 0,     137.6, 139.1, 0,     0,     135.8,
            135.9, 135.9, 0,     0, 0,     135.3, 137.7, 135.1, 0, 136.2, 141.5, 147,   135.7, 140.4, 0}},
          {"game at the start of room1_shift1",
           {143.8, 144,   138.9, 0, 0, 138.5, 140.9, 141.2, 0,     141.6, 139.1, 138.8, 139.1, 0,    0, 0,
            139.3, 141.1, 142.1, 0, 0, 139.1, 138.6, 138.6, 138.8, 142.8, 148,   0,     146.9, 142.5}},
          {"shop", {0,   0,     0, 0, 141.2, 0, 0, 0, 0, 0, 0,     0, 0,     0,     141.4,
                    142, 141.5, 0, 0, 0,     0, 0, 0, 0, 0, 150.7, 0, 140.2, 141.9, 0}},
          {"splash",
           {130.4, 129.9, 0, 0, 129.9, 0,     0,     0,     0,     130.3, 0, 130.4, 0,     0, 130.8,
            130.6, 130.4, 0, 0, 0,     130.9, 130.9, 130.7, 131.1, 0,     0, 0,     131.3, 0, 131.3}}},
         {1,  2,  4,  4,  4,  5,  6,  7,  7,  9,  12, 13, 14, 14, 14,
          14, 15, 16, 17, 17, 18, 20, 21, 23, 25, 25, 26, 26, 27, 30},
         "seed 8002, its game 2.9% higher at the end"},
        {{{"calendar",
           {136.2, 0, 0,     0,     134.4, 135.5, 144.4, 150.3, 135.1, 135.5, 0,     0, 0,     0,     0,
            0,     0, 135.7, 136.5, 146.5, 0,     0,     0,     0,     137.9, 147.5, 0, 135.9, 138.2, 0}},
          {"game at the start of room1_shift1",
           {138.5, 138.4, 0, 0,     137.6, 139,   0, 138.5, 141.7, 140,   142.3, 149.8, 0, 0,     0,
            0,     0,     0, 143.4, 148,   147.6, 0, 0,     138.4, 139.7, 140.2, 0,     0, 143.8, 0}},
          {"shop", {142.8, 0, 0,     0, 0, 142, 142, 0, 0, 0, 0, 0, 0,   0, 0,
                    0,     0, 141.5, 0, 0, 0,   0,   0, 0, 0, 0, 0, 142, 0, 0}},
          {"splash", {129.4, 0, 0,     129.7, 129.5, 129.8, 0, 129.7, 130,   0, 0, 0,   0,     0, 0,
                      0,     0, 130.6, 0,     0,     0,     0, 0,     130.9, 0, 0, 131, 130.9, 0, 0}}},
         {2,  4,  4,  5,  6,  6,  6,  7,  8,  9,  11, 11, 11, 11, 11,
          11, 11, 15, 17, 18, 18, 18, 18, 22, 23, 24, 24, 24, 25, 25},
         "seed 8004"},
        {{{"calendar",
           {0,     141.1, 146.2, 144.8, 135.7, 135.5, 0, 0,   0,     0,   0, 135.3, 134.7, 144.9, 135.3,
            135.4, 135.9, 144,   135.8, 136,   136.3, 0, 139, 139.1, 139, 0, 144.2, 141.9, 0,     151.3}},
          {"game at the start of room1_shift1",
           {147.1, 0,     143.6, 0,     140,   140.4, 141, 0,     145.8, 0,     0,     141.3, 139.3, 0, 147.5,
            0,     138.2, 0,     138.3, 142.4, 139.3, 0,   139.3, 140.3, 141.8, 145.2, 0,     0,     0, 0}},
          {"shop", {0,   150.3, 149.7, 0,     142.7, 143.1, 141.8, 0, 0, 0, 0,     0,     0, 141.4, 141,
                    141, 0,     146.8, 152.2, 0,     0,     0,     0, 0, 0, 147.6, 147.7, 0, 0,     141.7}},
          {"splash",
           {132.4, 0, 0, 129.8, 129.9, 129.6, 126.9, 0,     0,   0,     130.2, 130.1, 130.3, 0, 130.4,
            130.3, 0, 0, 130.8, 130.9, 0,     0,     130.8, 131, 130.7, 0,     0,     0,     0, 131.2}}},
         {1,  1,  2,  3,  4,  5,  6,  6,  7,  7,  8,  9,  9,  9,  10,
          10, 11, 11, 13, 13, 15, 15, 16, 17, 18, 18, 18, 18, 18, 19},
         "seed 8006"},
    };
    enum Leak
    {
        None,
        AMegabyteAMinute,
        HalfAMegabyteAShift
    };
    for (const Run& run : runs) {
        for (const Leak leak : {None, AMegabyteAMinute, HalfAMegabyteAShift}) {
            SoakRecord record;
            record.minutes = 30;
            for (const auto& [place, mb] : run.mb)
                for (size_t minute = 0; minute < mb.size(); ++minute) {
                    const double leaked = leak == AMegabyteAMinute      ? static_cast<double>(minute)
                                          : leak == HalfAMegabyteAShift ? 0.5 * run.shifts[minute]
                                                                        : 0.0;
                    if (mb[minute] > 0)
                        record.noteResident(static_cast<int>(minute), place,
                                            static_cast<long>((mb[minute] + leaked) * 1024.0));
                }
            EXPECT_EQ(!soakFailures(record).empty(), leak != None) << run.what << ", leak " << leak;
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
    EXPECT_NE(summary.find("minutes 6-10 against the last 5: not judged, too few minutes\n"),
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
