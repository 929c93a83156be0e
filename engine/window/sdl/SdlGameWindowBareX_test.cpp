// The game window on a real X server without a window manager (Xvfb), where a full-screen
// request is never granted: SDL then reports the whole screen while the window keeps its size,
// until the window covers the screen itself.
// The offscreen driver cannot show this, so the test starts its own server and runs its checks
// in a fresh copy of this program pointed at it.
#include "window/sdl/SdlGameWindow.h"

#include "render/Renderer.h"
#include "render/RendererChoice.h"
#include "testing/XvfbServer.h"
#include "window/GameWindowSetup.h"
#include "testing/SpawnArguments.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace Ovra {
namespace {

constexpr const char* BareXReportVariable = "OVRA_BARE_X_REPORT";

// Runs this program's check case against the display; true when it ran and passed.
bool runCheckIn(const std::string& display, const std::string& report, std::string& error)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // The shard variables would filter the one case out of the copy's run.
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("SDL_VIDEODRIVER=", 0) == 0 ||
            entry.rfind("GTEST_", 0) == 0 || entry.rfind("ASAN_OPTIONS=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("SDL_VIDEODRIVER=x11");
    env.push_back(std::string(BareXReportVariable) + "=" + report);
    // The X server's GL driver holds allocations the leak suppressions do not name; leaks
    // are the other tests' business.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    std::vector<std::string> args = {
        "/proc/self/exe", "--gtest_filter=SdlGameWindowBareX.DISABLED_LayoutFollowsTheRealDrawable",
        "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv = Ovra::testing::spawnArray(args);
    std::vector<char*> envp = Ovra::testing::spawnArray(env);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0) {
        error = "the check could not start";
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(report);
    std::string verdict;
    std::getline(in, verdict);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || verdict != "passed") {
        error = "the check in the bare server failed (its output is above)";
        return false;
    }
    return true;
}

TEST(SdlGameWindowBareX, FullScreenTheServerDidNotGrantKeepsTheGameInTheWindow)
{
    const std::string xvfb = testing::findInPath("Xvfb");
    if (xvfb.empty()) {
        if (std::getenv("CI"))
            FAIL() << "Xvfb is missing; scripts/setup-deps installs it (package xvfb)";
        GTEST_SKIP() << "*** Xvfb is missing (apt-get install xvfb): the bare X server test did NOT run ***";
    }
    testing::XvfbServer server;
    std::string error;
    ASSERT_TRUE(server.start(xvfb, "400x300x24", error)) << error;
    char report[] = "/tmp/ovra-bare-x-XXXXXX";
    const int fd = ::mkstemp(report);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const bool passed = runCheckIn(server.display, report, error);
    ::unlink(report);
    EXPECT_TRUE(passed) << error;
}

// Pumps while the server answers; without a window manager nothing will change the window.
void settle(SdlGameWindow& window)
{
    for (int i = 0; i < 5; ++i) {
        window.pumpEvents();
        SDL_Delay(20);
    }
    window.pumpEvents();
}

// The viewport the renderer sets for the window's frame.
std::vector<int> screenViewport(Renderer& renderer)
{
    renderer.setRenderTarget(nullptr);
    renderer.setRenderTarget(renderer.getBackBufferTarget());
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

// Run only by the case above, in a copy of this program on the bare server.
TEST(SdlGameWindowBareX, DISABLED_LayoutFollowsTheRealDrawable)
{
    const char* report = std::getenv(BareXReportVariable);
    ASSERT_NE(report, nullptr) << "run by FullScreenTheServerDidNotGrantKeepsTheGameInTheWindow";
    MessageSender sender;
    GameWindowSetup setup;
    setup.width = setup.unitWidth = setup.builtForWidth = 320;
    setup.height = setup.unitHeight = setup.builtForHeight = 240;
    auto window = std::dynamic_pointer_cast<SdlGameWindow>(createGameWindow(&sender, setup));
    ASSERT_NE(window, nullptr) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    std::shared_ptr<Renderer> renderer = createRenderer(window.get(), &sender);
    ASSERT_EQ(renderer->init(), Renderer::StatusNone);
    sender.addListener(renderer.get());
    settle(*window);

    const std::vector<int> whole = {0, 0, 320, 240};
    struct Step
    {
        const char* what;
        bool fullscreen;
    };
    const Step steps[] = {{"first full screen", true}, {"Escape", false}, {"full screen again", true}};
    for (const Step& step : steps) {
        if (step.fullscreen)
            window->requestFullscreen(true);
        else
            window->onEscapePressed();
        settle(*window);
        EXPECT_EQ(window->isFullscreen(), step.fullscreen) << step.what;
        // The window kept its size; the game is laid out in it, not in the screen SDL reports.
        EXPECT_EQ(window->getClientPixelWidth(), 320) << step.what;
        EXPECT_EQ(window->getClientPixelHeight(), 240) << step.what;
        EXPECT_EQ(screenViewport(*renderer), whole) << step.what;
        const PointF corner = window->toGamePixels(319.0f, 239.0f);
        EXPECT_NEAR(corner.x, 319.0f, 0.01f) << step.what;
        EXPECT_NEAR(corner.y, 239.0f, 0.01f) << step.what;
        const PointF origin = window->toGamePixels(0.0f, 0.0f);
        EXPECT_NEAR(origin.x, 0.0f, 0.01f) << step.what;
        EXPECT_NEAR(origin.y, 0.0f, 0.01f) << step.what;
    }
    EXPECT_FALSE(window->isShownFullscreen()) << "asked for, not granted yet";

    // Once the grace time is over, the window covers the screen itself, without a frame, and
    // the game is laid out in the screen; Escape puts the window back.
    const struct
    {
        const char* what;
        bool fullscreen;
        int width;
        int height;
    } covering[] = {{"the window covers the screen", true, 400, 300}, {"Escape from it", false, 320, 240}};
    for (const auto& step : covering) {
        if (!step.fullscreen)
            window->onEscapePressed();
        for (int i = 0; i < 75; ++i) {
            window->pumpEvents();
            SDL_Delay(20);
        }
        EXPECT_EQ(window->isFullscreen(), step.fullscreen) << step.what;
        EXPECT_EQ(window->isShownFullscreen(), step.fullscreen) << step.what;
        EXPECT_EQ(window->getClientPixelWidth(), step.width) << step.what;
        EXPECT_EQ(window->getClientPixelHeight(), step.height) << step.what;
        EXPECT_EQ(screenViewport(*renderer), (std::vector<int>{0, 0, step.width, step.height})) << step.what;
        const bool framed = !(SDL_GetWindowFlags(window->getSdlWindow()) & SDL_WINDOW_BORDERLESS);
        EXPECT_EQ(framed, !step.fullscreen) << step.what;
    }

    sender.removeListener(renderer.get());
    renderer->detachWindow();
    if (!::testing::Test::HasFailure())
        std::ofstream(report) << "passed\n";
}

} // namespace
} // namespace Ovra
