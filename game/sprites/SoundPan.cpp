// The stereo pan of a screen position.
#include "sprites/SoundPan.h"

#include "scene/SceneHost.h"
#include "window/GameWindow.h"

#include <algorithm>

namespace Cuv {

float calcSoundPan(float x)
{
    const Ovra::GameWindow* window = Ovra::hostWindow();
    const float width = window ? window->getUnitWidth() : 0.0f;
    if (!(width > 0.0f))
        return 0.0f;
    const float r = std::clamp(x / width, 0.0f, 1.0f);
    return r * 0.85f * 2.0f - 0.85f;
}

} // namespace Cuv
