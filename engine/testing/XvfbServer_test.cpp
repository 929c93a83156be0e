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

// A server that does not end on the test's SIGTERM is killed: the test that ends it goes on.
TEST(XvfbServer, AServerThatIgnoresTheEndIsKilled)
{
    TempFolder folder;
    // Writes the display number it was given where a server does, and ignores SIGTERM (as does
    // the sleep it becomes).
    folder.write("server", "#!/bin/sh\ntrap '' TERM\neval \"echo ${3#:} >&$2\"\nexec sleep 600\n");
    ::chmod((folder / "server").c_str(), 0700);
    const BoundedChildEnd end = runChildWithin(3 * XvfbServer::KillWaitSeconds, [&] {
        XvfbServer server;
        std::string error;
        if (!server.start(folder / "server", "320x200x24", error)) {
            std::fprintf(stderr, "the stand-in server did not start: %s\n", error.c_str());
            std::_Exit(1);
        }
        server.kill(SIGTERM);
        std::_Exit(0);
    });
    EXPECT_TRUE(end.passed()) << end.describe();
}

// A server that went into its wait for clients just after the SIGTERM came sees it only once the
// wait is over: it is sent again, and the server ends of it.
TEST(XvfbServer, AServerThatMissedTheEndEndsAtTheNext)
{
    TempFolder folder;
    // Ends, with status 0, at its second SIGTERM.
    folder.write("server", "#!/bin/sh\nn=0\ntrap 'n=$((n+1)); [ $n -ge 2 ] && exit 0' TERM\n"
                           "eval \"echo ${3#:} >&$2\"\nwhile :; do sleep 0.05; done\n");
    ::chmod((folder / "server").c_str(), 0700);
    const BoundedChildEnd end = runChildWithin(3 * XvfbServer::KillWaitSeconds, [&] {
        XvfbServer server;
        std::string error;
        if (!server.start(folder / "server", "320x200x24", error)) {
            std::fprintf(stderr, "the stand-in server did not start: %s\n", error.c_str());
            std::_Exit(1);
        }
        const int status = server.kill(SIGTERM);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the server did not end of a SIGTERM sent again\n");
            std::_Exit(1);
        }
        std::_Exit(0);
    });
    EXPECT_TRUE(end.passed()) << end.describe();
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
