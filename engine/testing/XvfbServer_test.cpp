// The test's X server keeps its display number: another test's server asking for it after this
// one ended (as any server does that is given the number) cannot take it.
#include "testing/XvfbTesting.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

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

} // namespace
} // namespace Ovra::testing
