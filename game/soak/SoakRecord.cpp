// SoakRecord: the failure rules and the summary.
#include "soak/SoakRecord.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <sstream>
#include <time.h>
#include <unistd.h>

// A sanitizer's allocator serves the program's blocks and keeps its own count of them; glibc's
// heap then holds none of them.
#if defined(__SANITIZE_ADDRESS__)
#define CUVOLA_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUVOLA_SANITIZER_HEAP 1
#endif
#endif
#ifdef CUVOLA_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace Cuv {

namespace {

constexpr size_t kReportsKept = 3;
constexpr size_t kReportLength = 600;

} // namespace

const char* SoakRecord::kindName(Kind kind)
{
    static const char* const names[KindCount] = {"Lua errors",  "assertions",     "resource load failures",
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
        firstReports[kind].push_back(report.size() > kReportLength ? report.substr(0, kReportLength) + "..."
                                                                   : report);
}

void SoakRecord::endMinute(long peakKb)
{
    residentKb.push_back(peakKb);
}

namespace {

double mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// The rise from the first reading after a start to the last, and what is allowed; none with
// fewer than two readings.
struct HeapRise
{
    bool judged = false;
    long riseKb = 0;
    double allowedMb = 0;
};

HeapRise heapRise(const SoakRecord& record)
{
    HeapRise out;
    if (record.heapAfterStartKb.size() < 2)
        return out;
    out.judged = true;
    out.riseKb = record.heapAfterStartKb.back() - record.heapAfterStartKb.front();
    out.allowedMb = kHeapRiseBaseMb + kHeapRisePerMinuteMb * record.minutes;
    return out;
}

// The median of rises over enough pairs; none judged with fewer.
struct MedianRise
{
    int pairs = 0;
    double medianMb = 0;
    bool judged = false;
};

MedianRise medianOf(std::vector<double> rises, int pairsJudged)
{
    MedianRise out;
    out.pairs = static_cast<int>(rises.size());
    out.judged = out.pairs >= pairsJudged;
    if (rises.empty())
        return out;
    std::sort(rises.begin(), rises.end());
    const size_t half = rises.size() / 2;
    out.medianMb = rises.size() % 2 ? rises[half] : (rises[half - 1] + rises[half]) / 2;
    return out;
}

// The Lua state's rise from each shift's start to the next one's in the same start.
MedianRise luaRiseWithin(const SoakRecord& record)
{
    std::vector<double> rises;
    const SoakRecord::ShiftReading* last = nullptr;
    for (const SoakRecord::ShiftReading& reading : record.shiftReadings) {
        if (last && last->start == reading.start)
            rises.push_back(mb(reading.luaKb - last->luaKb));
        last = &reading;
    }
    return medianOf(std::move(rises), kLuaPairsJudged);
}

// The heap less the caches from each shift's start to the next one's in the same start: the
// median of the rises a minute, and the minutes the pairs span.
struct HeapTrend
{
    MedianRise rise;
    double minutes = 0;
    bool judged = false;
};

HeapTrend heapTrendWithin(const SoakRecord& record)
{
    HeapTrend out;
    std::vector<double> rises;
    const SoakRecord::ShiftReading* last = nullptr;
    for (const SoakRecord::ShiftReading& reading : record.shiftReadings) {
        const double minutes = last ? reading.minute - last->minute : 0;
        if (last && last->start == reading.start && minutes > 0) {
            rises.push_back(mb(heldBeyondCachesKb(reading) - heldBeyondCachesKb(*last)) / minutes);
            out.minutes += minutes;
        }
        last = &reading;
    }
    out.rise = medianOf(std::move(rises), kHeapPairsJudged);
    out.judged = out.rise.judged && out.minutes >= kHeapMinutesJudged;
    return out;
}

} // namespace

long heldBeyondCachesKb(const SoakRecord::ShiftReading& reading)
{
    return reading.heapKb - kImageCopiesHeld * reading.imageKb - reading.soundKb;
}

std::vector<std::string> soakFailures(const SoakRecord& record)
{
    std::vector<std::string> failures;
    for (const SoakRecord::Kind kind : {SoakRecord::LuaError, SoakRecord::Assertion, SoakRecord::SlowFrame,
                                        SoakRecord::StalledFrame, SoakRecord::StartFailure})
        if (record.errorCounts[kind] > 0)
            failures.push_back(std::to_string(record.errorCounts[kind]) + " " + SoakRecord::kindName(kind));
    if (record.shiftsEnded < record.shiftsEndedAtLeast)
        failures.push_back(std::to_string(record.shiftsEnded) + " shifts ended, " +
                           std::to_string(record.shiftsEndedAtLeast) + " expected");
    const HeapRise heap = heapRise(record);
    if (heap.judged && mb(heap.riseKb) > heap.allowedMb) {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "memory held after a program start ended rose %.1f MB, from %.1f MB to %.1f MB (%.1f MB "
            "allowed)",
            mb(heap.riseKb), mb(record.heapAfterStartKb.front()), mb(record.heapAfterStartKb.back()),
            heap.allowedMb);
        failures.push_back(text);
    }
    const MedianRise luaWithin = luaRiseWithin(record);
    if (luaWithin.judged && luaWithin.medianMb > kLuaRisePerShiftMb) {
        char text[200];
        std::snprintf(
            text, sizeof text,
            "the Lua state at a shift's start rose %.2f MB a shift within a program start (the median "
            "of %d pairs, %.2f MB allowed)",
            luaWithin.medianMb, luaWithin.pairs, kLuaRisePerShiftMb);
        failures.push_back(text);
    }
    const HeapTrend heapWithin = heapTrendWithin(record);
    if (heapWithin.judged && heapWithin.rise.medianMb > kHeapRisePerMinuteWithinMb) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "the heap less the caches at a shift's start rose %.2f MB a minute within a program "
                      "start (the median of %d pairs over %.1f minutes, %.2f MB allowed)",
                      heapWithin.rise.medianMb, heapWithin.rise.pairs, heapWithin.minutes,
                      kHeapRisePerMinuteWithinMb);
        failures.push_back(text);
    }
    return failures;
}

