// The end on a lost display, in forked children: the program's handler runs once, one line
// names the cause, the status is 1, and a display lost again while the handler runs ends the
// program there instead of running the handler into itself.
#include "platform/DisplayLoss.h"

#include "core/DebugLog.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace Ovra {
namespace {

struct LostDisplayEnd
{
    int status = -1; // the exit status; -1 when the child did not exit
    std::string log; // its standard error
};

// Runs the lost display's end in a child, after prepare installed what it needs.
LostDisplayEnd endInChild(const std::function<void()>& prepare)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        ::dup2(channel[1], 2);
        setDebugLogSink({});
        prepare();
        endForLostDisplay("test server gone");
    }
    ::close(channel[1]);
    LostDisplayEnd end;
    char buffer[256];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        end.log.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        end.status = WEXITSTATUS(status);
    return end;
}

TEST(DisplayLoss, TheHandlerRunsOnceThenOneLineAndStatusOne)
{
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        const char* log;
    };
    const Case cases[] = {
        {"nothing to save", [] { setDisplayLostHandler({}); },
         "The display was lost (test server gone): the game ends\n"},
        {"the program saves",
         [] {
             setDisplayLostHandler([] {
                 std::fputs("saving\n", stderr);
                 return true;
             });
         },
         "saving\nThe display was lost (test server gone): progress saved, the game ends\n"},
        // Early in a start, before anything saved was read.
        {"nothing read yet", [] { setDisplayLostHandler([] { return false; }); },
         "The display was lost (test server gone): the game ends\n"},
        // The save reaches the window system and finds the display gone a second time.
        {"lost again while saving",
         [] {
             setDisplayLostHandler([] {
                 std::fputs("saving\n", stderr);
                 std::fflush(stderr);
                 endForLostDisplay("again");
                 return true;
             });
         },
         "saving\nThe display was lost (again): the game ends\n"},
    };
    for (const Case& c : cases) {
        const LostDisplayEnd end = endInChild(c.prepare);
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.log, c.log) << c.what;
    }
}

} // namespace
} // namespace Ovra
