// SoakRecord: the failure rules and the summary.
#include "soak/SoakRecord.h"

#include <algorithm>
#include <cstdarg>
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
// This test is nested rather than joined to the line above with &&, because a preprocessor without
// __has_feature could not parse the call even when the first half is false.
#define CUVOLA_SANITIZER_HEAP 1
#endif
#endif
#ifdef CUVOLA_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace Cuv {

namespace {

// Bounds on what a run stores: however often a failure repeats, each kind keeps three reports of
// 600 bytes, plus the dots that mark a cut one.
constexpr size_t kReportsKept = 3;
constexpr size_t kReportLength = 600;

} // namespace

// The names stand in the order of the Kind enum, so a kind added there needs its name at the same
// position here. KindCount and values outside the enum give "?".
const char* SoakRecord::kindName(Kind kind)
{
    static const char* const names[KindCount] = {"Lua errors",  "assertions",     "resource load failures",
                                                 "slow frames", "stalled frames", "failed starts"};
    return kind >= 0 && kind < KindCount ? names[kind] : "?";
}

// CPU time is tested first, so a frame over both limits is Slow, and a frame exactly at a limit
// passes. With the default limits, 1200 ms of CPU in 40000 ms of wall time is Slow, while 5 ms of
// CPU in 31000 ms is Stalled.
FrameVerdict judgeFrame(double cpuMs, double wallMs, const FrameLimits& limits)
{
    if (cpuMs > limits.cpuMs)
        return FrameVerdict::Slow;
    return wallMs > limits.wallMs ? FrameVerdict::Stalled : FrameVerdict::Fine;
}

// The count rises on every call, also once the stored reports are full, so the rules in
// soakFailures see the true total.
void SoakRecord::note(Kind kind, const std::string& report)
{
    ++errorCounts[kind];
    if (firstReports[kind].size() < kReportsKept)
        firstReports[kind].push_back(report.size() > kReportLength ? report.substr(0, kReportLength) + "..."
                                                                   : report);
}

void SoakRecord::endMinute(long peakKb)
{
    // Minutes are told apart by position alone, so this must be called once for each minute, in
    // order: minute 1 lands at index 0.
    residentKb.push_back(peakKb);
}

