// The scale modifier, its creators and makers.
#include "modifiers/ModifierScale.h"

namespace Ovra {

namespace {

// Sets up the two-axis base for scaling; the stepping, the writing and the text come from that
// base. The constructors fix the start and end pairs and the flags, while the creators and makers
// add the client and leave it to the caller to put the modifier into a tree.
constexpr int kDefaultScaleDuration = 300;

} // namespace

ModifierScale::ModifierScale(const EasingStyle& easing, float start, float end)
    : ModifierXY(Property::Scale, easing, kDefaultScaleDuration, start, start, end, end)
{}

ModifierScale::ModifierScale(const EasingStyle& easing, int durationMs, float startX, float startY,
                             float endX, float endY)
    : ModifierXY(Property::Scale, easing, durationMs, startX, startY, endX, endY)
{}

// The start pair of 1 is a placeholder: start() replaces it with the client's scale, and it stays
// in force only if there is no live client then.
ModifierScale::ModifierScale(const EasingStyle& easing, int durationMs, float endX, float endY, bool relative)
    : ModifierXY(Property::Scale, easing, durationMs, 1.0f, 1.0f, endX, endY)
{
    setFlag(StartFromClient, true);
    setFlag(RelativeEnd, relative);
}

std::shared_ptr<ModifierScale> ModifierScale::create(const SmartPtr<GameNode>& client, float start, float end,
                                                     const EasingStyle& easing)
{
    auto modifier = std::make_shared<ModifierScale>(easing, start, end);
    modifier->setClient(client);
    return modifier;
}

std::shared_ptr<ModifierScale> ModifierScale::create(const SmartPtr<GameNode>& client, float startX,
                                                     float startY, float endX, float endY, int durationMs,
                                                     const EasingStyle& easing)
{
    auto modifier = std::make_shared<ModifierScale>(easing, durationMs, startX, startY, endX, endY);
    // An axis with equal ends is left alone, so its current scale survives: (1, 1) to (1, 2)
    // writes only y.
    modifier->setApply(startX != endX, startY != endY);
    modifier->setClient(client);
    return modifier;
}

std::shared_ptr<ModifierScale> makeModifierScale(const SmartPtr<GameNode>& client, float factor, int ms,
                                                 const EasingStyle& easing)
{
    // Not relative, so the factor is the scale reached: a client at 1.5 with factor 2 ends at 2,
    // not 3.
    auto modifier = std::make_shared<ModifierScale>(easing, ms, factor, factor, false);
    modifier->setClient(client);
    return modifier;
}

std::shared_ptr<ModifierScale> makeModifierScaleY(const SmartPtr<GameNode>& client, float from, float to,
                                                  int ms, const EasingStyle& easing)
{
    // Both axes stay applied, so each write also sets x to 1; a client with an x scale of 3 loses
    // it.
    auto modifier = std::make_shared<ModifierScale>(easing, ms, 1.0f, from, 1.0f, to);
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
