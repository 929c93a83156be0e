// ModifierClipRect: moves the clip rectangle of a sprite from a start rectangle (given, or the
// sprite's own when it starts) to an end rectangle, each of its four numbers on its own. With
// the maker the game's reveal effects use.
#pragma once

#include "core/Rectangle.h"
#include "core/WeakRef.h"
#include "modifiers/ModifierFraction.h"

namespace Ovra {

class Sprite;

class ModifierClipRect : public ModifierFraction
{
public:
    // Over 2600 ms.
    ModifierClipRect(const EasingStyle& easing, const RectF& endRect, const RectF& startRect);
    // From the sprite's clip rectangle when the modifier starts (all zero when it has none).
    ModifierClipRect(const EasingStyle& easing, int durationMs, const RectF& endRect);

    // The rectangle of the current state while the cycles are not complete.
    int update(int dt) override;
    // The fraction's finish, then the rectangle of the final state.
    void finish() override;
    // No client lookup and no fraction start: only the start rectangle taken from the sprite
    // when asked to and it has one.
    void start() override;
    // A node that is no sprite becomes the client but is never written. The sprite goes with
    // the client, so the sprite's removal ends the modifier as any client's does.
    void setClient(const SmartPtr<GameNode>& client) override;
    void clearClient() override;

    const RectF& getStartRect() const { return m_startRect; }
    const RectF& getEndRect() const { return m_endRect; }

private:
    void writeRect();

    WeakRef<Sprite> m_sprite;
    RectF m_startRect;
    RectF m_endRect;
};

// From the sprite's clip rectangle when it starts to rect. Its client is set; it is added to
// no tree.
std::shared_ptr<ModifierClipRect> makeModifierClipRect(const SmartPtr<GameNode>& sprite, const RectF& rect,
                                                       int ms, const EasingStyle& easing = EasingStyle());

} // namespace Ovra
