// The soak run's verdict: which records fail, and the summary that says so and how to replay.
#include "soak/SoakRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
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
    const Case cases[] = {{SoakRecord::LuaError, true},     {SoakRecord::Assertion, true},
                          {SoakRecord::SlowFrame, true},    {SoakRecord::StalledFrame, true},
                          {SoakRecord::StartFailure, true}, {SoakRecord::ResourceFailure, false}};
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
// of 0.5 MB plus 0.01 MB a minute of game time is allowed, and a start in between that ended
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
        {8, {0.9, 1.0, 1.0}, false}, {8, {1.0, 1.55}, false},     {8, {1.0, 1.65}, true},
        {30, {1.0, 1.75}, false},    {30, {1.0, 1.85}, true},     {120, {1.0, 2.65}, false},
        {120, {1.0, 2.75}, true},    {8, {1.0, 9.0, 1.1}, false}, {8, {1.0, 1.0, 1.0, 2.0}, true},
        {8, {4.0, 1.0, 4.5}, false}, {8, {40.0}, false},          {8, {}, false},
    };
    for (const Case& c : cases) {
        const SoakRecord record = heapRecord(c.minutes, c.mb);
        std::string readings;
        for (const double mb : c.mb)
            readings += " " + std::to_string(mb);
        EXPECT_EQ(!soakFailures(record).empty(), c.fails) << c.minutes << " minutes:" << readings;
    }
    const std::string summary = formatSoakSummary(heapRecord(8, {1.0, 9.0}));
    EXPECT_NE(
        summary.find("memory held after a program start ended rose 8.0 MB, from 1.0 MB to 9.0 MB (0.6 MB "
                     "allowed)"),
        std::string::npos)
        << summary;
}

// Readings at shifts' starts and ends, written as in the summary: "start minute place: heap Lua"
// and, when given, "pictures sound", separated by semicolons (MB). The place is "start", "end",
// or left out for a shift's start ("1 2 : 47 1.6").
std::vector<SoakRecord::ShiftReading> shiftReadings(const std::string& text)
{
    std::vector<SoakRecord::ShiftReading> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        std::istringstream fields(item);
        SoakRecord::ShiftReading reading;
        double heap = 0, lua = 0;
        std::string place;
        if (!(fields >> reading.start >> reading.minute >> place >> heap >> lua))
            continue;
        reading.place = place == "end:" ? SoakRecord::ShiftReading::ShiftEnd : SoakRecord::ShiftReading::ShiftStart;
        double images = 0, sound = 0;
        fields >> images >> sound;
        reading.heapKb = static_cast<long>(heap * 1024.0);
        reading.luaKb = static_cast<long>(lua * 1024.0);
        reading.imageKb = static_cast<long>(images * 1024.0);
        reading.soundKb = static_cast<long>(sound * 1024.0);
        out.push_back(reading);
    }
    return out;
}

std::string failuresOf(const SoakRecord& record)
{
    std::string out;
    for (const std::string& failure : soakFailures(record))
        out += failure + "; ";
    return out;
}

// Readings at shifts' starts and whether a run of them alone fails.
struct ReadingsCase
{
    const char* readings;
    bool fails;
    const char* what;
};

template <size_t N>
void expectVerdicts(const ReadingsCase (&cases)[N])
{
    for (const ReadingsCase& c : cases) {
        SoakRecord record;
        record.shiftReadings = shiftReadings(c.readings);
        EXPECT_EQ(!soakFailures(record).empty(), c.fails) << c.what << ": " << failuresOf(record);
    }
}

