// The blinkers' phase cycle, the three blinkers and their makers.
#include "modifiers/ModifierBlink.h"

#include "render/GraphicsSettings.h"
#include "scene/GameNode.h"

#include <cstdint>

namespace Ovra {

// ----- The phase cycle -----------------------------------------------------------------------

ModifierBlinkCycle::ModifierBlinkCycle(int count) : m_halfBlinkLimit(count < 1 ? -1 : 2 * count)
{}

// The first phase has a length of 0, so the first update leaves RestHeld at once and the blink
// begins without a rest hold. With 100 ms to the blink value and a 50 ms hold, a first step of 120
// ms passes ToBlink and stops 20 ms into BlinkHeld with one half blink counted.
int ModifierBlinkCycle::update(int dt)
{
    m_phaseElapsed += dt;
    int zeroPhases = 0;
    while (static_cast<std::uint32_t>(m_phaseElapsed) >= static_cast<std::uint32_t>(m_phaseDuration)) {
        m_phaseElapsed -= m_phaseDuration;
        m_phase = (m_phase + 1) % 4;
        // Entering a held phase means that a way has been completed, there or back. Two blinks
        // thus end on the fourth count, as RestHeld begins, without waiting for the last rest
        // hold.
        if (m_phase == RestHeld || m_phase == BlinkHeld)
            ++m_halfBlinks;
        // Asked after the half blink is counted, because ModifierVariableBlink works out its
        // length from that count.
        m_phaseDuration = phaseTime(m_phase);
        if (m_phaseDuration != 0) {
            // A phase with a length breaks the run, so only a cycle without any time reaches four.
            zeroPhases = 0;
        } else if (++zeroPhases == 4) {
            // Four phases in a row without time: the cycle would turn for ever.
            finish();
            return m_phaseElapsed;
        }
    }
    // A long step can pass several half blinks in the loop above, so the count may already be
    // beyond the limit. Without end the limit is -1 and this is skipped.
    if (m_halfBlinkLimit >= 1 && m_halfBlinks >= m_halfBlinkLimit) {
        finish();
        return m_phaseElapsed;
    }
    float t = 0.0f;
    if (m_phase == ToBlink || m_phase == ToRest)
        t = m_phaseDuration == 0 ? 1.0f
                                 : static_cast<float>(m_phaseElapsed) / static_cast<float>(m_phaseDuration);
    writePhase(m_phase, t);
    // Still running: the whole step has been used.
    return -1;
}

void ModifierBlinkCycle::addSprite(const SmartPtr<GameNode>& sprite)
{
    if (!sprite)
        return;
    // A second entry would have the sprite written twice in each update.
    for (const WeakRef<GameNode>& entry : m_sprites) {
        if (entry.refersTo(sprite.get()))
            return;
    }
    // The weak reference does not keep the sprite alive; forEachTarget() passes over it once it is
    // gone.
    m_sprites.pushBack(WeakRef<GameNode>(sprite));
}

bool ModifierBlinkCycle::removeSprite(GameNode* node)
{
    bool removed = false;
    // Backwards, so that erasing an entry does not shift those still to be looked at.
    for (int i = m_sprites.size() - 1; i >= 0; --i) {
        if (m_sprites[i].refersTo(node)) {
            m_sprites.eraseAt(i);
            removed = true;
        }
    }
    return removed;
}

// The body of this template stands in this source file, so its callers have to be here as well.
// The locked pointers keep each node alive while f works on its settings.
template <typename F> void ModifierBlinkCycle::forEachTarget(F f)
{
    if (SmartPtr<GameNode> client = getClient()) {
        if (GraphicsSettings* settings = client->getGraphicsSettings())
            f(*settings);
    }
    for (const WeakRef<GameNode>& entry : m_sprites) {
        if (SmartPtr<GameNode> sprite = entry.lock()) {
            if (GraphicsSettings* settings = sprite->getGraphicsSettings())
                f(*settings);
        }
    }
}

void ModifierBlinkCycle::writeAlpha(float alpha)
{
    forEachTarget([alpha](GraphicsSettings& settings) { settings.setAlpha(alpha); });
}

// ----- ModifierBlink -------------------------------------------------------------------------

ModifierBlink::ModifierBlink(int count, float restAlpha, float blinkAlpha, int toBlinkMs, int toRestMs,
                             int blinkHoldMs, int restHoldMs)
    : ModifierBlinkCycle(count), m_restAlpha(restAlpha), m_blinkAlpha(blinkAlpha), m_currentAlpha(restAlpha),
      m_toBlinkTime(toBlinkMs), m_toRestTime(toRestMs), m_blinkHoldTime(blinkHoldMs),
      m_restHoldTime(restHoldMs)
{}

void ModifierBlink::setTimes(int toBlinkMs, int toRestMs, int blinkHoldMs, int restHoldMs)
{
    m_toBlinkTime = toBlinkMs;
    m_toRestTime = toRestMs;
    m_blinkHoldTime = blinkHoldMs;
    m_restHoldTime = restHoldMs;
}

int ModifierBlink::phaseTime(int phase)
{
    switch (phase) {
    case ToBlink:
        return m_toBlinkTime;
    case BlinkHeld:
        return m_blinkHoldTime;
    case ToRest:
        return m_toRestTime;
    default:
        return m_restHoldTime;
    }
}

void ModifierBlink::writePhase(int phase, float t)
{
    // Kept as well as written, so that getCurrentAlpha() answers what the sprites were last given.
    m_currentAlpha = phaseValue(phase, t, m_restAlpha, m_blinkAlpha);
    writeAlpha(m_currentAlpha);
}

void ModifierBlink::finish()
{
    Modifier::finish();
    // Whatever phase was under way, the sprites are put back to the rest alpha, also when finish()
    // is called from outside update().
    m_currentAlpha = m_restAlpha;
    writeAlpha(m_currentAlpha);
}

void ModifierBlink::onNodeRemoved(GameNode* node)
{
    // removeSprite() has to come before the test for empty, which looks at what it leaves. A node
    // that was not among the sprites does not end the blink. The client is asked for before the
    // base class handles the removal.
    if (node && removeSprite(node) && m_sprites.empty() && !getClient())
        setDone(true);
    Modifier::onNodeRemoved(node);
}

utf8string ModifierBlink::toString() const
{
    utf8string text = Modifier::toString() + "[";
    for (const WeakRef<GameNode>& entry : m_sprites) {
        if (SmartPtr<GameNode> sprite = entry.lock())
            text += sprite->toShortString() + ", ";
    }
    return text + "] ";
}

// ----- ModifierBlinkColor --------------------------------------------------------------------

ModifierBlinkColor::ModifierBlinkColor(const Color& restColor, const Color& blinkColor, int toBlinkMs,
                                       int toRestMs, int holdMs, int count)
    : ModifierBlinkCycle(count), m_restColor(restColor), m_blinkColor(blinkColor), m_currentColor(restColor),
      m_toBlinkTime(toBlinkMs), m_toRestTime(toRestMs), m_holdTime(holdMs)
{}

void ModifierBlinkColor::setClient(const SmartPtr<GameNode>& node)
{
    // The base setClient() is not called, so a second call adds another sprite instead of
    // replacing the first, and null is ignored.
    addSprite(node);
}

int ModifierBlinkColor::phaseTime(int phase)
{
    switch (phase) {
    case ToBlink:
        return m_toBlinkTime;
    case BlinkHeld:
        return m_holdTime;
    case ToRest:
        return m_toRestTime;
    default:
        // A rest hold of 0 ms is passed within the same update, so the colour goes straight on to
        // ToBlink.
        return 0;
    }
}

void ModifierBlinkColor::writePhase(int phase, float t)
{
    m_currentColor = phaseValue(phase, t, m_restColor, m_blinkColor);
    writeColor();
}

void ModifierBlinkColor::finish()
{
    Modifier::finish();
    m_currentColor = m_restColor;
    writeColor();
}

void ModifierBlinkColor::onNodeRemoved(GameNode* node)
{
    // Unlike in ModifierBlink, losing the last sprite does not mark the blink as done here.
    removeSprite(node);
    Modifier::onNodeRemoved(node);
}

void ModifierBlinkColor::writeColor()
{
    // The mix has just produced new channel values, so the packed form is renewed before the
    // colour is handed out.
    m_currentColor.updatePacked();
    const Color color = m_currentColor;
    forEachTarget([&color](GraphicsSettings& settings) { settings.setColor(color); });
}

// ----- ModifierVariableBlink -----------------------------------------------------------------

ModifierVariableBlink::ModifierVariableBlink(float restAlpha, float blinkAlpha, Range toBlink, Range toRest,
                                             Range blinkHold, Range restHold)
    : ModifierBlinkCycle(0), m_restAlpha(restAlpha), m_blinkAlpha(blinkAlpha),
      m_currentAlpha(restAlpha), m_ranges{restHold, toBlink, blinkHold, toRest}
{}

void ModifierVariableBlink::setClient(const SmartPtr<GameNode>& node)
{
    // As in ModifierBlinkColor, each call adds a sprite and the base class's client is not set.
    addSprite(node);
}

int ModifierVariableBlink::phaseTime(int phase)
{
    // The phase number is the index, so the order of m_ranges has to follow the Phase enum.
    const Range& range = m_ranges[phase];
    // The constructor passes a count of 0, which makes the limit -1 and the share 0.5: a range of
    // 200 to 400 ms gives 300. With a limit of 4 and one half blink done it would be 250.
    // Fractions of a millisecond are cut off.
    const float share =
        m_halfBlinkLimit > 0 ? static_cast<float>(m_halfBlinks) / static_cast<float>(m_halfBlinkLimit) : 0.5f;
    return static_cast<int>(static_cast<float>(range.min) +
                            static_cast<float>(range.max - range.min) * share);
}

void ModifierVariableBlink::writePhase(int phase, float t)
{
    m_currentAlpha = phaseValue(phase, t, m_restAlpha, m_blinkAlpha);
    writeAlpha(m_currentAlpha);
}

void ModifierVariableBlink::finish()
{
    Modifier::finish();
    m_currentAlpha = m_restAlpha;
    writeAlpha(m_currentAlpha);
}

void ModifierVariableBlink::onNodeRemoved(GameNode* node)
{
    removeSprite(node);
    Modifier::onNodeRemoved(node);
}

// ----- Makers --------------------------------------------------------------------------------

std::shared_ptr<ModifierBlink> makeModifierBlink(const SmartPtr<GameNode>& client, float restAlpha,
                                                 float blinkAlpha, int toBlinkMs, int toRestMs,
                                                 int blinkHoldMs, int restHoldMs, int count)
{
    // The count comes last in the maker but first in the constructor; both are numbers, so a
    // mix-up would still compile.
    auto modifier = std::make_shared<ModifierBlink>(count, restAlpha, blinkAlpha, toBlinkMs, toRestMs,
                                                    blinkHoldMs, restHoldMs);
    modifier->setClient(client);
    return modifier;
}

std::shared_ptr<ModifierBlinkColor> makeModifierBlinkColor(const SmartPtr<GameNode>& client,
                                                           const Color& rest, const Color& blink,
                                                           int toBlinkMs, int toRestMs, int holdMs, int count)
{
    auto modifier = std::make_shared<ModifierBlinkColor>(rest, blink, toBlinkMs, toRestMs, holdMs, count);
    // This override puts the client among the sprites, so getClient() does not answer it
    // afterwards.
    modifier->setClient(client);
    return modifier;
}

} // namespace Ovra
