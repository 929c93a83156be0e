// SceneHost: what the node tree needs from the layers above it. The application fills it in
// when it creates the animation tree and empties it at shutdown; tests set what they use.
#pragma once

#include <functional>

namespace Ovra {

class GameNode;

struct SceneHost
{
    // Tells the animation tree that a node is gone: every modifier whose client it is loses
    // its client and stops. Empty while there is no animation tree.
    std::function<void(GameNode* node)> removeModifiersOf;
};

// The one process-wide host.
SceneHost& sceneHost();

} // namespace Ovra
