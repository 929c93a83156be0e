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
    std::map<std::string, uint64_t> gestures;
    std::map<std::string, uint64_t> aimedAt;
    // The most resident memory (kilobytes) read in each played minute, the first for minute 1,
    // and the most read so far in the minute under way, for the summary.
    std::vector<long> residentKb;
    long minutePeakKb = 0;
    // The lowest resident memory (kilobytes) read in each place (a scene) in each minute
    // (counted from 0) it was read in: the same screen again holds as much again, whatever the
    // game loaded, dropped or kept for good on its way there.
    std::map<std::string, std::map<int, long>> placeLowestKb;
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
    // Resident memory read in a place in the given minute of the run.
    void noteResident(int minute, const std::string& place, long kb);
    // Ends the minute under way with its peak.
    void endMinute(long peakKb);
};

// Resident memory is judged like with like: each place's lowest reading in the first
// kMemoryWindowMinutes after the warm-up (kMemoryBaselineMinute minutes) against its lowest in
// the run's last kMemoryWindowMinutes, for the places read in at least
// kMemoryWindowMinutesRead minutes of each. What the game loads once (a level loaded again, a
// cache or a pool filled, the allocator's high-water mark) lies before the first window or
// lifts both alike, and a place busier at its later visits than at its earlier ones rises
// alone; growth that goes on, by the minute or by the shift, lifts every place. So the run fails
// when even the place that rose least rose past this share of its first window's lowest. A run
// too short for both windows is not judged: its steps and its growth cannot be told apart.
constexpr int kMemoryBaselineMinute = 5;
constexpr int kMemoryWindowMinutes = 5;
constexpr int kMemoryWindowMinutesRead = 2;
constexpr double kMemoryRiseLimit = 0.04;

// Why the run failed; empty when it passed. Resource failures are reported, not failed on:
// the game plays on without the missing art.
std::vector<std::string> soakFailures(const SoakRecord& record);

// The printed summary, ending in the verdict and the line that replays the run.
std::string formatSoakSummary(const SoakRecord& record);

// This process's resident memory in kilobytes; 0 where it cannot be read.
long residentKilobytes();

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMilliseconds();

} // namespace Cuv