namespace {

double mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// Declared apart from its definition because GCC takes the format attribute only on a declaration.
// With it the compiler checks the arguments against the format string, which is parameter 1, with
// the values from parameter 2 on.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char* format, ...)
{
    // vsnprintf never writes past the buffer: a text longer than 399 characters is cut there and
    // still ends in a null.
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// The median of rises over enough pairs; none judged with fewer.
struct MedianRise
{
    int pairs = 0;
    double medianMb = 0;
    bool judged = false;
};

// Takes the rises by value because it sorts them. An odd count gives the middle one, an even count
// the mean of the middle two: 0.1, 0.5, 0.2 gives 0.2, and 0.1, 0.2, 0.4, 0.5 gives 0.3. The
// median is filled in even when there are too few pairs to judge, so that the summary can show it.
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

// Calls pair(earlier, later, acrossAnEnd) for each two readings at the same place in the same
// start with none at that place between them; acrossAnEnd when a shift ended between them (a
// reading at a shift's end was taken after the earlier one, the later one's own included).
template <typename Pair> void forEachPair(const SoakRecord& record, Pair pair)
{
    // Slot 0 follows readings at a shift's start, slot 1 those at its end. The pointers lead into
    // record.shiftReadings, which must not change during the walk.
    const SoakRecord::ShiftReading* last[2] = {nullptr, nullptr};
    int endsBefore[2] = {0, 0};
    int ends = 0;
    for (const SoakRecord::ShiftReading& reading : record.shiftReadings) {
        const int place = reading.place == SoakRecord::ShiftReading::ShiftEnd;
        // Counted before the comparison below, so an end reading includes its own end. For start,
        // end, start, the second start finds 1 end against the 0 stored with the first, and the
        // pair spans an end. For two starts in a row the count is unchanged and it does not.
        ends += place;
        if (last[place] && last[place]->start == reading.start)
            pair(*last[place], reading, ends > endsBefore[place]);
        // Stored even when no pair was made, so the first reading of a new program start replaces
        // the one from the start before and becomes the base for the next pair.
        last[place] = &reading;
        endsBefore[place] = ends;
    }
}

} // namespace

long heldBeyondCachesKb(const SoakRecord::ShiftReading& reading)
{
    // Pictures are taken off twice, once for each copy held on the heap. A heap of 100000 KB with
    // 20000 KB of pictures and 5000 KB of sound leaves 55000 KB.
    return reading.heapKb - kImageCopiesHeld * reading.imageKb - reading.soundKb;
}

// Only the first and last readings decide; those between are just shown. A fall gives a negative
// rise, which passes.
RuleVerdict judgeHeldAfterStarts(const SoakRecord& record)
{
    RuleVerdict out;
    const std::vector<long>& held = record.heapAfterStartKb;
    std::string readings;
    for (const long kb : held)
        readings += formatted(" %.1f", mb(kb));
    if (held.size() < 2) {
        out.shown = readings + " (not judged, read fewer than twice)";
        return out;
    }
    out.judged = true;
    const long riseKb = held.back() - held.front();
    // For a 30 minute run this is 0.5 + 0.01 * 30 = 0.8 MB. A rise of exactly that much still
    // passes.
    const double allowedMb = kHeapRiseBaseMb + kHeapRisePerMinuteMb * record.minutes;
    out.fails = mb(riseKb) > allowedMb;
    out.shown = readings + formatted(" (rose %.1f, %.1f allowed)", mb(riseKb), allowedMb);
    if (out.fails)
        out.failure =
            formatted("memory held after a program start ended rose %.1f MB, from %.1f MB to %.1f MB "
                      "(%.1f MB allowed)",
                      mb(riseKb), mb(held.front()), mb(held.back()), allowedMb);
    return out;
}

// Gathers the rises twice, over all pairs and over those that span a shift's end, and fails if
// either median is too high. A leak at each shift's end could hide in the first median when most
// pairs span no end.
RuleVerdict judgeLuaWithinStarts(const SoakRecord& record)
{
    std::vector<double> rises, acrossEnds;
    forEachPair(record, [&](const SoakRecord::ShiftReading& before, const SoakRecord::ShiftReading& after,
                            bool acrossAnEnd) {
        rises.push_back(mb(after.luaKb - before.luaKb));
        if (acrossAnEnd)
            acrossEnds.push_back(rises.back());
    });
    const MedianRise rise = medianOf(std::move(rises), kLuaPairsJudged);
    const MedianRise acrossEnd = medianOf(std::move(acrossEnds), kLuaPairsJudged);
    const bool failsAShift = rise.judged && rise.medianMb > kLuaRisePerShiftMb;
    const bool failsAcrossEnds = acrossEnd.judged && acrossEnd.medianMb > kLuaRisePerShiftMb;
    RuleVerdict out;
    // The second set is part of the first and needs the same number of pairs, so whenever the
    // median across ends is judged, this one is too.
    out.judged = rise.judged;
    out.fails = failsAShift || failsAcrossEnds;
    out.shown =
        formatted("Lua rose %.2f a shift, the median of %d pairs%s; %.2f across a shift's end, the median "
                  "of %d pairs%s; %.2f allowed",
                  rise.medianMb, rise.pairs, rise.judged ? "" : ", too few to judge", acrossEnd.medianMb,
                  acrossEnd.pairs, acrossEnd.judged ? "" : ", too few to judge", kLuaRisePerShiftMb);
    // When both medians fail, only the one over all pairs is reported, so the rule adds a single
    // failure to the list.
    if (failsAShift)
        out.failure = formatted("the Lua state rose %.2f MB a shift within a program start (the median of %d "
                                "pairs of shifts' starts or ends, %.2f MB allowed)",
                                rise.medianMb, rise.pairs, kLuaRisePerShiftMb);
    else if (failsAcrossEnds)
        out.failure = formatted("the Lua state rose %.2f MB across a shift's end within a program start (the "
                                "median of %d pairs that span one, %.2f MB allowed)",
                                acrossEnd.medianMb, acrossEnd.pairs, kLuaRisePerShiftMb);
    return out;
}

// Unlike the Lua rule, this one divides each rise by the game minutes between its two readings: 3
// MB over 2 minutes counts as 1.5. The median is taken over these rates, each pair weighing the
// same whatever its length.
RuleVerdict judgeHeapWithinStarts(const SoakRecord& record)
{
    std::vector<double> rises;
    double minutes = 0;
    forEachPair(record,
                [&](const SoakRecord::ShiftReading& before, const SoakRecord::ShiftReading& after, bool) {
                    const double span = after.minute - before.minute;
                    // Two readings at the same game minute have no rate, and dividing by their
                    // span would give infinity or NaN. Such a pair counts neither toward the pairs
                    // needed nor toward the minutes.
                    if (span <= 0)
                        return;
                    rises.push_back(mb(heldBeyondCachesKb(after) - heldBeyondCachesKb(before)) / span);
                    minutes += span;
                });
    const MedianRise rise = medianOf(std::move(rises), kHeapPairsJudged);
    RuleVerdict out;
    // Both conditions must hold: three pairs of one minute each are enough pairs but span only 3
    // of the 5 minutes needed, so they are shown and not judged.
    out.judged = rise.judged && minutes >= kHeapMinutesJudged;
    out.fails = out.judged && rise.medianMb > kHeapRisePerMinuteWithinMb;
    out.shown = formatted("the heap less the caches rose %.2f a minute, the median of %d pairs over %.1f "
                          "minutes, %.2f allowed%s",
                          rise.medianMb, rise.pairs, minutes, kHeapRisePerMinuteWithinMb,
                          out.judged ? "" : "; too few to judge");
    if (out.fails)
        out.failure =
            formatted("the heap less the caches rose %.2f MB a minute within a program start (the "
                      "median of %d pairs of shifts' starts or ends over %.1f minutes, %.2f MB allowed)",
                      rise.medianMb, rise.pairs, minutes, kHeapRisePerMinuteWithinMb);
    return out;
}

// One other renderer in the set is enough to fail the run, even if the expected one was read in
// another start. An empty set is neither judged nor failed.
RuleVerdict judgeRenderer(const SoakRecord& record)
{
    RuleVerdict out;
    std::string others;
    for (const std::string& renderer : record.renderers) {
        out.shown += (out.shown.empty() ? "" : ", ") + renderer;
        if (renderer != kJudgedRenderer)
            others += (others.empty() ? "" : ", ") + renderer;
    }
    out.judged = !record.renderers.empty();
    out.fails = !others.empty();
    if (out.shown.empty())
        out.shown = "not read";
    if (out.fails)
        out.failure = "drawn with " + others + ", where the memory rules hold for " + kJudgedRenderer;
    return out;
}

// The order here is the order in the printed verdict: error counts, then the shifts missed, then
// the memory rules. A rule without enough readings adds nothing, as its verdict never has fails
// set.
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
    for (const RuleVerdict& verdict : {judgeRenderer(record), judgeHeldAfterStarts(record),
                                       judgeLuaWithinStarts(record), judgeHeapWithinStarts(record)})
        if (verdict.fails)
            failures.push_back(verdict.failure);
    return failures;
}

