// The skew modifier.
#include "modifiers/ModifierSkew.h"

namespace Ovra {

// Selects skew in the two-axis base, with a start pair that start() replaces.
ModifierSkew::ModifierSkew(const EasingStyle& easing, int durationMs, float endX, float endY)
    : ModifierXY(Property::Skew, easing, durationMs, 1.0f, 1.0f, endX, endY)
{
    setFlag(StartFromClient, true);
}

} // namespace Ovra
