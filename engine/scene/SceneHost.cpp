// The process-wide scene host.
#include "scene/SceneHost.h"

namespace Ovra {

// Keeps one process-wide set of callbacks, created with nothing filled in at the first call. The
// accessors look at it afresh each time and answer null while their callback is unset, so callers
// must check. Having removeModifiersOf set is what counts as having an animation tree.
SceneHost& sceneHost()
{
    static SceneHost host;
    return host;
}

bool hostHasAnimTree()
{
    return static_cast<bool>(sceneHost().removeModifiersOf);
}

ObjectFactory* hostObjectFactory()
{
    const SceneHost& host = sceneHost();
    return host.objectFactory ? host.objectFactory() : nullptr;
}

Renderer* hostRenderer()
{
    const SceneHost& host = sceneHost();
    return host.renderer ? host.renderer() : nullptr;
}

GameWindow* hostWindow()
{
    const SceneHost& host = sceneHost();
    return host.window ? host.window() : nullptr;
}

std::shared_ptr<Image> hostImage(const utf8string& reference)
{
    const SceneHost& host = sceneHost();
    return host.findImage ? host.findImage(reference) : nullptr;
}

} // namespace Ovra
