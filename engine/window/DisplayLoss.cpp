// The lost display's end: the program's handler, one line, status 1.
#include "window/DisplayLoss.h"

#include "core/DebugLog.h"

#include <unistd.h>

#include <cstdio>

namespace Ovra {

namespace {

std::function<void()>& displayLostHandler()
{
    static std::function<void()> handler;
    return handler;
}

bool g_endingForLostDisplay = false;

} // namespace

void setDisplayLostHandler(std::function<void()> handler)
{
    displayLostHandler() = std::move(handler);
}

void endForLostDisplay(const char* cause)
{
    // The save may reach the window system again and find the display gone a second time.
    const bool first = !g_endingForLostDisplay;
    g_endingForLostDisplay = true;
    const bool saving = first && displayLostHandler();
    if (saving)
        displayLostHandler()();
    debugLog("", utf8string("The display was lost (") + cause + "): " +
                     (saving ? "progress saved, the game ends" : "the game ends"));
    std::fflush(nullptr);
    ::_exit(1);
}

} // namespace Ovra
