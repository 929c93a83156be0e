// The application's run on a real X server without a window manager (Xvfb of the test's own),
// each case in a child process: the game's end there is its exit status.
#include "app/Application.h"

#include "render/Renderer.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/XvfbTesting.h"
#include "window/GameWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <SDL2/SDL_syswm.h>

namespace Ovra {
namespace {

using testing::ApplicationTest;
using testing::RecordingApp;

class ApplicationOnAServerDeathTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        OVRA_START_XVFB(m_server, "400x300x24");
    }

    // In the child: the game's window on the server.
    void useServer()
    {
        ::setenv("DISPLAY", m_server.display.c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    testing::XvfbServer m_server;
};

// Another program destroying the game's window once the game has saved at its quit (a window
// manager's frame closed, a session ending): the closing's requests on the window end nothing,
// and the game ends as a quit does, not as on a lost display.
TEST_F(ApplicationOnAServerDeathTest, AWindowDestroyedAfterTheSaveEndsTheGameAsAQuitDoes)
{
    writeManifest(".", "return { { name = 'SettingsManager' },"
                       "         { name = 'GameWindow', width = 320, height = 240, fullScreen = false },"
                       "         { name = 'Renderer' } }");
    const auto destroyAfterTheSave = [this](RecordingApp& app) {
        app.realWindow = true;
        app.maxPasses = 3;
        app.beforeShutdown = [this](RecordingApp& running) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            auto* window = static_cast<SDL_Window*>(running.getWindow()->getNativeWindow());
            Display* other = XOpenDisplay(nullptr);
            if (countPhase("saveState") != 1 || !other || !SDL_GetWindowWMInfo(window, &info) ||
                info.subsystem != SDL_SYSWM_X11)
                std::_Exit(2);
            XDestroyWindow(other, info.info.x11.window);
            XSync(other, False);
            XCloseDisplay(other);
            // A request of the closing on the window, as some drivers make when the renderer
            // lets go of its context, and its answer read.
            running.getWindow()->setTitle("Closing");
            XSync(info.info.x11.display, False);
        };
    };
    EXPECT_EXIT(
        {
            useServer();
            const int status = runApp(destroyAfterTheSave);
            for (const std::string& line : m_log)
                std::fprintf(stderr, "%s\n", line.c_str());
            std::_Exit(status == 0 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "destroyed the game window as the game closed it; the closing goes on");
}

} // namespace
} // namespace Ovra