// Within a start the Lua state is compared from each shift's start to the next one's; the run
// fails on the median rise, so one pair that jumped does not decide, nor a step taken once, and
// too few pairs are not judged.
TEST(SoakRecord, TheLuaStateWithinAStartIsJudgedOnItsMedianRiseFromShiftToShift)
{
    const ReadingsCase cases[] = {
        {"1 1 : 47 1.62; 1 2 : 49 1.68; 1 3 : 53 1.70; 1 4 : 50 1.66; 1 5 : 55 1.75", false,
         "a healthy start"},
        {"1 1 : 47 1.6; 1 2 : 47 2.1; 1 3 : 47 2.6; 1 4 : 47 3.1", true, "half a megabyte a shift"},
        {"1 1 : 47 1.6; 1 2 : 47 1.85; 1 3 : 47 2.1; 1 4 : 47 2.35", true, "a quarter of a megabyte a shift"},
        {"1 1 : 47 1.6; 1 2 : 47 1.75; 1 3 : 47 1.9; 1 4 : 47 2.05", false, "0.15 MB a shift"},
        {"1 1 : 47 1.6; 1 2 : 47 3.6; 1 3 : 47 3.6; 1 4 : 47 3.65", false, "a step taken once"},
        {"1 1 : 47 1.6; 1 2 : 47 2.1; 1 3 : 47 1.6; 1 4 : 47 2.1; 1 5 : 47 1.6", false, "up and down"},
        {"1 1 : 47 1.6; 1 2 : 47 2.1; 2 3 : 47 2.6; 2 4 : 47 3.1", false, "two pairs, each in a start"},
        {"1 1 : 47 1.6; 2 2 : 47 2.1; 3 3 : 47 2.6; 4 4 : 47 3.1; 5 5 : 47 3.6", false, "a start each"},
        {"1 1 : 47 1.6 5 0; 1 2 : 52 1.6 7.5 0; 1 3 : 57 1.6 10 0; 1 4 : 62 1.6 12.5 0; 1 5 : 67 1.6 15 0", false,
         "the heap rising with the pictures"},
        {"1 1 : 47 1.6; 1 2 : 47 2.1; 2 3 : 47 1.6; 2 4 : 47 2.1; 2 5 : 47 2.6", true, "pairs of two starts"},
    };
    expectVerdicts(cases);
    SoakRecord record;
    record.shiftReadings = shiftReadings(cases[1].readings);
    EXPECT_NE(failuresOf(record).find(
                  "the Lua state rose 0.50 MB a shift within a program start (the median of 3 pairs of "
                  "shifts' starts or ends, 0.20 MB allowed)"),
              std::string::npos)
        << failuresOf(record);
    EXPECT_NE(formatSoakSummary(record).find(
                  "memory at each shift's start and end (program start, minute, place: heap MB, Lua MB, pictures "
                  "MB, sound MB (the heap less the caches)): 1 1.0 start: 47.0 1.60 0.0 0.0 (47.0); 1 2.0 start: "
                  "47.0 2.10 0.0 0.0 (47.0);"),
              std::string::npos)
        << formatSoakSummary(record);
}

// Within a start the heap is judged less the pictures' pixels (twice: the renderer's copy and the
// driver's texture) and the sound held, on the median of the rises a game minute from one
// shift's start to the next: a step taken once, a short pair that jumped and the caches filling
// do not decide, and too few pairs or minutes are not judged.
TEST(SoakRecord, TheHeapLessTheCachesWithinAStartIsJudgedOnItsMedianRiseAMinute)
{
    const ReadingsCase cases[] = {
        {"1 1 : 233 1.6 5.3 0.1; 1 3 : 233.1 1.6 5.3 0.1; 1 3.5 : 236.2 1.6 5.3 0.1; 1 6 : 236.3 1.6 5.3 0.1; "
         "1 9 : 236.2 1.6 5.3 0.1",
         false, "a healthy start with a step of 3 MB once"},
        {"1 1 : 233 1.6; 1 3 : 235 1.6; 1 5 : 237 1.6; 1 7 : 239 1.6", true, "a megabyte a minute"},
        {"1 1 : 233 1.6; 1 3 : 234.2 1.6; 1 5 : 235.4 1.6; 1 7 : 236.6 1.6", true, "0.6 MB a minute"},
        {"1 1 : 233 1.6; 1 3 : 233.8 1.6; 1 5 : 234.6 1.6; 1 7 : 235.4 1.6", false, "0.4 MB a minute"},
        {"1 1 : 233 1.6 5 0.1; 1 3 : 235 1.6 6 0.1; 1 5 : 237 1.6 7 0.1; 1 7 : 239 1.6 8 0.1", false,
         "the pictures filling"},
        {"1 1 : 233 1.6 5 0.1; 1 3 : 235 1.6 5 2.1; 1 5 : 237 1.6 5 4.1; 1 7 : 239 1.6 5 6.1", false,
         "the sound filling"},
        {"1 1 : 233 1.6 5 0.1; 1 3 : 236 1.6 5.5 0.1; 1 5 : 239 1.6 6 0.1; 1 7 : 242 1.6 6.5 0.1", true,
         "a megabyte a minute beside the pictures filling"},
        {"1 1 : 233 1.6; 1 1.2 : 240 1.6; 1 4 : 240 1.6; 1 7 : 240.1 1.6", false, "a short pair that jumped"},
        {"1 1 : 233 1.6; 1 2 : 235 1.6; 1 3 : 233 1.6; 1 4 : 235 1.6; 1 5 : 233 1.6", false, "up and down"},
        {"1 1 : 233 1.6; 1 1.5 : 236 1.6; 1 2 : 239 1.6; 1 2.5 : 242 1.6", false, "too few minutes"},
        {"1 1 : 233 1.6; 1 4 : 236 1.6; 1 7 : 239 1.6", false, "two pairs"},
        {"1 1 : 233 1.6; 2 4 : 236 1.6; 3 7 : 239 1.6; 4 10 : 242 1.6", false, "a start each"},
        {"1 1 : 233 1.6; 1 3 : 235 1.6; 1 5 : 237 1.6; 2 6 : 233 1.6; 2 9 : 236 1.6", true,
         "pairs of two starts"},
    };
    expectVerdicts(cases);
    SoakRecord record;
    record.shiftReadings = shiftReadings(cases[1].readings);
    EXPECT_NE(failuresOf(record).find("the heap less the caches rose 1.00 MB a minute within a program start (the "
                                      "median of 3 pairs of shifts' starts or ends over 6.0 minutes, 0.50 MB "
                                      "allowed)"),
              std::string::npos)
        << failuresOf(record);
    record.shiftReadings = shiftReadings(cases[0].readings);
    EXPECT_NE(formatSoakSummary(record).find("1 3.5 start: 236.2 1.60 5.3 0.1 (225.5);"), std::string::npos)
        << formatSoakSummary(record);
}

