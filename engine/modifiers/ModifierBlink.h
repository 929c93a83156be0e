// The blinkers: a value goes back and forth between a rest value and a blink value in a
// cycle of four phases (rest held, towards the blink value, blink held, back to rest), on the
// client and on further sprites that blink with it. ModifierBlink moves alpha,
// ModifierBlinkColor the colour (red, green and blue), ModifierVariableBlink alpha with phase
// times drawn from ranges.
#pragma once

#include "core/Color.h"
#include "core/OvVector.h"
#include "core/WeakRef.h"
#include "modifiers/Modifier.h"

namespace Ovra {

// The phase cycle the blinkers share and the sprites they write.
class ModifierBlinkCycle : public Modifier
{
public:
    enum Phase
    {
        RestHeld = 0,
        ToBlink = 1,
        BlinkHeld = 2,
        ToRest = 3,
    };

    // Passes the phases the step reaches (phases of 0 ms in the same update) and writes the
    // value of the phase it stops in. Ends, on the rest value, once the half blinks reach
    // their limit, answering the time spent in the current phase. A cycle that lasts 0 ms
    // in all would never let the update return: such a blinker ends in its first update
    // with the whole step left over.
    int update(int dt) override;
    // Adds the sprite to those that blink with the client, once.
    void addSprite(const SmartPtr<GameNode>& sprite);

    int getPhase() const { return m_phase; }
    int getHalfBlinks() const { return m_halfBlinks; }
    int getHalfBlinkLimit() const { return m_halfBlinkLimit; }
    const OvVector<WeakRef<GameNode>>& getSprites() const { return m_sprites; }

protected:
    // A count below 1 blinks without end; n blinks end after 2n half blinks.
    explicit ModifierBlinkCycle(int count);

    // The length of a phase, asked when the phase begins. Compared unsigned: a negative
    // time holds the phase for good.
    virtual int phaseTime(int phase) = 0;
    // Writes the value of the phase at t (0 to 1) of its way; t is 0 in the held phases.
    virtual void writePhase(int phase, float t) = 0;
    // The value of a phase at t of its way, for alphas and colours alike.
    template <typename V> static V phaseValue(int phase, float t, const V& rest, const V& blink)
    {
        switch (phase) {
        case ToBlink:
            return rest + (blink - rest) * t;
        case BlinkHeld:
            return blink;
        case ToRest:
            return blink + (rest - blink) * t;
        default:
            return rest;
        }
    }
    // The alpha of the client and of every live sprite.
    void writeAlpha(float alpha);
    // Drops the node's entries from the sprites; answers whether there was one.
    bool removeSprite(GameNode* node);
    // Calls f with the drawing settings of the live client and of each live sprite; dead
    // sprites are skipped, not removed.
    template <typename F> void forEachTarget(F f);

    OvVector<WeakRef<GameNode>> m_sprites;
    int m_phaseElapsed = 0;
    int m_phaseDuration = 0;
    int m_phase = RestHeld;
    int m_halfBlinks = 0;
    int m_halfBlinkLimit;
};

class ModifierBlink : public ModifierBlinkCycle
{
public:
    ModifierBlink(int count, float restAlpha, float blinkAlpha, int toBlinkMs, int toRestMs, int blinkHoldMs,
                  int restHoldMs);

    // New phase times; the phase under way keeps the length it began with.
    void setTimes(int toBlinkMs, int toRestMs, int blinkHoldMs, int restHoldMs);
    // Finished on the rest alpha.
    void finish() override;
    // The node leaves the sprites; with neither sprites nor client left the blink is done.
    void onNodeRemoved(GameNode* node) override;
    // The modifier's text, then "[" and each sprite's short text followed by ", ", then "] ".
    utf8string toString() const override;

    float getCurrentAlpha() const { return m_currentAlpha; }

protected:
    int phaseTime(int phase) override;
    void writePhase(int phase, float t) override;

private:
    float m_restAlpha;
    float m_blinkAlpha;
    float m_currentAlpha;
    int m_toBlinkTime;
    int m_toRestTime;
    int m_blinkHoldTime;
    int m_restHoldTime;
};

class ModifierBlinkColor : public ModifierBlinkCycle
{
public:
    // No rest hold: the colour turns back towards the blink colour as soon as it is back.
    ModifierBlinkColor(const Color& restColor, const Color& blinkColor, int toBlinkMs, int toRestMs,
                       int holdMs, int count);

    // The node joins the sprites; the modifier's own client stays as it is.
    void setClient(const SmartPtr<GameNode>& node) override;
    // Finished on the rest colour.
    void finish() override;
    void onNodeRemoved(GameNode* node) override;

    const Color& getCurrentColor() const { return m_currentColor; }

protected:
    int phaseTime(int phase) override;
    void writePhase(int phase, float t) override;

private:
    // Red, green and blue: the sprites keep their alpha.
    void writeColor();

    Color m_restColor;
    Color m_blinkColor;
    Color m_currentColor;
    int m_toBlinkTime;
    int m_toRestTime;
    int m_holdTime;
};

class ModifierVariableBlink : public ModifierBlinkCycle
{
public:
    // The shortest and the longest time of a phase, in ms.
    struct Range
    {
        int min;
        int max;
    };

    // Without end; each phase lasts the middle of its range.
    ModifierVariableBlink(float restAlpha, float blinkAlpha, Range toBlink, Range toRest, Range blinkHold,
                          Range restHold);

    // The node joins the sprites; the modifier's own client stays as it is.
    void setClient(const SmartPtr<GameNode>& node) override;
    // Finished on the rest alpha.
    void finish() override;
    void onNodeRemoved(GameNode* node) override;

    float getCurrentAlpha() const { return m_currentAlpha; }
    // New lengths for the two held phases; the phase under way keeps its length.
    void setHoldRanges(Range blinkHold, Range restHold)
    {
        m_ranges[2] = blinkHold;
        m_ranges[0] = restHold;
    }
    Range getBlinkHold() const { return m_ranges[2]; }
    Range getRestHold() const { return m_ranges[0]; }

protected:
    // min + (max - min) x the share of the half blinks done, the middle without a limit.
    int phaseTime(int phase) override;
    void writePhase(int phase, float t) override;

private:
    float m_restAlpha;
    float m_blinkAlpha;
    float m_currentAlpha;
    // By phase: rest held, to blink, blink held, to rest.
    Range m_ranges[4];
};

// A blink of the client's alpha from restAlpha to blinkAlpha and back, count times (below 1:
// without end); added to no tree.
std::shared_ptr<ModifierBlink> makeModifierBlink(const SmartPtr<GameNode>& client, float restAlpha,
                                                 float blinkAlpha, int toBlinkMs, int toRestMs,
                                                 int blinkHoldMs, int restHoldMs, int count);
// A colour blink of the client; added to no tree.
std::shared_ptr<ModifierBlinkColor> makeModifierBlinkColor(const SmartPtr<GameNode>& client,
                                                           const Color& rest, const Color& blink,
                                                           int toBlinkMs, int toRestMs, int holdMs,
                                                           int count);

} // namespace Ovra