int shiftsSoughtBy(int shiftsEndedAtLeast, uint64_t playedMs, uint64_t runMs)
{
    if (shiftsEndedAtLeast <= 0 || runMs == 0)
        return 0;
    const uint64_t share = runMs * 3 / 4 / static_cast<uint64_t>(shiftsEndedAtLeast);
    const uint64_t sought = share ? 1 + playedMs / share : shiftsEndedAtLeast;
    return static_cast<int>(std::min<uint64_t>(sought, static_cast<uint64_t>(shiftsEndedAtLeast)));
}

std::string replayCommand(const SoakRecord& record)
{
    std::string out = "make soak SOAK_SEED=" + std::to_string(record.seed) +
                      " SOAK_MINUTES=" + std::to_string(record.minutes) +
                      " SOAK_SPEED=" + std::to_string(record.speed) +
                      " SOAK_SHIFTS_ENDED=" + std::to_string(record.shiftsEndedAtLeast);
    const FrameLimits defaults;
    if (record.frameLimits.cpuMs != defaults.cpuMs)
        out += " SOAK_SLOW_FRAME_MS=" + std::to_string(static_cast<long>(record.frameLimits.cpuMs));
    if (record.frameLimits.wallMs != defaults.wallMs)
        out += " SOAK_STALL_FRAME_MS=" + std::to_string(static_cast<long>(record.frameLimits.wallMs));
    if (!record.data.empty()) {
        // Quoted for the shell, a quote in it closed, escaped and opened again.
        std::string quoted = "'";
        for (const char c : record.data)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += " SOAK_DATA=" + quoted + "'";
    }
    return out;
}

std::string formatSoakSummary(const SoakRecord& record)
{
    std::ostringstream out;
    out << "soak: seed " << record.seed << ", " << record.minutes << " minutes played";
    if (record.speed != 1)
        out << " at speed " << record.speed;
    out << " (" << record.frames << " frames, " << static_cast<long>(record.wallSeconds)
        << " s of wall time, slowest frame " << static_cast<long>(record.slowestFrameCpuMs) << " ms of CPU, "
        << static_cast<long>(record.slowestFrameMs) << " ms of wall time)\n";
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
    out << "\n  memory held after each program start ended (MB):";
    for (const long kb : record.heapAfterStartKb) {
        char text[24];
        std::snprintf(text, sizeof text, " %.1f", mb(kb));
        out << text;
    }
    const HeapRise heap = heapRise(record);
    if (heap.judged) {
        char text[80];
        std::snprintf(text, sizeof text, " (rose %.1f, %.1f allowed)", mb(heap.riseKb), heap.allowedMb);
        out << text;
    } else {
        out << " (not judged, read fewer than twice)";
    }
    out << "\n  memory at each shift's start (program start, minute: heap MB, Lua MB, pictures MB, sound "
           "MB (the heap less the caches)):";
    for (const SoakRecord::ShiftReading& reading : record.shiftReadings) {
        char text[120];
        std::snprintf(text, sizeof text, " %d %.1f: %.1f %.2f %.1f %.1f (%.1f);", reading.start, reading.minute,
                      mb(reading.heapKb), mb(reading.luaKb), mb(reading.imageKb), mb(reading.soundKb),
                      mb(heldBeyondCachesKb(reading)));
        out << text;
    }
    const MedianRise luaWithin = luaRiseWithin(record);
    char text[200];
    std::snprintf(text, sizeof text, " (Lua rose %.2f a shift, the median of %d pairs, %.2f allowed%s)",
                  luaWithin.medianMb, luaWithin.pairs, kLuaRisePerShiftMb,
                  luaWithin.judged ? "" : "; too few to judge");
    out << text;
    const HeapTrend heapWithin = heapTrendWithin(record);
    std::snprintf(text, sizeof text,
                  " (the heap less the caches rose %.2f a minute, the median of %d pairs over %.1f minutes, "
                  "%.2f allowed%s)",
                  heapWithin.rise.medianMb, heapWithin.rise.pairs, heapWithin.minutes, kHeapRisePerMinuteWithinMb,
                  heapWithin.judged ? "" : "; too few to judge");
    out << text;
    out << "\n";
    for (int kind = 0; kind < SoakRecord::KindCount; ++kind)
        for (const std::string& report : record.firstReports[kind])
            out << "  -- " << SoakRecord::kindName(static_cast<SoakRecord::Kind>(kind)) << ": " << report
                << "\n";
    const std::vector<std::string> failures = soakFailures(record);
    if (failures.empty()) {
        out << "soak: PASSED\n";
    } else {
        out << "soak: FAILED:";
        for (size_t i = 0; i < failures.size(); ++i)
            out << (i ? ";" : "") << " " << failures[i];
        out << "\n";
    }
    out << "soak: replay with " << replayCommand(record) << "\n";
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

long heapInUseKilobytes()
{
#ifdef CUVOLA_SANITIZER_HEAP
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace Cuv
