// The box program as the game runs it: a box that could not be shown (no display, no program, a
// program that died) told apart from one the player closed, and the program's own watch on the
// game, which ends every process of its group once the game is gone.
#include "platform/sdl/BoxProgram.h"

#include "core/DebugLog.h"
#include "platform/AssertionDialog.h"
#include "platform/ChildProcess.h"
#include "platform/PlatformServices.h"
#include "platform/SystemServices.h"
#include "platform/sdl/SdlPlatformServices.h"
#include "testing/ProcessListing.h"
#include "testing/ScopedEnvironment.h"
#include "testing/TempFolder.h"
#include "testing/XvfbTesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Xlib's macros (None, Status, Bool) after the engine's headers.
#include <X11/Xlib.h>

namespace Ovra {
namespace {

using testing::ScopedEnvironment;
using testing::awaitGroupEnd;
using testing::countRunningInGroup;

// Box programs of the test's own (shell scripts that note each run, then answer, fail or die),
// the log, and the game's own services and program back afterwards.
class BoxProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDebugLogSink([this](const utf8string& entry) { m_log += entry.bytes() + "\n"; });
    }
    void TearDown() override
    {
        setBoxProgramOverride(std::string());
        setPlatformServices(nullptr);
        setDebugLogSink(nullptr);
    }
    // A box program whose run is noted (its title, a line in "runs") before body runs.
    std::string boxProgram(const std::string& name, const std::string& body)
    {
        const std::string path = m_folder.write(name, "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" +
                                                          (m_folder / "runs") + "'\n" + body + "\n");
        ::chmod(path.c_str(), 0700);
        return path;
    }
    // The titles of the boxes run so far, in order.
    std::vector<std::string> runs() const
    {
        std::vector<std::string> titles;
        std::ifstream in(m_folder / "runs");
        for (std::string line; std::getline(in, line);)
            titles.push_back(line);
        return titles;
    }
    bool logged(const std::string& text) const { return m_log.find(text) != std::string::npos; }

    testing::TempFolder m_folder;
    std::string m_log;
};

const std::vector<BoxButton> kOkButton = {{1, true, true, "OK"}};

// Whatever keeps a box from showing answers nothing, and says so in the log; a box the player
// closed answers kBoxClosed, and a pressed button its id, with no such line.
TEST_F(BoxProgramTest, ABoxThatCouldNotShowIsToldApartFromOneThePlayerClosed)
{
    struct Case
    {
        const char* what;
        // The box program's body; null for the game's own program, with no display to show on.
        const char* body;
        std::optional<int> answer;
        const char* log; // what the log says, or null for nothing of the kind
    };
    const Case cases[] = {
        {"no display", nullptr, std::nullopt, "the box program could not show the box"},
        {"no program", "", std::nullopt, "the box program ovra-messagebox is missing"},
        {"a program that dies", "kill -KILL $$", std::nullopt, "the box program could not show the box"},
        {"a program that says it failed", "echo 'no display' >&2; exit 1", std::nullopt,
         "the box program could not show the box"},
        {"closed by the player", "echo -1", kBoxClosed, nullptr},
        {"OK pressed", "echo 1", 1, nullptr},
    };
    // No display of any kind for the game's own program.
    ScopedEnvironment noX("DISPLAY", nullptr);
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    for (const Case& c : cases) {
        if (!c.body) {
            setBoxProgramOverride(std::string());
            ASSERT_FALSE(findBoxProgram().empty()) << "the build made no box program";
        } else if (*c.body == '\0') {
            setBoxProgramOverride(m_folder / "absent");
        } else {
            setBoxProgramOverride(boxProgram(std::string("box ") + c.what, c.body));
        }
        m_log.clear();
        const std::optional<int> answer = runBoxProgram(0, "Sharing", "Sharing did not work", kOkButton, {});
        EXPECT_EQ(answer, c.answer) << c.what;
        if (c.log) {
            EXPECT_TRUE(logged(c.log)) << c.what << "\n" << m_log;
        } else {
            EXPECT_EQ(m_log, "") << c.what;
        }
    }
}

