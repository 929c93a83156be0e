// The signals that ask the program to end: SIGTERM (kill, shutdown), SIGINT (Ctrl+C) and SIGHUP
// (logout, a closed terminal). While a scope lives, each only raises a flag that the main loop
// reads, so the game saves and shuts down in order instead of dying where it stands.
#pragma once

#include <csignal>

namespace Ovra {

class QuitSignalScope
{
public:
    // Installs the handlers (clearing the flag) and remembers the ones they replace.
    QuitSignalScope();
    // Puts the previous handlers back.
    ~QuitSignalScope();
    QuitSignalScope(const QuitSignalScope&) = delete;
    QuitSignalScope& operator=(const QuitSignalScope&) = delete;

    // Whether one of the signals arrived since the newest scope began.
    static bool received();
    // Once the game has saved: a quit signal from now on ends the process at once, as the
    // signal's own action would, rather than waiting for the rest of the closing.
    static void endAtNextSignal();

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_previous[3];
};

} // namespace Ovra
