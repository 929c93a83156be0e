// The application's run on a real X server without a window manager (Xvfb of the test's own),
// each case's game in a child process: the game's end there is its exit status. Include it after
// the engine's headers: Xlib's macros (None, Status, Bool) come with it.
#pragma once

#include "platform/Registry.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace Ovra::testing {

class ApplicationOnAServerDeathTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        OVRA_START_XVFB(m_server, "400x300x24");
        // The server resets whenever its last client leaves (the hardware check's, a game's),
        // and refuses clients meanwhile: a connection of the test's own keeps it up.
        m_keeper = XOpenDisplay(m_server.display.c_str());
        ASSERT_TRUE(m_keeper) << "the test's server " << m_server.display << " takes no client";
    }
    void TearDown() override
    {
        if (m_keeper)
            XCloseDisplay(m_keeper);
        ApplicationTest::TearDown();
    }

    // In the child: the game's window on the server.
    void useServer()
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    // In the child: saves and settings of the start's own, full screen or not, not the next one's.
    static void useDataHome(const std::string& dataHome)
    {
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setRegistryRootFolder(RegistryRoot::LocalMachine, (dataHome + "/machine").c_str());
        setRegistryRootFolder(RegistryRoot::CurrentUser, (dataHome + "/user").c_str());
    }

    // In the child: the game's window as the server knows it, and the game's own connection
    // there (to sync with what the game has sent); a window of 0 while there is none yet.
    struct GameXWindow
    {
        Window window = 0;
        Display* connection = nullptr;
    };
    static GameXWindow gameXWindow(RecordingApp& running)
    {
        GameWindow* window = running.getWindow().get();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !window->getNativeWindow() ||
            !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window->getNativeWindow()), &info) ||
            info.subsystem != SDL_SYSWM_X11)
            return {};
        return {info.info.x11.window, info.info.x11.display};
    }

    XvfbServer m_server;
    Display* m_keeper = nullptr;
};

} // namespace Ovra::testing