// For 3 shifts in a 60 minute run the share is 45 / 3 = 15 minutes: one shift is sought from the
// beginning, two from minute 15 and three from minute 30. At minute 45 the formula would give
// four, which the minimum holds at three.
int shiftsSoughtBy(int shiftsEndedAtLeast, uint64_t playedMs, uint64_t runMs)
{
    if (shiftsEndedAtLeast <= 0 || runMs == 0)
        return 0;
    const uint64_t share = runMs * 3 / 4 / static_cast<uint64_t>(shiftsEndedAtLeast);
    // The share rounds down to 0 when the run has too few milliseconds for its shifts. All of them
    // are then sought at once, which also avoids a division by zero.
    const uint64_t sought = share ? 1 + playedMs / share : shiftsEndedAtLeast;
    return static_cast<int>(std::min<uint64_t>(sought, static_cast<uint64_t>(shiftsEndedAtLeast)));
}

std::string replayCommand(const SoakRecord& record)
{
    std::string out = "make soak SOAK_SEED=" + std::to_string(record.seed) +
                      " SOAK_MINUTES=" + std::to_string(record.minutes) +
                      " SOAK_SPEED=" + std::to_string(record.speed) +
                      " SOAK_SHIFTS_ENDED=" + std::to_string(record.shiftsEndedAtLeast);
    // A limit is written out only when it differs from the FrameLimits defaults, so an ordinary
    // run gets a short command.
    const FrameLimits defaults;
    if (record.frameLimits.cpuMs != defaults.cpuMs)
        out += " SOAK_SLOW_FRAME_MS=" + std::to_string(static_cast<long>(record.frameLimits.cpuMs));
    if (record.frameLimits.wallMs != defaults.wallMs)
        out += " SOAK_STALL_FRAME_MS=" + std::to_string(static_cast<long>(record.frameLimits.wallMs));
    if (!record.data.empty()) {
        // Quoted for the shell, a quote in it closed, escaped and opened again.
        std::string quoted = "'";
        // Inside single quotes a shell treats every character but the quote itself as plain text,
        // so only that one needs replacing. The folder a'b comes out as 'a'\''b'.
        for (const char c : record.data)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out += " SOAK_DATA=" + quoted + "'";
    }
    return out;
}

// Works from the record alone and changes nothing in it. The rules are judged again for their
// shown texts and inside soakFailures, and agree because each verdict depends only on the record.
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
    out << "\n  drawn with: " << judgeRenderer(record).shown;
    out << "\n  memory held after each program start ended (MB):" << judgeHeldAfterStarts(record).shown;
    out << "\n  memory at each shift's start and end (program start, minute, place: heap MB, Lua MB, "
           "pictures MB, sound MB (the heap less the caches)):";
    // Each entry goes through formatted on its own, since the whole list of a long run would not
    // fit its buffer.
    for (const SoakRecord::ShiftReading& reading : record.shiftReadings)
        out << formatted(" %d %.1f %s: %.1f %.2f %.1f %.1f (%.1f);", reading.start, reading.minute,
                         reading.place == SoakRecord::ShiftReading::ShiftEnd ? "end" : "start",
                         mb(reading.heapKb), mb(reading.luaKb), mb(reading.imageKb), mb(reading.soundKb),
                         mb(heldBeyondCachesKb(reading)));
    out << " (" << judgeLuaWithinStarts(record).shown << ") (" << judgeHeapWithinStarts(record).shown << ")";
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

// The second field of statm is the resident size in pages, not bytes: with pages of 4096 bytes,
// 250 pages are 1000 KB.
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
    // Large blocks that glibc maps on their own are counted in hblkhd and not in uordblks, so the
    // sum needs both. mallinfo2 has size_t fields, where the older mallinfo has int ones that wrap
    // on a big heap.
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
#endif
}

// A single value means little; the difference between two calls on the same thread is the CPU time
// spent between them. Time the thread sleeps or waits is not in it. 2 s and 500000 ns read as
// 2000.5.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace Cuv