// A pair is two readings at the same place, a shift's start or its end, in the same start: the
// Lua state and the heap hold more at a day-end screen than at a shift's start, which is no
// growth, while a rise from one shift's end to the next is, as from one start to the next.
TEST(SoakRecord, ReadingsArePairedAtTheSamePlaceShiftsStartsWithStartsAndEndsWithEnds)
{
    const ReadingsCase cases[] = {
        {"1 1 start: 233 1.6; 1 4 end: 239 2.2; 1 5 start: 233 1.6; 1 8 end: 239 2.2; 1 9 start: 233 1.6; "
         "1 12 end: 239 2.2",
         false, "more held at each day-end screen than at each shift's start"},
        {"1 1 end: 239 1.7; 1 4 end: 239 2.2; 1 7 end: 239 2.7; 1 10 end: 239 3.2", true,
         "the Lua state growing half a megabyte from one shift's end to the next"},
        {"1 1 end: 221 1.7; 1 4 end: 224 1.7; 1 7 end: 227 1.7; 1 10 end: 230 1.7", true,
         "the heap growing a megabyte a minute from one shift's end to the next"},
        {"1 1 start: 233 1.6; 1 4 end: 239 1.7; 1 5 start: 233 2.1; 1 8 end: 239 2.2; 1 9 start: 233 2.6; "
         "1 12 end: 239 2.7",
         true, "half a megabyte of Lua kept at each shift's end, in pairs of both places"},
        {"1 1 end: 239 1.7; 2 4 end: 239 2.2; 3 7 end: 239 2.7; 4 10 end: 239 3.2", false, "an end in each start"},
        {"1 1 start: 233 1.6; 1 4 end: 239 2.2; 1 8 end: 239 2.7", false, "one pair"},
    };
    expectVerdicts(cases);
    SoakRecord record;
    record.shiftReadings = shiftReadings(cases[3].readings);
    EXPECT_NE(formatSoakSummary(record).find("1 4.0 end: 239.0 1.70 0.0 0.0 (239.0); 1 5.0 start: 233.0 2.10 0.0 "
                                             "0.0 (233.0);"),
              std::string::npos)
        << formatSoakSummary(record);
    EXPECT_NE(formatSoakSummary(record).find("(Lua rose 0.50 a shift, the median of 4 pairs; 0.50 across a "
                                             "shift's end, the median of 4 pairs; 0.20 allowed)"),
              std::string::npos)
        << formatSoakSummary(record);
}

