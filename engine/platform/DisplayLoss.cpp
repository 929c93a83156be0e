// The lost display's end: the program's handler, one line, status 1.
#include "platform/DisplayLoss.h"

#include "core/DebugLog.h"
#include "platform/SignalSafeWrite.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace Ovra {

namespace {

// Ends the process with status 1 in one of two ways. The ordinary end runs the stored handler,
// logs one line and flushes; the crash end only writes constant pieces and the cause to standard
// error. Both set one flag first, so an ordinary end entered after that skips the handler.
std::function<bool()>& displayLostHandler()
{
    static std::function<bool()> handler;
    return handler;
}

bool g_endingForLostDisplay = false;
std::atomic<DisplayGoneCheck> g_displayGoneCheck{nullptr};

constexpr const char* kLinePrefix = "The display was lost (";
constexpr const char* kLineEnd = "): the game ends\n";

utf8string lostDisplayLine(const char* cause, bool saved)
{
    return utf8string(kLinePrefix) + cause +
           (saved ? "): progress saved, the game ends" : "): the game ends");
}

} // namespace

void setDisplayLostHandler(std::function<bool()> handler)
{
    displayLostHandler() = std::move(handler);
}

void endForLostDisplay(const char* cause)
{
    // The save may reach the window system again and find the display gone a second time.
    const bool first = !g_endingForLostDisplay;
    g_endingForLostDisplay = true;
    // Skipped on a nested call, whose line then says nothing of saving; an empty handler is tested
    // first because calling it would throw.
    const bool saved = first && displayLostHandler() && displayLostHandler()();
    debugLog("", lostDisplayLine(cause, saved));
    // _exit leaves stdio buffers unwritten, so they are flushed here.
    std::fflush(nullptr);
    ::_exit(1);
}

void endForDisplayLostInCrash(const char* cause)
{
    g_endingForLostDisplay = true;
    const char* parts[] = {kLinePrefix, cause, kLineEnd};
    for (const char* part : parts)
        writeToStandardError(part);
    ::_exit(1);
}

void setDisplayGoneCheck(DisplayGoneCheck check)
{
    g_displayGoneCheck = check;
}

const char* displayGoneCause()
{
    // Loaded once, so the pointer tested is the pointer called.
    const DisplayGoneCheck check = g_displayGoneCheck.load();
    return check ? check() : nullptr;
}

} // namespace Ovra
