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

struct SoakRecord
{
    enum Kind
    {
        LuaError,
        Assertion,
        ResourceFailure,
        SlowFrame,
        StartFailure,
        KindCount,
    };
    static const char* kindName(Kind kind);

    uint64_t seed = 0;
    int minutes = 0;
    uint64_t frames = 0;
    uint64_t events = 0;
    int programStarts = 0;
    int sceneChanges = 0;
    std::set<std::string> scenesVisited;
    int shiftsStarted = 0;
    int shiftsEnded = 0;
    std::map<std::string, uint64_t> gestures;
    std::map<std::string, uint64_t> aimedAt;
    // Resident memory in kilobytes at the end of each played minute; the first at minute 1.
    std::vector<long> residentKb;
    double slowestFrameMs = 0;
    // A frame longer than this (wall time) fails the run; a sanitizer build is given more.
    double slowFrameLimitMs = 1000.0;
    double wallSeconds = 0;

    std::array<uint64_t, KindCount> errorCounts{};
    // The first few reports of each kind, word for word.
    std::array<std::vector<std::string>, KindCount> firstReports;
    // Resources already noted as failed, so each counts once.
    std::set<std::string> failedResources;

    void note(Kind kind, const std::string& report);
};

// Growth of resident memory from the end of this minute to the end of the run that fails it.
constexpr int kMemoryBaselineMinute = 5;
constexpr double kMemoryGrowthLimit = 0.10;

// Why the run failed; empty when it passed. Resource failures are reported, not failed on:
// the game plays on without the missing art.
std::vector<std::string> soakFailures(const SoakRecord& record);

// The printed summary, ending in the verdict and the line that replays the run.
std::string formatSoakSummary(const SoakRecord& record);

// This process's resident memory in kilobytes; 0 where it cannot be read.
long residentKilobytes();

} // namespace Cuv
