// SIGXFSZ ignored.
#include "platform/FileSizeLimit.h"

#include <csignal>

namespace Ovra {

// Sets the signal's disposition to SIG_IGN, which child processes also inherit, even across exec.
void ignoreFileSizeLimitSignal()
{
    struct sigaction action
    {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

} // namespace Ovra
