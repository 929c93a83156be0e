// SoakRecord: the failure rules and the summary.
#include "soak/SoakRecord.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <time.h>
#include <unistd.h>

namespace Cuv {

namespace {

constexpr size_t kReportsKept = 3;
constexpr size_t kReportLength = 600;

} // namespace

const char* SoakRecord::kindName(Kind kind)
{
    static const char* const names[KindCount] = {"Lua errors", "assertions", "resource load failures",
                                                  "slow frames", "stalled frames", "failed starts"};
    return kind >= 0 && kind < KindCount ? names[kind] : "?";
}

FrameVerdict judgeFrame(double cpuMs, double wallMs, const FrameLimits& limits)
{
    if (cpuMs > limits.cpuMs)
        return FrameVerdict::Slow;
    return wallMs > limits.wallMs ? FrameVerdict::Stalled : FrameVerdict::Fine;
}

void SoakRecord::note(Kind kind, const std::string& report)
{
    ++errorCounts[kind];
    if (firstReports[kind].size() < kReportsKept)
        firstReports[kind].push_back(report.size() > kReportLength ? report.substr(0, kReportLength) + "..." : report);
}

void SoakRecord::noteResident(int minute, const std::string& place, long kb)
{
    if (kb <= 0)
        return;
    auto [lowest, first] = placeLowestKb[place].emplace(minute, kb);
    if (!first)
        lowest->second = std::min(lowest->second, kb);
}

void SoakRecord::endMinute(long peakKb)
{
    residentKb.push_back(peakKb);
}

namespace {

// Each place's lowest reading in the first window after the warm-up and in the last; none when
// the run is too short for both.
struct PlaceWindows
{
    std::string place;
    long firstKb = 0, lastKb = 0;
    int firstMinutes = 0, lastMinutes = 0;
    bool judged() const
    {
        return firstMinutes >= kMemoryWindowMinutesRead && lastMinutes >= kMemoryWindowMinutesRead;
    }
};

std::vector<PlaceWindows> memoryWindows(const SoakRecord& record)
{
    std::vector<PlaceWindows> out;
    const int firstEnd = kMemoryBaselineMinute + kMemoryWindowMinutes;
    const int lastStart = record.minutes - kMemoryWindowMinutes;
    if (lastStart < firstEnd)
        return out;
    for (const auto& [place, lowestKb] : record.placeLowestKb) {
        PlaceWindows windows{place};
        for (const auto& [minute, kb] : lowestKb) {
            const bool last = minute >= lastStart;
            if (!last && (minute < kMemoryBaselineMinute || minute >= firstEnd))
                continue;
            long& lowest = last ? windows.lastKb : windows.firstKb;
            lowest = lowest ? std::min(lowest, kb) : kb;
            ++(last ? windows.lastMinutes : windows.firstMinutes);
        }
        out.push_back(windows);
    }
    return out;
}

double mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

} // namespace

std::vector<std::string> soakFailures(const SoakRecord& record)
{
    std::vector<std::string> failures;
    for (const SoakRecord::Kind kind :
         {SoakRecord::LuaError, SoakRecord::Assertion, SoakRecord::SlowFrame, SoakRecord::StalledFrame,
          SoakRecord::StartFailure})
        if (record.errorCounts[kind] > 0)
            failures.push_back(std::to_string(record.errorCounts[kind]) + " " + SoakRecord::kindName(kind));
    if (record.shiftsEnded < record.shiftsEndedAtLeast)
        failures.push_back(std::to_string(record.shiftsEnded) + " shifts ended, " +
                           std::to_string(record.shiftsEndedAtLeast) + " expected");
    const PlaceWindows* least = nullptr;
    double leastRise = 0;
    const std::vector<PlaceWindows> windows = memoryWindows(record);
    for (const PlaceWindows& place : windows) {
        const double rise =
            static_cast<double>(place.lastKb - place.firstKb) / static_cast<double>(place.firstKb);
        if (place.judged() && (!least || rise < leastRise)) {
            least = &place;
            leastRise = rise;
        }
    }
    if (least && leastRise > kMemoryRiseLimit) {
        char text[240];
        std::snprintf(
            text, sizeof text,
            "resident memory rose in every place, %s the least: %.1f MB, from %.1f MB in minutes %d-%d to "
            "%.1f MB in minutes %d-%d (%.1f MB allowed)",
            least->place.c_str(), mb(least->lastKb - least->firstKb), mb(least->firstKb),
            kMemoryBaselineMinute + 1, kMemoryBaselineMinute + kMemoryWindowMinutes, mb(least->lastKb),
            record.minutes - kMemoryWindowMinutes + 1, record.minutes, kMemoryRiseLimit * mb(least->firstKb));
        failures.push_back(text);
    }
    return failures;
}

std::string formatSoakSummary(const SoakRecord& record)
{
    std::ostringstream out;
    out << "soak: seed " << record.seed << ", " << record.minutes << " minutes played";
    if (record.speed != 1)
        out << " at speed " << record.speed;
    out << " (" << record.frames
        << " frames, " << static_cast<long>(record.wallSeconds) << " s of wall time, slowest frame "
        << static_cast<long>(record.slowestFrameCpuMs) << " ms of CPU, " << static_cast<long>(record.slowestFrameMs)
        << " ms of wall time)\n";
    out << "  events sent: " << record.events << "; program starts: " << record.programStarts << "\n";
    out << "  gestures:";
    for (const auto& [name, count] : record.gestures)
        out << " " << name << " " << count << ";";
    out << "\n  aimed at:";
    for (const auto& [name, count] : record.aimedAt)
        out << " " << name << " " << count << ";";
    out << "\n  scenes visited:";
    for (const std::string& scene : record.scenesVisited)
        out << " " << scene;
    out << " (" << record.sceneChanges << " scene changes)\n";
    out << "  shifts started: " << record.shiftsStarted << ", ended: " << record.shiftsEnded
        << ", followed by the shop: " << record.shopsAfterShiftEnd << "\n";
    out << "  errors:";
    for (int kind = 0; kind < SoakRecord::KindCount; ++kind)
        out << " " << SoakRecord::kindName(static_cast<SoakRecord::Kind>(kind)) << " "
            << record.errorCounts[kind] << (kind + 1 < SoakRecord::KindCount ? ";" : "");
    out << "\n  resident memory (MB, each minute's peak):";
    for (const long kb : record.residentKb) {
        char text[24];
        std::snprintf(text, sizeof text, " %.1f", mb(kb));
        out << text;
    }
    out << "\n  lowest in each place (MB), minutes " << kMemoryBaselineMinute + 1 << "-"
        << kMemoryBaselineMinute + kMemoryWindowMinutes << " against the last " << kMemoryWindowMinutes
        << ":";
    const std::vector<PlaceWindows> windows = memoryWindows(record);
    if (windows.empty())
        out << " not judged, too few minutes";
    for (const PlaceWindows& place : windows) {
        char text[160];
        std::snprintf(text, sizeof text, " %s %.1f -> %.1f (read in %d and %d minutes%s);",
                      place.place.c_str(), mb(place.firstKb), mb(place.lastKb), place.firstMinutes,
                      place.lastMinutes, place.judged() ? "" : ", too few");
        out << text;
    }
    out << "\n";
    for (int kind = 0; kind < SoakRecord::KindCount; ++kind)
        for (const std::string& report : record.firstReports[kind])
            out << "  -- " << SoakRecord::kindName(static_cast<SoakRecord::Kind>(kind)) << ": " << report << "\n";
    const std::vector<std::string> failures = soakFailures(record);
    if (failures.empty()) {
        out << "soak: PASSED\n";
    } else {
        out << "soak: FAILED:";
        for (size_t i = 0; i < failures.size(); ++i)
            out << (i ? ";" : "") << " " << failures[i];
        out << "\n";
    }
    out << "soak: replay with make soak SOAK_SEED=" << record.seed << " SOAK_MINUTES=" << record.minutes;
    if (record.speed != 1)
        out << " SOAK_SPEED=" << record.speed;
    out << "\n";
    return out.str();
}

long residentKilobytes()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    long size = 0, resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &size, &resident) == 2;
    std::fclose(file);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace Cuv
