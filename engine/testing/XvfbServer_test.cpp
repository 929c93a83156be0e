// The test's X server keeps its display number: another test's server asking for it after this
// one ended (as any server does that is given the number) cannot take it; and a number whose
// socket file a killed server of another user left behind is passed over.
#include "testing/BoundedChild.h"
#include "testing/TempFolder.h"
#include "testing/XvfbTesting.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace Ovra::testing {
namespace {

TEST(XvfbServer, AnEndedServersNumberStaysTheTestsOwn)
{
    XvfbServer server;
    OVRA_START_XVFB(server, "320x200x24");
    const std::string display = server.display;
    server.kill(SIGKILL);
    const StartedXvfb other = startXvfb(
        findInPath("Xvfb"), {display, "-screen", "0", "320x200x24", "-nolisten", "tcp", "-noreset"});
    if (other.pid > 0) {
        ::kill(other.pid, SIGKILL);
        ::waitpid(other.pid, nullptr, 0);
    }
    EXPECT_EQ(other.number, "") << "another server took display " << display;
}

// The test's SIGTERM to its server is sent again until the server ends: one that went into its
// wait for clients just after the signal came sees it only once that wait is over. A server that
// ignores it is killed, and the test that ends it goes on.
TEST(XvfbServer, AServerIsEndedWhetherItMissesOrIgnoresTheSignal)
{
    struct Case
    {
        const char* name;
        // The stand-in server's handling of SIGTERM, and what it runs after it wrote its number.
        const char* trap;
        const char* then;
        bool endsOfItself; // with status 0; else killed
    };
    const Case cases[] = {
        {"a server that ends at its second SIGTERM", "n=0\ntrap 'n=$((n+1)); [ $n -ge 2 ] && exit 0' TERM\n",
         "while :; do sleep 0.05; done\n", true},
        {"a server that ignores SIGTERM (as does the sleep it becomes)", "trap '' TERM\n", "exec sleep 600\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Writes the display number it was given where a server does.
        folder.write("server", std::string("#!/bin/sh\n") + c.trap + "eval \"echo ${3#:} >&$2\"\n" + c.then);
        ::chmod((folder / "server").c_str(), 0700);
        const BoundedChildEnd end = runChildWithin(3 * XvfbServer::KillWaitSeconds, [&] {
            XvfbServer server;
            std::string error;
            if (!server.start(folder / "server", "320x200x24", error)) {
                std::fprintf(stderr, "the stand-in server did not start: %s\n", error.c_str());
                std::_Exit(1);
            }
            const int status = server.kill(SIGTERM);
            const bool ended = c.endsOfItself ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                              : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (!ended) {
                std::fprintf(stderr, "the server's end: status %d\n", status);
                std::_Exit(1);
            }
            std::_Exit(0);
        });
        EXPECT_TRUE(end.passed()) << end.describe();
    }
}

// A server killed leaves its socket file in the shared folder, which a server of another user
// cannot remove; given that number, it would not start.
TEST(XvfbServer, ANumberWhoseSocketFileAnotherUserLeftIsPassedOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "*** needs a server of another user, which only the superuser can start: NOT run ***";
    const std::string xvfb = findInPath("Xvfb");
    std::string display;
    {
        // The lowest number free now, its socket file left as a crash leaves it.
        XvfbServer killed;
        OVRA_START_XVFB(killed, "320x200x24");
        display = killed.display;
        killed.kill(SIGKILL);
    }
    const std::string left = "/tmp/.X11-unix/X" + display.substr(1);
    struct stat file{};
    ASSERT_EQ(::lstat(left.c_str(), &file), 0) << "the killed server left no socket file " << left;
    const BoundedChildEnd end = runChildWithin(90, [&] {
        // nobody's
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            std::fprintf(stderr, "could not become another user\n");
            std::_Exit(2);
        }
        XvfbServer server;
        std::string error;
        if (!server.start(xvfb, "320x200x24", error)) {
            std::fprintf(stderr, "no server started: %s\n", error.c_str());
            std::_Exit(1);
        }
        std::fprintf(stderr, "started on %s; %s was left on %s\n", server.display.c_str(), left.c_str(),
                     display.c_str());
        std::_Exit(0);
    });
    // The file stays as a crash leaves it: the number is no longer this test's, and the file may
    // be another test's server's by now. The next holder of the number removes it.
    EXPECT_TRUE(end.passed()) << end.describe();
}

} // namespace
} // namespace Ovra::testing
