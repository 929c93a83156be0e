// TransitionHost: what the scene transitions need of the program around them: whether the
// resource manager's loading thread has finished, the unload pass before a new scene, and
// the clock a waiting frame sleeps on. Each part left empty falls back to the resource
// manager of the resource host and the steady clock; tests set fakes.
#pragma once

#include <functional>

namespace Ovra {

class iClock;

struct TransitionHost
{
    // Empty: the current resource manager's answer, or true without one (nothing loads).
    std::function<bool()> isDoneLoading;
    // Empty: the current resource manager unloads its images, masks and streams; nothing
    // happens without one.
    std::function<void()> unloadResources;
    // Null: the steady clock. The application sets its own, so the frame loop and the
    // transitions share one time.
    iClock* clock = nullptr;
};

// The one process-wide host.
TransitionHost& transitionHost();

// The host's answers, with their fall-backs.
bool transitionLoadingDone();
void transitionUnloadResources();
void transitionSleep(int ms);

} // namespace Ovra
