// Reading the "GameWindow" manifest entry and creating the window on SDL.
#include "window/GameWindowSetup.h"

#include "lua/LuaVar.h"
#include "window/sdl/SdlGameWindow.h"

#include <SDL2/SDL.h>

namespace Ovra {

// Turns a Lua manifest entry into sizes, flags and a title, and builds an SDL window from them.
// The desktop size read here can serve as the screen size that decides about full screen.
GameWindowSetup readGameWindowSetup(const LuaVar& entry, int screenWidth, int screenHeight,
                                    std::optional<bool> settingsFullscreen, const LuaVar* texts)
{
    GameWindowSetup setup;
    entry.readInt("width", setup.width);
    entry.readInt("height", setup.height);
    // Each group of sizes starts from the one before it, so the reading order matters: width 800
    // alone gives unitWidth 800 and builtForWidth 800.
    setup.unitWidth = setup.width;
    setup.unitHeight = setup.height;
    entry.readInt("unitWidth", setup.unitWidth);
    entry.readInt("unitHeight", setup.unitHeight);
    setup.builtForWidth = setup.unitWidth;
    setup.builtForHeight = setup.unitHeight;
    entry.readInt("builtForWidth", setup.builtForWidth);
    entry.readInt("builtForHeight", setup.builtForHeight);
    entry.readBool("fullScreenAllowed", setup.fullScreenAllowed);
    setup.fullScreen = true;
    // Equality is not enough: an 800 x 600 game on an 800 x 768 desktop stays full screen,
    // whatever the settings say.
    if (screenWidth > setup.width && screenHeight > setup.height) {
        if (settingsFullscreen)
            setup.fullScreen = *settingsFullscreen;
        else
            entry.readBool("fullScreen", setup.fullScreen);
    }
    if (texts && texts->isTable())
        texts->readString("GAME_TITLE", setup.title);
    return setup;
}

void getDesktopSize(int& width, int& height)
{
    width = 0;
    height = 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
    }
    // SDL counts subsystem starts, so this undoes only the start above and leaves video running if
    // it was already in use.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::shared_ptr<GameWindow> createGameWindow(MessageSender* sender, const GameWindowSetup& setup, iClock& clock)
{
    std::shared_ptr<SdlGameWindow> window = SdlGameWindow::create(sender, setup.fullScreenAllowed);
    if (!window)
        return nullptr;
    // The clock is handed over before initialize, which already creates and shows the window.
    window->setClock(clock);
    if (!window->initialize(setup.title, setup.width, setup.height, setup.unitWidth, setup.unitHeight,
                            setup.builtForWidth, setup.builtForHeight))
        return nullptr;
    return window;
}

} // namespace Ovra
