// Tests of the crash report: a crash on a named engine thread leaves the signal, the thread's
// name and a backtrace on standard error, and the program still ends by the signal.
#include "platform/CrashReport.h"

#include "core/OvThread.h"
#include "platform/DisplayLoss.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace Ovra {
namespace {

enum class CrashKind
{
    NullWrite,
    DivideByZero,
    StackOverflow,
    Abort,
    Sent,
};

// Deep enough to run out of any thread's stack; the array keeps each frame large and the
// sum after the call keeps the recursion from becoming a loop.
volatile bool g_keepRecursing = true;
int overflowStack(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (!g_keepRecursing)
        return frame[0];
    return overflowStack(depth + 1) + frame[0];
}

void crashNow(CrashKind kind, int signal)
{
    switch (kind) {
    case CrashKind::NullWrite: {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        break;
    }
    case CrashKind::DivideByZero: {
        // Both read at run time: the compiler turns a constant's division into one that cannot trap.
        volatile int dividend = 7;
        volatile int zero = 0;
        volatile int quotient = dividend / zero;
        (void)quotient;
        break;
    }
    case CrashKind::StackOverflow: {
        volatile int sum = overflowStack(0);
        (void)sum;
        break;
    }
    case CrashKind::Abort:
        std::abort();
    case CrashKind::Sent:
        ::raise(signal);
        break;
    }
}

class CrashingWorker : public OvThread
{
public:
    CrashingWorker(CrashKind kind, int signal) : OvThread("crash-worker"), m_kind(kind), m_signal(signal) {}
    ~CrashingWorker() override { stopAndJoin(); }

protected:
    int run() override
    {
        crashNow(m_kind, m_signal);
        return 0;
    }

private:
    CrashKind m_kind;
    int m_signal;
};

// What the death test's child does: the handlers it would meet in a program (the default
// action, not a sanitizer's), no core file, the report installed, then a crash on a worker.
void crashOnNamedThread(CrashKind kind, int signal, void (*previous)(int), bool nested = false)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (const int each : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE})
        std::signal(each, SIG_DFL);
    if (previous)
        std::signal(signal, previous);
    std::optional<CrashReportScope> outer;
    if (nested)
        outer.emplace();
    CrashReportScope report;
    CrashingWorker worker(kind, signal);
    worker.start();
    worker.waitForEnd(OvThread::kNoTimeout);
    std::_Exit(0);
}

// The report's first line, then at least one frame as backtrace_symbols_fd writes it.
std::string reportPattern(const char* signalName, int signal)
{
    return std::string("crash: ") + signalName + " \\(" + std::to_string(signal) +
           "\\) on thread \"crash-worker\" \\([0-9]+\\)[^\n]*; backtrace:\n[^\n]*\\[0x[0-9a-f]+\\]";
}

class CrashReportTest : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(CrashReportTest, EachCrashSignalIsReportedWithThreadNameAndBacktraceThenKillsAsBefore)
{
    struct Case
    {
        CrashKind kind;
        int signal;
        const char* name;
    };
    const Case cases[] = {
        {CrashKind::NullWrite, SIGSEGV, "SIGSEGV"},
        {CrashKind::StackOverflow, SIGSEGV, "SIGSEGV"},
        {CrashKind::DivideByZero, SIGFPE, "SIGFPE"},
        {CrashKind::Abort, SIGABRT, "SIGABRT"},
        {CrashKind::Sent, SIGBUS, "SIGBUS"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(crashOnNamedThread(c.kind, c.signal, nullptr), ::testing::KilledBySignal(c.signal),
                    reportPattern(c.name, c.signal))
            << c.name << " " << static_cast<int>(c.kind);
    }
}

void exitFortyTwo(int)
{
    ::_exit(42);
}

TEST_F(CrashReportTest, TheHandlerThatWasThereBeforeStillGetsTheSignal)
{
    // A sanitizer's handler, say: it still makes its own report and chooses the ending.
    EXPECT_EXIT(crashOnNamedThread(CrashKind::NullWrite, SIGSEGV, &exitFortyTwo), ::testing::ExitedWithCode(42),
                reportPattern("SIGSEGV", SIGSEGV));
    EXPECT_EXIT(crashOnNamedThread(CrashKind::Abort, SIGABRT, &exitFortyTwo), ::testing::ExitedWithCode(42),
                reportPattern("SIGABRT", SIGABRT));
    // A scope inside another reports once and goes on to what the outer one replaced.
    EXPECT_EXIT(crashOnNamedThread(CrashKind::Sent, SIGBUS, &exitFortyTwo, true), ::testing::ExitedWithCode(42),
                reportPattern("SIGBUS", SIGBUS));
}

const char* serverGone()
{
    return "test server gone";
}

// The death test's child: the display is known gone and the report installed, then a crash on
// the main thread (inside the graphics library, in the program) or on a worker.
void crashAfterTheDisplayWent(bool onWorker)
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGSEGV, SIG_DFL);
    setDisplayGoneCheck(&serverGone);
    setDisplayLostHandler([] {
        std::fputs("saving on the signal stack\n", stderr);
        return true;
    });
    CrashReportScope report;
    if (!onWorker)
        crashNow(CrashKind::NullWrite, SIGSEGV);
    CrashingWorker worker(CrashKind::NullWrite, SIGSEGV);
    worker.start();
    worker.waitForEnd(OvThread::kNoTimeout);
    std::_Exit(0);
}

// A graphics library that meets the lost display before Xlib does can crash on the reply it
// never got: the main thread's crash then ends the game as the lost display does, one line and
// status 1, without the save (it would run on the signal stack). Any other thread's crash is
// reported as ever.
TEST_F(CrashReportTest, AMainThreadCrashAfterTheDisplayWentEndsAsTheLostDisplayDoes)
{
    // A sanitizer may say what it saw first; no report of ours, no save.
    EXPECT_EXIT(
        crashAfterTheDisplayWent(false), ::testing::ExitedWithCode(1),
        ::testing::AllOf(::testing::EndsWith("The display was lost (test server gone): the game ends\n"),
                         ::testing::Not(::testing::HasSubstr("crash:")),
                         ::testing::Not(::testing::HasSubstr("saving"))));
    EXPECT_EXIT(crashAfterTheDisplayWent(true), ::testing::KilledBySignal(SIGSEGV),
                reportPattern("SIGSEGV", SIGSEGV));
}

TEST_F(CrashReportTest, OldHandlersReturnWhenTheScopeEnds)
{
    struct sigaction before[4];
    const int signals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
    for (int i = 0; i < 4; ++i)
        ::sigaction(signals[i], nullptr, &before[i]);
    {
        CrashReportScope outer;
        CrashReportScope inner;
    }
    for (int i = 0; i < 4; ++i) {
        struct sigaction after
        {};
        ::sigaction(signals[i], nullptr, &after);
        EXPECT_EQ(after.sa_flags & SA_SIGINFO, before[i].sa_flags & SA_SIGINFO) << signals[i];
        EXPECT_EQ(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before[i].sa_handler))
            << signals[i];
    }
}

} // namespace
} // namespace Ovra
