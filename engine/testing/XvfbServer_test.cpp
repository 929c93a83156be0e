// The test's X server keeps its display number: another test's server asking for it after this
// one ended (as any server does that is given the number) cannot take it.
#include "testing/XvfbTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace Ovra::testing {
namespace {

// Xvfb asked for the display given, as another test would start it; answers the number it wrote
// once it listened, empty when it ended without. A minute is far past a loaded machine's start.
std::string serverOn(const std::string& display)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const std::string binary = findInPath("Xvfb");
    std::vector<std::string> args = {binary,    display,   "-displayfd", std::to_string(channel[1]),
                                     "-screen", "0",       "320x200x24", "-nolisten",
                                     "tcp",     "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    std::string number;
    pollfd p{channel[0], POLLIN, 0};
    char c = 0;
    while (spawned == 0 && ::poll(&p, 1, 60000) == 1 && ::read(channel[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(channel[0]);
    if (spawned == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return number;
}

TEST(XvfbServer, AnEndedServersNumberStaysTheTestsOwn)
{
    XvfbServer server;
    OVRA_START_XVFB(server, "320x200x24");
    const std::string display = server.display;
    server.kill(SIGKILL);
    EXPECT_EQ(serverOn(display), "") << "another server took display " << display;
}

} // namespace
} // namespace Ovra::testing