// What is kept at each shift's end shows only in the pairs that span one. A run that starts
// many shifts and leaves them (the default run, whose monkey roams between the shifts it must
// end) has more pairs spanning none, so those that span an end are judged by themselves too.
TEST(SoakRecord, TheLuaStateAcrossShiftsEndsIsJudgedOnThePairsThatSpanOne)
{
    const ReadingsCase cases[] = {
        {"1 1 start: 233 1.6; 1 2 start: 233 1.6; 1 3 start: 233 1.6; 1 5 end: 239 2.2; 1 6 start: 233 2.1; "
         "1 7 start: 233 2.1; 1 8 start: 233 2.1; 1 10 end: 239 2.7; 1 11 start: 233 2.6; 1 12 start: 233 2.6",
         true, "half a megabyte kept at each shift's end, three pairs of eight spanning one"},
        {"1 1 start: 233 1.6; 1 2 start: 233 1.6; 1 3 start: 233 1.6; 1 5 end: 239 1.7; 1 6 start: 233 1.65; "
         "1 7 start: 233 1.65; 1 8 start: 233 1.65; 1 10 end: 239 1.75; 1 11 start: 233 1.7; 1 12 start: 233 1.7",
         false, "a healthy run of the same shape"},
        {"1 1 start: 233 1.6; 1 2 start: 233 1.6; 1 3 start: 233 1.6; 1 5 end: 239 2.2; 1 6 start: 233 2.1; "
         "1 7 start: 233 2.1; 1 8 start: 233 2.1; 2 10 end: 239 1.7; 2 11 start: 233 1.6; 2 12 start: 233 1.6",
         false, "two pairs spanning an end, too few"},
    };
    expectVerdicts(cases);
    SoakRecord record;
    record.shiftReadings = shiftReadings(cases[0].readings);
    EXPECT_EQ(failuresOf(record), "the Lua state rose 0.50 MB across a shift's end within a program start (the "
                                  "median of 3 pairs that span one, 0.20 MB allowed); ");
    EXPECT_NE(formatSoakSummary(record).find("(Lua rose 0.00 a shift, the median of 8 pairs; 0.50 across a "
                                             "shift's end, the median of 3 pairs; 0.20 allowed)"),
              std::string::npos)
        << formatSoakSummary(record);
}

// The heap rule counts each picture twice, as softpipe holds it; a run drawn with another
// renderer (one the caller chose) fails in its own words, and one whose renderer was never read
// (no frame drawn) is not failed for it.
TEST(SoakRecord, ARunDrawnWithAnotherRendererThanSoftpipeFails)
{
    struct Case
    {
        std::set<std::string> renderers;
        const char* failure; // "" for none
        const char* shown;
    };
    const Case cases[] = {
        {{}, "", "drawn with: not read\n"},
        {{"softpipe"}, "", "drawn with: softpipe\n"},
        {{"llvmpipe (LLVM 15.0.6, 256 bits)"},
         "drawn with llvmpipe (LLVM 15.0.6, 256 bits), where the memory rules hold for softpipe; ",
         "drawn with: llvmpipe (LLVM 15.0.6, 256 bits)\n"},
        {{"softpipe", "AMD Radeon"}, "drawn with AMD Radeon, where the memory rules hold for softpipe; ",
         "drawn with: AMD Radeon, softpipe\n"},
    };
    for (const Case& c : cases) {
        SoakRecord record;
        record.renderers = c.renderers;
        EXPECT_EQ(failuresOf(record), c.failure);
        EXPECT_NE(formatSoakSummary(record).find(c.shown), std::string::npos) << formatSoakSummary(record);
    }
}

