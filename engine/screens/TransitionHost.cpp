// The transitions' host record and its fall-backs to the resource manager and the steady clock.
#include "screens/TransitionHost.h"

#include "core/Clock.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

namespace Ovra {

// Answers what the transitions ask by trying the host's own part first and falling back when it is
// empty. The parts are read at each call, so one set or cleared later counts from the next call
// on.
TransitionHost& transitionHost()
{
    static TransitionHost host;
    return host;
}

bool transitionLoadingDone()
{
    if (transitionHost().isDoneLoading)
        return transitionHost().isDoneLoading();
    ResourceManager* manager = currentResourceManager();
    return !manager || manager->isDoneLoading();
}

void transitionUnloadResources()
{
    // A function set here replaces the manager's three unload calls; it does not run besides them.
    if (transitionHost().unloadResources) {
        transitionHost().unloadResources();
        return;
    }
    if (ResourceManager* manager = currentResourceManager()) {
        manager->unloadAllImages();
        manager->unloadAllMasks();
        manager->unloadAllStreams();
    }
}

void transitionSleep(int ms)
{
    iClock* clock = transitionHost().clock;
    (clock ? *clock : steadyClock()).sleep(ms);
}

} // namespace Ovra
