// Tests of the quit signals: caught as a flag while a scope lives, the old handlers back after.
#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace Ovra {
namespace {

volatile std::sig_atomic_t g_previousHandlerRan = 0;
void previousHandler(int)
{
    g_previousHandlerRan = 1;
}

TEST(QuitSignals, EachSignalRaisesTheFlagAndTheOldHandlersReturn)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(signal, &previousHandler);
        {
            QuitSignalScope scope;
            EXPECT_FALSE(QuitSignalScope::received());
            // Without the scope SIGTERM and SIGHUP would end the test program here.
            std::raise(signal);
            EXPECT_TRUE(QuitSignalScope::received()) << signal;
            EXPECT_EQ(g_previousHandlerRan, 0);
        }
        std::raise(signal);
        EXPECT_EQ(g_previousHandlerRan, 1) << signal;
        g_previousHandlerRan = 0;
        std::signal(signal, SIG_DFL);
    }
}

// Once the game has saved, a quit asked for again ends the process there and then, whatever the
// closing waits for; before, it only raises the flag again.
TEST(QuitSignalsDeathTest, AQuitAskedForAgainAfterTheSaveEndsTheProcessAtOnce)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        EXPECT_EXIT(
            {
                QuitSignalScope scope;
                std::raise(signal);
                std::raise(signal);
                if (!QuitSignalScope::received())
                    std::_Exit(2);
                QuitSignalScope::endAtNextSignal();
                std::raise(signal);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(signal), "")
            << signal;
    }
}

} // namespace
} // namespace Ovra