// Runs of a healthy game recorded at the CI's setting (16 minutes at speed 6, three shifts
// sought back to back): the readings at each shift's start and end, in MB. Each passes as
// recorded and fails with half a megabyte of Lua kept for each shift started in a start, with
// half a megabyte kept for each shift ended, or with a cache growing a megabyte a game minute
// that each start frees when it ends: what outlives no start is judged within it.
TEST(SoakRecord, RecordedCiRunsFailWithMemoryKeptByTheShiftStartedTheShiftEndedOrTheMinute)
{
    struct Run
    {
        const char* readings;
        const char* what;
    };
    const Run runs[] = {
        {"2 0.4 start: 233.2 1.63 5.3 0.1; 2 5.5 end: 242.5 1.76 10.4 0.5; 2 6.4 start: 235.5 1.67 6.3 0.1; 2 9.6 "
         "end: 241.9 1.72 10.1 0.4; 2 9.8 start: 235.5 1.71 6.2 0.1; 2 13.1 end: 242.7 1.81 10.4 0.4",
         "seed 70003, three shifts started and ended in one start"},
        {"2 0.2 start: 233.2 1.63 5.3 0.1; 2 3.8 end: 242.2 1.73 10.3 0.4; 2 3.9 start: 235.5 1.71 6.2 0.1; 4 4.5 "
         "start: 233.2 1.59 5.3 0.1; 4 7.9 end: 242.0 1.69 10.2 0.4; 4 8.3 start: 235.4 1.63 6.3 0.1; 4 11.6 end: "
         "242.3 1.72 10.4 0.4; 4 11.7 start: 235.5 1.73 6.2 0.1; 4 14.0 start: 235.5 1.71 6.2 0.1; 5 15.9 start: "
         "233.3 1.62 5.3 0.1",
         "seed 70008, the shifts over three starts"},
        {"2 0.3 start: 233.2 1.63 5.3 0.1; 2 4.1 end: 242.4 1.76 10.3 0.5; 2 4.1 start: 235.5 1.69 6.2 0.1; 2 7.6 "
         "end: 242.5 1.75 10.4 0.4; 2 7.8 start: 236.4 1.72 6.7 0.1; 4 8.6 start: 233.3 1.62 5.3 0.1; 4 11.8 end: "
         "241.7 1.71 10.0 0.4; 4 11.9 start: 235.5 1.70 6.2 0.1; 4 13.5 start: 235.5 1.71 6.3 0.1; 4 15.2 start: "
         "235.5 1.72 6.2 0.1",
         "seed 70013, shifts started and left"},
    };
    enum Leak
    {
        None,
        HalfAMegabyteOfLuaAShiftStarted,
        HalfAMegabyteOfLuaAShiftEnded,
        ACacheOfAMegabyteAMinuteFreedWithTheStart,
    };
    for (const Run& run : runs) {
        for (const Leak leak : {None, HalfAMegabyteOfLuaAShiftStarted, HalfAMegabyteOfLuaAShiftEnded,
                                ACacheOfAMegabyteAMinuteFreedWithTheStart}) {
            SoakRecord record;
            record.minutes = 16;
            record.shiftReadings = shiftReadings(run.readings);
            int started = 0, ended = 0;
            double startSeenAt = 0;
            for (size_t i = 0; i < record.shiftReadings.size(); ++i) {
                SoakRecord::ShiftReading& reading = record.shiftReadings[i];
                if (i == 0 || reading.start != record.shiftReadings[i - 1].start)
                    started = 0, ended = 0, startSeenAt = reading.minute;
                ++(reading.place == SoakRecord::ShiftReading::ShiftEnd ? ended : started);
                if (leak == HalfAMegabyteOfLuaAShiftStarted)
                    reading.luaKb += 512 * started;
                if (leak == HalfAMegabyteOfLuaAShiftEnded)
                    reading.luaKb += 512 * ended;
                if (leak == ACacheOfAMegabyteAMinuteFreedWithTheStart)
                    reading.heapKb += static_cast<long>(1024.0 * (reading.minute - startSeenAt));
            }
            EXPECT_EQ(!soakFailures(record).empty(), leak != None)
                << run.what << ", leak " << leak << ": " << failuresOf(record);
        }
    }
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

// Runs of a healthy game recorded at the default setting (30 minutes, three shifts ended): the
// memory held after each program start ended and the readings at each shift's start, in MB. Each
// passes as recorded and fails with a megabyte leaked for every minute of game time or half a
// megabyte for every shift ended (the starts between taken to have ended evenly spread), with
// half a megabyte of Lua kept for every shift started in a start, or with a cache in the program
// growing a megabyte a minute that each start frees when it ends.
TEST(SoakRecord, RecordedRunsPassAndFailWithALeakByTheMinuteTheShiftEndedOrTheShiftStarted)
{
    struct Run
    {
        int minutes, shiftsEnded;
        std::vector<double> heldAfterStarts;
        const char* shifts;
        const char* what;
    };
    const Run runs[] = {
        {30,
         3,
         {0.7, 0.8, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9},
         "3 0.4: 233.2 1.63 5.3 0.1; 4 4.9: 235.3 1.63 6.3 0.1; 5 5.9: 233.8 1.63 5.5 0.0; 5 6.7: 235.5 1.71 6.2 "
         "0.1; 6 7.6: 233.3 1.63 5.3 0.1; 6 12.5: 235.6 1.70 6.3 0.1; 8 14.6: 233.3 1.64 5.3 0.1; 8 14.9: 233.4 "
         "1.65 5.3 0.1; 8 17.8: 235.6 1.75 6.2 0.1; 8 18.0: 234.0 1.77 5.5 0.0; 10 19.8: 233.8 1.61 5.5 0.0; 11 "
         "20.2: 233.3 1.62 5.3 0.1; 15 25.3: 233.3 1.61 5.3 0.1; 15 25.8: 233.4 1.66 5.3 0.1; 18 28.4: 233.3 1.61 "
         "5.3 0.1",
         "seed 61001"},
        {30,
         3,
         {0.7, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9},
         "2 0.2: 233.2 1.63 5.3 0.1; 2 3.3: 235.5 1.70 6.2 0.1; 2 4.2: 235.6 1.74 6.2 0.1; 3 5.3: 233.3 1.63 5.3 "
         "0.1; 3 6.2: 233.4 1.69 5.2 0.1; 3 6.4: 231.8 1.70 4.5 0.0; 3 7.7: 235.5 1.69 6.3 0.1; 3 10.7: 235.6 1.76 "
         "6.2 0.1; 3 11.8: 235.6 1.75 6.2 0.1; 5 12.9: 232.9 1.63 5.3 0.1; 5 14.1: 233.4 1.66 5.3 0.1; 5 15.0: "
         "236.5 1.69 5.3 0.1; 5 18.4: 238.6 1.71 6.3 0.1; 8 19.4: 233.3 1.64 5.3 0.1; 8 20.1: 233.4 1.70 5.2 0.1; "
         "8 21.2: 233.5 1.71 5.3 0.1; 10 22.9: 233.3 1.64 5.3 0.1; 10 24.4: 238.5 1.72 6.2 0.1; 11 25.2: 235.4 "
         "1.64 6.3 0.1; 11 26.0: 235.5 1.71 6.2 0.1; 12 27.4: 233.3 1.65 5.3 0.1",
         "seed 61003"},
        {30,
         3,
         {0.7, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9, 0.9},
         "2 0.2: 233.2 1.62 5.3 0.1; 3 3.8: 233.3 1.63 5.3 0.1; 5 4.6: 233.2 1.59 5.3 0.1; 5 5.0: 233.3 1.65 "
         "5.3 0.1; 5 6.6: 235.5 1.69 6.2 0.1; 5 9.7: 238.6 1.75 6.2 0.1; 6 10.0: 233.3 1.62 5.3 0.1; 6 11.3: "
         "235.4 1.66 6.3 0.1; 6 17.8: 238.6 1.75 6.2 0.1; 6 18.6: 238.6 1.75 6.2 0.1; 7 18.8: 233.3 1.64 5.3 "
         "0.1; 7 20.2: 238.4 1.64 6.3 0.1; 8 21.4: 233.3 1.64 5.3 0.1; 8 21.9: 233.4 1.70 5.2 0.1; 8 22.2: "
         "233.0 1.72 5.2 0.1; 8 25.5: 235.6 1.74 6.3 0.1; 9 26.3: 232.9 1.61 5.3 0.1; 10 27.6: 233.3 1.64 5.3 "
         "0.1; 11 28.2: 233.3 1.64 5.3 0.1; 11 28.5: 233.4 1.70 5.2 0.1; 11 28.8: 233.4 1.71 5.3 0.1",
         "seed 63004, a step of 3 MB over a pair of six minutes"},
    };
    enum Leak
    {
        None,
        AMegabyteAMinute,
        HalfAMegabyteAShiftEnded,
        HalfAMegabyteOfLuaAShiftStarted,
        ACacheOfAMegabyteAMinuteFreedWithTheStart,
    };
    for (const Run& run : runs) {
        for (const Leak leak : {None, AMegabyteAMinute, HalfAMegabyteAShiftEnded, HalfAMegabyteOfLuaAShiftStarted,
                                ACacheOfAMegabyteAMinuteFreedWithTheStart}) {
            SoakRecord record = heapRecord(run.minutes, run.heldAfterStarts);
            record.shiftReadings = shiftReadings(run.shifts);
            const double leaked = leak == AMegabyteAMinute           ? run.minutes
                                  : leak == HalfAMegabyteAShiftEnded ? 0.5 * run.shiftsEnded
                                                                     : 0.0;
            std::vector<long>& held = record.heapAfterStartKb;
            for (size_t i = 1; i < held.size(); ++i)
                held[i] += static_cast<long>(leaked * 1024.0 * static_cast<double>(i) /
                                             static_cast<double>(held.size() - 1));
            int shiftOfStart = 0;
            double startSeenAt = 0;
            for (size_t i = 0; i < record.shiftReadings.size(); ++i) {
                SoakRecord::ShiftReading& reading = record.shiftReadings[i];
                const bool sameStart = i > 0 && reading.start == record.shiftReadings[i - 1].start;
                shiftOfStart = sameStart ? shiftOfStart + 1 : 0;
                if (!sameStart)
                    startSeenAt = reading.minute;
                if (leak == HalfAMegabyteOfLuaAShiftStarted)
                    reading.luaKb += 512 * shiftOfStart;
                if (leak == ACacheOfAMegabyteAMinuteFreedWithTheStart)
                    reading.heapKb += static_cast<long>(1024.0 * (reading.minute - startSeenAt));
            }
            EXPECT_EQ(!soakFailures(record).empty(), leak != None)
                << run.what << ", leak " << leak << ": " << failuresOf(record);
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
    EXPECT_NE(summary.find("shifts started: 2, ended: 0, followed by the shop: 0\n"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("soak: FAILED: 0 shifts ended, 1 expected\n"), std::string::npos) << summary;
}

// A run that must end shifts seeks the first at once and each next one only when its share of
// the run has passed, the last a quarter of the run before its end; it seeks none past those asked.
TEST(SoakRecord, ShiftsAreSoughtOneAShareOfTheRun)
{
    struct Case
    {
        int atLeast;
        uint64_t playedMs, runMs;
        int sought;
    };
    const uint64_t minute = 60000;
    const Case cases[] = {
        {0, 0, 30 * minute, 0},
        {0, 29 * minute, 30 * minute, 0},
        {1, 0, 8 * minute, 1},
        {1, 8 * minute, 8 * minute, 1},
        {3, 0, 30 * minute, 1},
        {3, 7 * minute, 30 * minute, 1},
        {3, 8 * minute, 30 * minute, 2},
        {3, 15 * minute, 30 * minute, 3},
        {3, 30 * minute, 30 * minute, 3},
        {12, 119 * minute, 120 * minute, 12},
        {2, 0, 0, 0},
        {5, 1, 3, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shiftsSoughtBy(c.atLeast, c.playedMs, c.runMs), c.sought)
            << c.atLeast << " shifts, " << c.playedMs << " of " << c.runMs << " ms";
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
    EXPECT_NE(
        summary.find(
            "soak: replay with make soak SOAK_SEED=42 SOAK_MINUTES=3 SOAK_SPEED=1 SOAK_SHIFTS_ENDED=0\n"),
        std::string::npos)
        << summary;
    EXPECT_NE(summary.find(
                  "memory held after each program start ended (MB): (not judged, read fewer than twice)\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(formatSoakSummary(record).find("3 minutes played ("), std::string::npos);
    // Every option that changes what is played or how it is judged is part of the replay.
    record.speed = 4;
    record.shiftsEndedAtLeast = 2;
    EXPECT_NE(formatSoakSummary(record).find("3 minutes played at speed 4 ("), std::string::npos);
    EXPECT_EQ(replayCommand(record),
              "make soak SOAK_SEED=42 SOAK_MINUTES=3 SOAK_SPEED=4 SOAK_SHIFTS_ENDED=2");
    record.frameLimits = {10000, 120000};
    record.data = "/tmp/data copy";
    EXPECT_EQ(replayCommand(record),
              "make soak SOAK_SEED=42 SOAK_MINUTES=3 SOAK_SPEED=4 SOAK_SHIFTS_ENDED=2 "
              "SOAK_SLOW_FRAME_MS=10000 SOAK_STALL_FRAME_MS=120000 SOAK_DATA='/tmp/data copy'");
    EXPECT_GT(residentKilobytes(), 0);
}

} // namespace
} // namespace Cuv
