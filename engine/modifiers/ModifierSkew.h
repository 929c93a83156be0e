// ModifierSkew: skews its client on both axes from the skew it has when the modifier starts
// to an end pair; relative, the end pair is added to the start.
#pragma once

#include "modifiers/ModifierXY.h"

namespace Ovra {

class ModifierSkew : public ModifierXY
{
public:
    // The start is (1, 1) until the client's skew is taken at start.
    ModifierSkew(const EasingStyle& easing, int durationMs, float endX, float endY);
};

} // namespace Ovra
