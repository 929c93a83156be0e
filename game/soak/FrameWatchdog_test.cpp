// The watchdog's report on a frame still under way: nothing while it may go on, and past the
// wall-time limit a loop told from a block by the CPU the frame has used.
#include "soak/FrameWatchdog.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

TEST(FrameWatchdog, AFrameUnderWayIsStuckOnlyPastTheWallTimeLimit)
{
    struct Case
    {
        double cpuMs, wallMs;
        const char* report; // a part of it, or "" for none
    };
    const FrameLimits limits; // 1 s of CPU, 30 s of wall time
    const Case cases[] = {
        {5000, 20000, ""}, // slow, judged once it returns
        {100, 29000, ""},  // a loaded machine's long frame
        {100, 30000, ""},  // exactly the limit
        {29000, 31000, "without returning: an endless loop"},
        {1001, 31000, "an endless loop"},
        {2, 31000, "without returning: blocked"},
        {1000, 600000, "600000 ms of wall time and 1000 ms of CPU"},
    };
    for (const Case& c : cases) {
        const std::string report = FrameWatchdog::stuckReport(c.cpuMs, c.wallMs, limits);
        if (*c.report == '\0')
            EXPECT_TRUE(report.empty()) << c.cpuMs << ", " << c.wallMs << ": " << report;
        else
            EXPECT_NE(report.find(c.report), std::string::npos)
                << c.cpuMs << ", " << c.wallMs << ": " << report;
    }
}

// Frames that return in time never call it; the thread stops with the watchdog.
TEST(FrameWatchdog, FramesThatReturnAreLeftAlone)
{
    int calls = 0;
    {
        FrameWatchdog watchdog(FrameLimits{}, [&calls](const std::string&) { ++calls; });
        for (int i = 0; i < 1000; ++i) {
            watchdog.frameStarted();
            watchdog.frameEnded();
        }
    }
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace Cuv
