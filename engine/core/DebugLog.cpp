// The debug log: entries formatted here, written to standard error or a test's sink.
#include "core/DebugLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace Ovra {

namespace {

// Formats log entries and hands each to the installed sink or, without one, to standard error.
// debugLogFormat expands its arguments and passes the text on to debugLog with an empty category,
// so both share one output path. The sink is shared by all threads, and its mutex is held only
// while it is copied or replaced.
std::mutex& sinkLock()
{
    static std::mutex lock;
    return lock;
}

DebugLogSink& sink()
{
    static DebugLogSink current;
    return current;
}

} // namespace

utf8string formatDebugLogEntry(const utf8string& category, const utf8string& text)
{
    if (category.empty())
        return text;
    return category + "\n\t" + text;
}

void debugLog(const utf8string& category, const utf8string& text)
{
    utf8string entry = formatDebugLogEntry(category, text);
    DebugLogSink current;
    {
        // The copy lets the sink run unlocked, so it may call setDebugLogSink itself without
        // deadlocking.
        std::lock_guard<std::mutex> guard(sinkLock());
        current = sink();
    }
    if (current) {
        current(entry);
        return;
    }
    std::string line = entry.bytes();
    if (line.empty() || line.back() != '\n')
        line += '\n';
    // One write per entry, so entries from several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void debugLogFormat(const char* format, ...)
{
    if (!format)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy, which every path out
    // must end with va_end.
    va_copy(again, args);
    int needed = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (needed < 0) {
        va_end(again);
        return;
    }
    // needed excludes the terminator: 1023 characters still fit the buffer, 1024 do not.
    if (static_cast<std::size_t>(needed) < sizeof(buffer)) {
        va_end(again);
        debugLog(utf8string(), utf8string(buffer, static_cast<std::size_t>(needed)));
        return;
    }
    // The extra byte holds the terminator vsnprintf writes; the resize below drops it again.
    std::string whole(static_cast<std::size_t>(needed) + 1, '\0');
    std::vsnprintf(whole.data(), whole.size(), format, again);
    va_end(again);
    whole.resize(static_cast<std::size_t>(needed));
    debugLog(utf8string(), utf8string(std::move(whole)));
}

void setDebugLogSink(DebugLogSink newSink)
{
    std::lock_guard<std::mutex> guard(sinkLock());
    sink() = std::move(newSink);
}

} // namespace Ovra
