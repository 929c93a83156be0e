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

void SoakRecord::noteSight(const std::string& sight)
{
    if (sightsMet.insert(sight).second)
        minuteMetFirst = true;
}

void SoakRecord::endMinute(long peakKb)
{
    residentKb.push_back(peakKb);
    residentFirsts.push_back(minuteMetFirst);
    minuteMetFirst = false;
}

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
    const std::vector<long>& kb = record.residentKb;
    if (kb.size() > static_cast<size_t>(kMemoryBaselineMinute)) {
        const long highest = *std::max_element(kb.begin(), kb.end());
        long growth = 0;
        int judged = 0;
        const auto metFirst = [&record](size_t minute) {
            return minute < record.residentFirsts.size() && record.residentFirsts[minute];
        };
        for (size_t i = kMemoryBaselineMinute; i < kb.size(); ++i) {
            if (metFirst(i) || metFirst(i - 1) || kb[i - 1] <= 0 || kb[i] <= 0)
                continue;
            growth += kb[i] - kb[i - 1];
            ++judged;
        }
        const double limit = kMemoryGrowthPerMinuteLimit * static_cast<double>(highest) * judged;
        if (judged >= kMemoryMinutesJudgedAtLeast && static_cast<double>(growth) > limit) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "resident memory grew %.1f MB in %d minutes that met nothing new (%.1f MB allowed)",
                          static_cast<double>(growth) / 1024.0, judged, limit / 1024.0);
            failures.push_back(text);
        }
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
        out << " " << SoakRecord::kindName(static_cast<SoakRecord::Kind>(kind)) << " " << record.errorCounts[kind]
            << (kind + 1 < SoakRecord::KindCount ? ";" : "");
    out << "\n  resident memory (MB, each minute's peak; * a minute that met something first):";
    for (size_t i = 0; i < record.residentKb.size(); ++i) {
        char mb[24];
        const bool first = i < record.residentFirsts.size() && record.residentFirsts[i];
        std::snprintf(mb, sizeof mb, " %.1f%s", static_cast<double>(record.residentKb[i]) / 1024.0, first ? "*" : "");
        out << mb;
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
