// The crash report: on SIGSEGV, SIGABRT, SIGBUS and SIGFPE the log (standard error) gets the
// signal, the name of the thread it hit and that thread's backtrace, so a crash in a player's
// hands leaves more than the C library's one line. The signal then goes on as before.
#pragma once

#include <csignal>

namespace Ovra {

class CrashReportScope
{
public:
    // Installs the handlers and remembers the ones they replace. Loads what backtrace() needs
    // now, while allocating is still safe, and gives the calling thread an alternate signal
    // stack so that a stack overflow is reported too (engine threads make their own).
    CrashReportScope();
    // Puts the previous handlers back.
    ~CrashReportScope();
    CrashReportScope(const CrashReportScope&) = delete;
    CrashReportScope& operator=(const CrashReportScope&) = delete;

private:
    static constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
    struct sigaction m_previous[4];
};

} // namespace Ovra
