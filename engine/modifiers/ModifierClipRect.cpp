// The clip rectangle modifier and its maker.
#include "modifiers/ModifierClipRect.h"

#include "scene/Sprite.h"

namespace Ovra {

namespace {

constexpr int kFixedDurationMs = 2600;

// Gives start at f = 0 and moves linearly; f is not clamped, so a fraction outside 0 to 1 goes
// beyond the two ends. Going from 10 to -10, f = 0.5 gives 0.
float between(float start, float end, float f)
{
    return start + (end - start) * f;
}

} // namespace

ModifierClipRect::ModifierClipRect(const EasingStyle& easing, const RectF& endRect, const RectF& startRect)
    : ModifierFraction(kFixedDurationMs, 1, easing), m_startRect(startRect), m_endRect(endRect)
{}

ModifierClipRect::ModifierClipRect(const EasingStyle& easing, int durationMs, const RectF& endRect)
    : ModifierFraction(durationMs, 1, easing), m_endRect(endRect)
{
    setFlag(StartFromClient, true);
}

int ModifierClipRect::update(int dt)
{
    const int result = advance(dt);
    // The last rectangle is left to finish(), so the final state is not written a second time
    // here.
    if (!isFinished() && !isComplete())
        writeRect();
    return result;
}

void ModifierClipRect::finish()
{
    // The base goes first because writeRect() reads m_fraction, which would otherwise still be
    // that of the last update.
    ModifierFraction::finish();
    writeRect();
}

void ModifierClipRect::start()
{
    if (!hasFlag(StartFromClient))
        return;
    const SmartPtr<Sprite> sprite = m_sprite.lock();
    if (!sprite)
        return;
    const std::shared_ptr<ClipShape>& clip = sprite->getClipShape();
    // The rectangle is copied, so the clip rectangles written later do not shift the start.
    // Without a shape m_startRect keeps the value it had.
    if (clip && clip->shape())
        m_startRect = *clip->shape();
}

void ModifierClipRect::setClient(const SmartPtr<GameNode>& client)
{
    // The cast gives null for a node that is no sprite; start() and writeRect() then return early
    // while the time runs on.
    m_sprite = dynamic_cast<Sprite*>(client.get());
    ModifierFraction::setClient(client);
}

void ModifierClipRect::clearClient()
{
    m_sprite.reset();
    ModifierFraction::clearClient();
}

void ModifierClipRect::writeRect()
{
    const SmartPtr<Sprite> sprite = m_sprite.lock();
    if (!sprite)
        return;
    const float f = m_fraction;
    sprite->setClipRect(RectF{between(m_startRect.x, m_endRect.x, f), between(m_startRect.y, m_endRect.y, f),
                              between(m_startRect.width, m_endRect.width, f),
                              between(m_startRect.height, m_endRect.height, f)});
}

std::shared_ptr<ModifierClipRect> makeModifierClipRect(const SmartPtr<GameNode>& sprite, const RectF& rect,
                                                       int ms, const EasingStyle& easing)
{
    // Nothing is read from the sprite yet. A clip rectangle set between this call and start() is
    // the one the movement begins from.
    auto modifier = std::make_shared<ModifierClipRect>(easing, ms, rect);
    modifier->setClient(sprite);
    return modifier;
}

} // namespace Ovra
