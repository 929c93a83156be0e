// The manifest's "GameWindow" entry: its keys and defaults, and the creation of the
// window from them.
#pragma once

#include "core/Clock.h"
#include "core/utf8string.h"

#include <memory>
#include <optional>

namespace Ovra {

class GameWindow;
class LuaVar;
class MessageSender;

struct GameWindowSetup
{
    int width = 0;
    int height = 0;
    int unitWidth = 0;
    int unitHeight = 0;
    int builtForWidth = 0;
    int builtForHeight = 0;
    bool fullScreenAllowed = true;
    bool fullScreen = true;
    utf8string title = "Quorvane Application";
};

// Reads the entry. The game goes full screen when the desktop is not larger than it in
// both directions; otherwise the settings' full-screen option decides when there are
// settings, else the entry's "fullScreen". texts is the Lua global "texts" (may be nil):
// its "GAME_TITLE" names the window when it is a string.
GameWindowSetup readGameWindowSetup(const LuaVar& entry, int screenWidth, int screenHeight,
                                    std::optional<bool> settingsFullscreen, const LuaVar* texts);

// The desktop's size, 0 by 0 when the video system cannot tell.
void getDesktopSize(int& width, int& height);

// A window made, centred and shown windowed; full screen comes later through
// requestFullscreen. Its waits and grace times run on the clock. Null when no window could be
// made.
std::shared_ptr<GameWindow> createGameWindow(MessageSender* sender, const GameWindowSetup& setup,
                                             iClock& clock = steadyClock());

} // namespace Ovra
