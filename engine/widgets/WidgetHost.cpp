// The process-wide widget host.
#include "widgets/WidgetHost.h"

#include "resources/iSoundEffect.h"

namespace Ovra {

// Each host function looks up its hook in the single host object, made on the first call, and
// answers null when the hook is not set.
WidgetHost& widgetHost()
{
    static WidgetHost host;
    return host;
}

InputHandler* hostInputHandler()
{
    const WidgetHost& host = widgetHost();
    // Calling an empty std::function throws, so the hook is tested first.
    return host.inputHandler ? host.inputHandler() : nullptr;
}

std::shared_ptr<iSoundEffect> hostSound(const utf8string& reference)
{
    const WidgetHost& host = widgetHost();
    return host.findSound ? host.findSound(reference) : nullptr;
}

std::shared_ptr<ParticleLibrary> hostParticle(const utf8string& reference)
{
    const WidgetHost& host = widgetHost();
    return host.findParticle ? host.findParticle(reference) : nullptr;
}

} // namespace Ovra
