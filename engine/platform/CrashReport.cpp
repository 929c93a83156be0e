// The crash report's handler: only write(), prctl(), backtrace() (loaded beforehand) and
// sigaction() run in it, nothing that allocates or takes a lock.
#include "platform/CrashReport.h"

#include "core/SignalStack.h"
#include "platform/DisplayLoss.h"
#include "platform/SignalSafeWrite.h"

#include <execinfo.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace Ovra {

namespace {

constexpr int kCrashSignalCount = 4;
constexpr int kCrashFrames = 64;

// What the handler goes on with: the handlers that were there before the newest scope.
struct sigaction g_crashPrevious[kCrashSignalCount];
const int* g_crashSignals = nullptr;
std::atomic<bool> g_crashReporting{false};

void crashWriteNumber(unsigned long long value, unsigned base)
{
    char digits[24];
    char* end = digits + sizeof(digits);
    char* at = end;
    do {
        *--at = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    writeToStandardError(at, static_cast<std::size_t>(end - at));
}

const char* crashSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    default: return "signal";
    }
}

void onCrashSignal(int signal, siginfo_t* info, void* /*context*/)
{
    const int savedErrno = errno;
    // The main thread dying inside a graphics library just after the display went away: the
    // library met the loss before Xlib did (a reply that never came, used all the same). The
    // program ends as on a lost display. A crash of any other thread is no such thing.
    if (::syscall(SYS_gettid) == ::getpid())
        if (const char* cause = displayGoneCause())
            endForDisplayLostInCrash(cause);
    // One report: a second thread that crashes meanwhile goes straight on to the old handler.
    if (!g_crashReporting.exchange(true)) {
        char name[17] = {};
        ::prctl(PR_GET_NAME, name, 0, 0, 0);
        writeToStandardError("crash: ");
        writeToStandardError(crashSignalName(signal));
        writeToStandardError(" (");
        crashWriteNumber(static_cast<unsigned>(signal), 10);
        writeToStandardError(") on thread \"");
        writeToStandardError(name);
        writeToStandardError("\" (");
        crashWriteNumber(static_cast<unsigned long long>(::syscall(SYS_gettid)), 10);
        writeToStandardError(")");
        if (info && (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0) {
            writeToStandardError(" at address 0x");
            crashWriteNumber(reinterpret_cast<unsigned long long>(info->si_addr), 16);
        }
        writeToStandardError("; backtrace:\n");
        void* frames[kCrashFrames];
        const int count = ::backtrace(frames, kCrashFrames);
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    }
    // The signal goes on to what was there before (the default action: the same status and
    // core dump as without the report; or a sanitizer's own report).
    int index = 0;
    while (index < kCrashSignalCount && g_crashSignals[index] != signal)
        ++index;
    struct sigaction previous = g_crashPrevious[index];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        previous.sa_handler = SIG_DFL;
    ::sigaction(signal, &previous, nullptr);
    errno = savedErrno;
    // A fault the processor raised comes back when the instruction runs again on return, so the
    // core shows where it happened; a signal that was sent (abort, kill) is sent once more.
    const bool fault = info && info->si_code > 0 && signal != SIGABRT;
    if (!fault)
        ::raise(signal);
}

} // namespace

CrashReportScope::CrashReportScope()
{
    // backtrace() loads the unwinder on its first call, which allocates: not in the handler.
    void* warm[2];
    ::backtrace(warm, 2);
    // Kept for the rest of the process (never destroyed: the handlers may run until its very
    // end), in static storage: a pointer to a heap copy that is never read may be dropped by
    // the optimiser, and the leak checker then takes the copy for a leak.
    alignas(SignalStack) static unsigned char mainSignalStackStorage[sizeof(SignalStack)];
    static SignalStack* const mainSignalStack = new (mainSignalStackStorage) SignalStack;
    (void)mainSignalStack;
    g_crashSignals = kSignals;
    g_crashReporting = false;
    struct sigaction action
    {};
    action.sa_sigaction = &onCrashSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: a fault inside the handler ends the program instead of coming back to it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int i = 0; i < kCrashSignalCount; ++i) {
        ::sigaction(kSignals[i], &action, &m_previous[i]);
        // A scope inside another goes on to what the outer one replaced.
        const bool ours = (m_previous[i].sa_flags & SA_SIGINFO) && m_previous[i].sa_sigaction == &onCrashSignal;
        if (!ours)
            g_crashPrevious[i] = m_previous[i];
    }
}

CrashReportScope::~CrashReportScope()
{
    for (int i = 0; i < kCrashSignalCount; ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
}

} // namespace Ovra
