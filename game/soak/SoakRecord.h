// SoakRecord: what a soak run saw (events, scenes, shifts, errors by kind, resident memory per
// minute, slow frames), the rules that fail it and the summary it prints.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Cuv {

// What fails a frame. A busy machine stretches a frame's wall time but hardly its CPU time, so
// the slow-frame limit is on the game thread's CPU time; a frame blocked on a read, a lock or a
// sleep uses no CPU, so a far larger wall-time limit catches it, one no loaded machine reaches.
// A sanitizer build is given more of both.
struct FrameLimits
{
    double cpuMs = 1000.0;
    double wallMs = 30000.0;
};

enum class FrameVerdict
{
    Fine,
    // Over the CPU limit: the game thread worked too long (an endless loop ends here).
    Slow,
    // Within the CPU limit but over the wall-time one: the thread waited on something.
    Stalled,
};

FrameVerdict judgeFrame(double cpuMs, double wallMs, const FrameLimits& limits);

struct SoakRecord
{
    enum Kind
    {
        LuaError,
        Assertion,
        ResourceFailure,
        SlowFrame,
        StalledFrame,
        StartFailure,
        KindCount,
    };
    static const char* kindName(Kind kind);

    uint64_t seed = 0;
    // Each gesture is written to standard error with where it went, for following a replay.
    bool trace = false;
    // Minutes of game time, and how many times as far as a frame's own step each frame moves it.
    int minutes = 0;
    int speed = 1;
    uint64_t frames = 0;
    uint64_t events = 0;
    int programStarts = 0;
    int sceneChanges = 0;
    std::set<std::string> scenesVisited;
    int shiftsStarted = 0;
    int shiftsEnded = 0;
    // Day-end screens left for the shop (the scene after one, but a transition's); a lost day
    // offers only the shift again.
    int shopsAfterShiftEnd = 0;
    // A run that ends fewer shifts than this fails: it never reached the day's end and the shop.
    // Until then the monkey plays a running shift on (see MonkeyView::keepPlaying).
    int shiftsEndedAtLeast = 0;
    // The game's data folder when not the bundled one.
    std::string data;
    std::map<std::string, uint64_t> gestures;
    std::map<std::string, uint64_t> aimedAt;
    // The most resident memory (kilobytes) read in each played minute, the first for minute 1,
    // and the most read so far in the minute under way, for the summary.
    std::vector<long> residentKb;
    long minutePeakKb = 0;
    // The allocator's bytes in use (kilobytes) once each program start had ended, the first for
    // the short start before the run, the last for the one after it.
    std::vector<long> heapAfterStartKb;
    // What a program start held at each shift's start, after a full collection of the Lua state:
    // the allocator's bytes in use, the Lua state's own count, the pixels of the pictures alive
    // and the sound the audio kit holds, with the start it was read in and the game minute.
    struct ShiftReading
    {
        int start = 0;
        double minute = 0;
        long heapKb = 0;
        long luaKb = 0;
        long imageKb = 0;
        long soundKb = 0;
    };
    std::vector<ShiftReading> shiftReadings;
    // The longest frame in the game thread's CPU time and the longest in wall time.
    double slowestFrameCpuMs = 0;
    double slowestFrameMs = 0;
    FrameLimits frameLimits;
    double wallSeconds = 0;

    std::array<uint64_t, KindCount> errorCounts{};
    // The first few reports of each kind, word for word.
    std::array<std::vector<std::string>, KindCount> firstReports;
    // Resources already noted as failed, so each counts once.
    std::set<std::string> failedResources;

    void note(Kind kind, const std::string& report);
    void noteHeapAfterStart(long kb) { heapAfterStartKb.push_back(kb); }
    // Ends the minute under way with its peak.
    void endMinute(long peakKb);
};

// Memory is judged by what the process holds once a program start has ended: its windows, its
// scenes, the pictures and sounds it loaded and every cache it filled are gone, so a healthy
// game holds as much after the start after the run as after the one before it, whatever the
// monkey did and whichever scenes, levels and shifts it saw (the libraries keep a few kilobytes
// of each start). Memory the game lost is held for good. The bytes the allocator has handed out
// are read, not the resident size, which holds the free pages glibc keeps, more or fewer by
// chance. The run fails when the rise passes a base plus a share for each minute of game time.
constexpr double kHeapRiseBaseMb = 0.5;
constexpr double kHeapRisePerMinuteMb = 0.01;

// Within a start the Lua state is judged where the game is back at the same place, each
// shift's start, after a full collection: a healthy state holds the same there from one shift to
// the next, a few tens of kilobytes more or less, whatever the shift and whatever came between.
// The run fails on the median rise from a shift's start to the next one's in the same start, over
// enough pairs that no one noisy pair decides.
constexpr double kLuaRisePerShiftMb = 0.2;
constexpr int kLuaPairsJudged = 3;

// The heap there is judged less what the start's caches hold: each picture's pixels twice (the
// renderer's copy and the software driver's texture) and the audio kit's sound. What is left
// holds the same from one shift's start to the next but for a step of a few megabytes once in
// some starts (a cache filled once), so the run fails on the median of the rises a game minute
// from one shift's start to the next, over enough pairs and minutes that the step, one pair of
// its start, does not decide.
constexpr int kImageCopiesHeld = 2;
constexpr double kHeapRisePerMinuteWithinMb = 0.5;
constexpr int kHeapPairsJudged = 3;
constexpr double kHeapMinutesJudged = 5.0;

// The heap at a shift's start less the caches' bytes, in kilobytes.
long heldBeyondCachesKb(const SoakRecord::ShiftReading& reading);

// Why the run failed; empty when it passed. Resource failures are reported, not failed on:
// the game plays on without the missing art.
std::vector<std::string> soakFailures(const SoakRecord& record);

// How many of the shifts a run must end it seeks by this point of it: the first at once, each
// next one when a share of the run has passed (the shares ending a quarter of the run before its
// end), so that a long run roams free between its shifts and still has time for the last.
int shiftsSoughtBy(int shiftsEndedAtLeast, uint64_t playedMs, uint64_t runMs);

// The make command that replays the run: every option that changes what it plays or how it is
// judged.
std::string replayCommand(const SoakRecord& record);

// The printed summary, ending in the verdict and the line that replays the run.
std::string formatSoakSummary(const SoakRecord& record);

// This process's resident memory in kilobytes; 0 where it cannot be read.
long residentKilobytes();

// The bytes the allocator has handed out and not had back, in kilobytes.
long heapInUseKilobytes();

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMilliseconds();

} // namespace Cuv
