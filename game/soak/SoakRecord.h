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
    // What a program start held at a place the game comes back to, after a full collection of
    // the Lua state: each shift's start (its scene up, its first guests not yet) and each shift's
    // end (its day-end screen up). The allocator's bytes in use, the Lua state's own count, the
    // pixels of the pictures alive and the sound the audio kit holds, with the start it was read
    // in and the game minute.
    struct ShiftReading
    {
        enum Place
        {
            ShiftStart,
            ShiftEnd,
        };
        Place place = ShiftStart;
        int start = 0;
        double minute = 0;
        long heapKb = 0;
        long luaKb = 0;
        long imageKb = 0;
        long soundKb = 0;
    };
    std::vector<ShiftReading> shiftReadings;
    // What the frames were drawn with (OpenGL's renderer string), read in each start; empty
    // until read.
    std::set<std::string> renderers;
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
// monkey did and whichever scenes, levels and shifts it saw. Memory the game lost is held for
// good. The bytes the allocator has handed out are read, not the resident size, which holds the
// free pages glibc keeps, more or fewer by chance. The run fails when the last reading passes the
// first by more than a base plus a share for each minute of game time.
//
// The base: a healthy run holds 0.1-0.2 MB more after its last start than after its first (the
// libraries keep a few kilobytes of each start, and a replay reads a few kilobytes more or less),
// at any length; a megabyte a minute never freed passes it within the first minute.
constexpr double kHeapRiseBaseMb = 0.5;
// The share a minute: a long run makes more starts (30 minutes, 10-25), each keeping a few
// kilobytes; 0.8 MB allowed in 30 minutes still fails half a megabyte kept for each of the
// three shifts a default run ends.
constexpr double kHeapRisePerMinuteMb = 0.01;

// Within a start, what it holds is read where the game comes back to the same place: each
// shift's start and each shift's end (SoakRecord::ShiftReading). A pair is two readings at the
// same place in the same start with none there between them; it spans one shift started and,
// when the shift before it was played out, one ended, so growth by the shift started and growth
// by the shift ended each show in pairs of both places. A run that plays its shifts on in one
// start (CI's: three shifts sought back to back) has three to eight such pairs.
//
// The Lua state's rise a pair allowed, judged on the median over all the pairs and on the median
// over the pairs that span a shift's end: what is kept at each shift's end shows only in those,
// and a run that starts shifts and leaves them (the default run) has more pairs that span none.
// Healthy pairs rise a few tens of kilobytes either way (the state holds 1.6-1.8 MB at a shift's
// start and at its end; both medians 0.08 at most in CI and default runs); a table growing half a
// megabyte a shift started, or kept at each shift's end, rises 0.5 in every pair that spans one
// (CI runs' medians 0.50-0.59).
constexpr double kLuaRisePerShiftMb = 0.2;
// Pairs needed before either median of the Lua state is judged: with three or more, one pair
// that jumped (a step taken once) is not the median.
constexpr int kLuaPairsJudged = 3;

// The heap is judged less what the start's caches hold: the pictures' pixels and the audio
// kit's sound. The copies of each picture's pixels on the heap: the renderer's own and the
// driver's texture. That holds only under Mesa's softpipe, which keeps its textures on the heap
// and compiles no shader variants (a GPU driver keeps its textures off it; llvmpipe keeps each
// shader variant it compiles, steps of megabytes at moments no replay repeats).
constexpr int kImageCopiesHeld = 2;
// The renderer the heap rule is judged for (OpenGL's renderer string): soak.py draws with it
// whatever the caller exported, and a run found drawn with another fails.
constexpr const char* kJudgedRenderer = "softpipe";
// The heap's rise a game minute allowed, judged on the median over the pairs: what is left
// beside the caches is flat from pair to pair (222.5-223.0 MB at a shift's start, 221.2-221.5 at
// its end; CI runs' medians 0.06 at most, default runs' 0.02-0.15), but for a step of a few
// megabytes once in some starts (a cache filled once); a cache growing a megabyte a game minute,
// freed when its start ends, reads 0.91-1.10.
constexpr double kHeapRisePerMinuteWithinMb = 0.5;
// Pairs needed before the heap is judged, as for the Lua state: the pair that holds a step taken
// once is not the median.
constexpr int kHeapPairsJudged = 3;
// Minutes the pairs must span in all: over short pairs (a shift left within a minute of its
// start) a step of a few megabytes reads as several megabytes a minute in each.
constexpr double kHeapMinutesJudged = 5.0;

// The heap at a shift's start or end less the caches' bytes, in kilobytes.
long heldBeyondCachesKb(const SoakRecord::ShiftReading& reading);

// One rule applied to a record: whether it had enough to judge, whether the run fails
// by it, the failure in words, and what the summary shows of it, all from one computation.
struct RuleVerdict
{
    bool judged = false;
    bool fails = false;
    std::string failure;
    std::string shown;
};
// What outlives a start: the first reading after a start ended against the last.
RuleVerdict judgeHeldAfterStarts(const SoakRecord& record);
// The Lua state and the heap less the caches within a start, over pairs of readings.
RuleVerdict judgeLuaWithinStarts(const SoakRecord& record);
RuleVerdict judgeHeapWithinStarts(const SoakRecord& record);
// What the frames were drawn with: a run whose renderer was read and is not kJudgedRenderer
// fails, since the heap rule's count of the pictures holds only for it.
RuleVerdict judgeRenderer(const SoakRecord& record);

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