// A box that could not show is no player's answer: a script's box is logged as not shown, and
// the assertion dialog falls back on the plain box (logged the same way when that cannot show
// either) where a closed dialog answers Debug at once.
TEST_F(BoxProgramTest, AnAssertionDialogThatCouldNotShowFallsBackOnThePlainBox)
{
    std::shared_ptr<PlatformServices> services(SdlPlatformServices::create());
    if (!services)
        GTEST_SKIP() << "SDL video cannot start here";
    setPlatformServices(services);
    struct Case
    {
        const char* what;
        const char* body;
        int dialogAnswer; // the platform's dialog
        int answer;       // the assertion's, after any plain box
        std::vector<std::string> boxes;
        bool loggedAsNotShown;
    };
    const Case cases[] = {
        {"a program that dies", "kill -KILL $$", 0, AssertDebug, {"Assertion Failed", "Assert"}, true},
        {"a program that says it failed", "exit 1", 0, AssertDebug, {"Assertion Failed", "Assert"}, true},
        {"closed by the player", "echo -1", AssertDebug, AssertDebug, {"Assertion Failed"}, false},
        {"Ignore pressed", "echo 2", AssertIgnore, AssertIgnore, {"Assertion Failed"}, false},
    };
    const AssertionReport report =
        makeAssertionReport("Sharing did not work", "opened", "Boxed.cpp", 1, "share");
    for (const Case& c : cases) {
        setBoxProgramOverride(boxProgram(std::string("box ") + c.what, c.body));
        std::filesystem::remove(m_folder / "runs");
        EXPECT_EQ(services->showAssertionDialog(report), c.dialogAnswer) << c.what;
        std::filesystem::remove(m_folder / "runs");
        m_log.clear();
        EXPECT_EQ(showAssertionDialog(report), c.answer) << c.what;
        EXPECT_EQ(runs(), c.boxes) << c.what;
        EXPECT_EQ(logged("could not be shown"), c.loggedAsNotShown) << c.what << "\n" << m_log;
    }
    // A script's box: Cancel either way, but only the one that never showed is logged so.
    struct ScriptCase
    {
        const char* body;
        int platformAnswer;
        bool loggedAsNotShown;
    };
    const ScriptCase scriptCases[] = {{"kill -KILL $$", 0, true}, {"echo -1", kBoxClosed, false}};
    for (const ScriptCase& c : scriptCases) {
        setBoxProgramOverride(boxProgram("script box", c.body));
        EXPECT_EQ(services->showMessageBox("Sharing did not work", "Sharing", MessageBoxOk), c.platformAnswer)
            << c.body;
        m_log.clear();
        EXPECT_EQ(showMessageBox("Sharing did not work", "Sharing", MessageBoxOk), MessageBoxResultCancel)
            << c.body;
        EXPECT_EQ(logged("could not be shown: Sharing did not work"), c.loggedAsNotShown) << c.body << "\n"
                                                                                          << m_log;
    }
}

// Waits, at most the time given, for an event the predicate takes; whether one came.
template <typename Predicate> bool awaitEvent(Display* display, int ms, Predicate taken)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (taken(event))
                return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left));
    }
}

// The game gone (its end of the pipe closed, as a killed game's is) while its box is shown: the
// box program ends its whole group, the box SDL forked to draw among it, and the box leaves the
// screen. The box is waited for until the server has mapped it, so that the fork has been made.
TEST(BoxProgramWatch, TheBoxProgramEndsItsWholeGroupOnceTheGameIsGone)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "640x480x24");
    Display* display = XOpenDisplay(server.display.c_str());
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const std::string program = findBoxProgram();
    ASSERT_FALSE(program.empty()) << "the build made no box program";

    int game[2];
    ASSERT_EQ(::pipe2(game, O_CLOEXEC), 0);
    pid_t box = 0;
    {
        ScopedEnvironment onTheServer("DISPLAY", server.display.c_str());
        int error = 0;
        box = startChild(program, {program, "0", "Sharing", "Sharing did not work", "1:3:OK"},
                         ChildFiles{game[0], kNullFile, STDERR_FILENO}, true, &error);
        ASSERT_GT(box, 0) << error;
    }
    ::close(game[0]);
    // Whatever the case leaves of the box ends with it.
    struct Cleanup
    {
        pid_t group;
        Display* display;
        ~Cleanup()
        {
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, 0);
            XCloseDisplay(display);
        }
    } cleanup{box, display};

    Window shown = 0;
    ASSERT_TRUE(awaitEvent(display, 30000, [&shown](const XEvent& event) {
        if (event.type != MapNotify)
            return false;
        shown = event.xmap.window;
        return true;
    })) << "the box did not show within 30 s";
    EXPECT_GE(countRunningInGroup(box), 2) << "the box was not drawn by a process of its own in the group";

    ::close(game[1]);
    ASSERT_TRUE(awaitEvent(display, 20000, [shown](const XEvent& event) {
        return event.type == DestroyNotify && event.xdestroywindow.window == shown;
    })) << "the box was still on the screen 20 s after the game had gone";
    int status = 0;
    ASSERT_EQ(::waitpid(box, &status, 0), box);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    // The fork's end may follow its window's by a moment.
    EXPECT_EQ(awaitGroupEnd(box), 0) << "processes of the box's group outlived the game";
}

// Started by a caller in the caller's own group, with nothing at its input (the watcher sees the
// game gone at once): the box program ends the group it leads, never its caller's.
TEST(BoxProgramWatch, TheBoxProgramNeverEndsTheGroupOfTheProgramThatStartedIt)
{
    testing::XvfbServer server;
    OVRA_START_XVFB(server, "640x480x24");
    const std::string program = findBoxProgram();
    ASSERT_FALSE(program.empty()) << "the build made no box program";
    ScopedEnvironment onTheServer("DISPLAY", server.display.c_str());
    // The caller leads a group of its own, so that a box program that ends it ends nothing else.
    const pid_t caller = fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        setpgid(0, 0);
        int error = 0;
        const pid_t box = startChild(program, {program, "0", "Sharing", "Sharing did not work", "1:3:OK"},
                                     ChildFiles{}, false, &error);
        if (box <= 0)
            std::_Exit(2);
        int status = 0;
        while (::waitpid(box, &status, 0) < 0 && errno == EINTR) {
        }
        std::_Exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 3);
    }
    int status = 0;
    pid_t ended = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((ended = ::waitpid(caller, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        ::usleep(20000);
    ::kill(-caller, SIGKILL);
    if (ended == 0)
        ::waitpid(caller, &status, 0);
    ASSERT_EQ(ended, caller) << "the box program did not end within 20 s of seeing no game";
    EXPECT_FALSE(WIFSIGNALED(status)) << "the box program ended its caller, by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the box program was not ended by its watch: status " << status;
}

} // namespace
} // namespace Ovra
