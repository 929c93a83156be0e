// The quit signals as a flag.
#include "platform/QuitSignals.h"

namespace Ovra {

namespace {

volatile std::sig_atomic_t g_quitSignal = 0;

void onQuitSignal(int signal)
{
    g_quitSignal = signal;
}

} // namespace

QuitSignalScope::QuitSignalScope()
{
    g_quitSignal = 0;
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

bool QuitSignalScope::received()
{
    return g_quitSignal != 0;
}

} // namespace Ovra
