// ModifierScale: scales its client on both axes from a start to an end pair; relative, the
// end is a factor of the start. With its makers and creators.
#pragma once

#include "modifiers/ModifierXY.h"

namespace Ovra {

class ModifierScale : public ModifierXY
{
public:
    // From (start, start) to (end, end) over 300 ms.
    ModifierScale(const EasingStyle& easing, float start, float end);
    ModifierScale(const EasingStyle& easing, int durationMs, float startX, float startY, float endX,
                  float endY);
    // From the client's scale when the modifier starts; relative, the end pair multiplies it.
    ModifierScale(const EasingStyle& easing, int durationMs, float endX, float endY, bool relative);

    // The modifier with its client: from (start, start) to (end, end) over 300 ms.
    static std::shared_ptr<ModifierScale> create(const SmartPtr<GameNode>& client, float start, float end,
                                                 const EasingStyle& easing);
    // An axis whose start equals its end is not driven.
    static std::shared_ptr<ModifierScale> create(const SmartPtr<GameNode>& client, float startX, float startY,
                                                 float endX, float endY, int durationMs,
                                                 const EasingStyle& easing);
};

// Both axes from the client's scale when it starts to the factor; added to no tree.
std::shared_ptr<ModifierScale> makeModifierScale(const SmartPtr<GameNode>& client, float factor, int ms,
                                                 const EasingStyle& easing = EasingStyle());
// The y scale from one value to another while x is held at 1.
std::shared_ptr<ModifierScale> makeModifierScaleY(const SmartPtr<GameNode>& client, float from, float to,
                                                  int ms, const EasingStyle& easing = EasingStyle());

} // namespace Ovra
