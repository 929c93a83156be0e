// The process-wide scene host.
#include "scene/SceneHost.h"

namespace Ovra {

SceneHost& sceneHost()
{
    static SceneHost host;
    return host;
}

} // namespace Ovra
