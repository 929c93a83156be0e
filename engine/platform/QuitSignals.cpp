// The quit signals as a flag.
#include "platform/QuitSignals.h"

namespace Ovra {

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;
volatile std::sig_atomic_t g_endAtOnce = 0;

void onQuitSignal(int signal)
{
    if (g_endAtOnce) {
        // The signal's own action, once this handler returns.
        struct sigaction action
        {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        ::raise(signal);
        return;
    }
    g_quitSignal = signal;
}

} // namespace

QuitSignalScope::QuitSignalScope()
{
    g_quitSignal = 0;
    g_endAtOnce = 0;
    struct sigaction action
    {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted waits go on; the loop looks at the flag after each pass.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &m_previous[i]);
}

QuitSignalScope::~QuitSignalScope()
{
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &m_previous[i], nullptr);
}

void QuitSignalScope::endAtNextSignal()
{
    g_endAtOnce = 1;
}

bool QuitSignalScope::received()
{
    return g_quitSignal != 0;
}

} // namespace Ovra
