// ModifierFraction: the base of every modifier that runs for a set time and turns its progress
// into a fraction between 0 and 1: cycles, repeats, the alternating direction, the easing,
// and a script calcFraction that may replace the easing.
#pragma once

#include "modifiers/EasingStyle.h"
#include "modifiers/Modifier.h"

#include <cstdint>

namespace Ovra {

class ModifierFraction : public Modifier
{
public:
    // Bits of the flag word that timed modifiers give a meaning.
    enum FractionFlags : std::uint32_t
    {
        // At start, take the start value from the client (or, with SyncToClient, the
        // progress).
        StartFromClient = 0x4,
        // The end value is relative to the start; each subclass says how they combine.
        RelativeEnd = 0x8,
        // With StartFromClient: set the progress to where the client stands instead.
        SyncToClient = 0x10,
    };

    // No duration, one cycle, linear: what the factory makes before the description.
    ModifierFraction();
    ModifierFraction(int durationMs, int repeatCount, const EasingStyle& easing);

    // Advances the cycles; the last one ending finishes the modifier and answers the time
    // left over. A duration below 1 ms ends at once with the whole step left over. A repeat
    // count of 0 or less never ends by itself. Never calls a script onTick.
    int update(int dt) override;
    // The client lookup, then the start value or the progress taken from the client as the
    // flags say.
    void start() override;
    // Finished, at the end of the time, with the final fraction: 0 after an even number of
    // alternating cycles, else 1. Neither easing nor calcFraction shapes it. Subclasses call
    // this first and then write their end value.
    void finish() override;
    // "duration" and "repeatCount" (numbers, truncated) and "calcFraction" (a function; when
    // absent the probing stops) after the modifier's keys.
    void setup(const LuaVar& desc) override;
    // The modifier's text, then the duration and the progress.
    utf8string toString() const override;

    // A cycle ended; last is true for the last one, just before finish.
    virtual void onCycleEnd(bool last);
    // Takes the start value from the client's current property.
    virtual void captureStartValue();
    // Sets the progress so that the fraction matches the client's current property.
    virtual void syncProgressToClient();

    // Whether the property modifiers are past writing: all cycles done, always for a repeat
    // count of 0, never for a negative one.
    bool isComplete() const
    {
        if (m_repeatCount < 0)
            return false;
        return m_repeatIndex >= m_repeatCount ||
               (m_repeatIndex == m_repeatCount - 1 && m_elapsed >= m_duration);
    }
    // The eased progress of a raw progress: the library's styles as the polynomial they are
    // (every timed modifier eases every frame), others through their curves.
    float applyEasing(float raw) const
    {
        if (!m_polynomialEasing)
            return m_easing.apply(raw);
        const float* c = m_easingPolynomial;
        return raw * (c[0] + raw * (c[1] + raw * (c[2] + raw * c[3])));
    }
    // A script function that replaces the easing (nil returns to it), stored raw in the
    // object's table under "calcFraction".
    void setCalcFraction(const LuaVar& function);

    int getDuration() const { return m_duration; }
    void setDuration(int ms) { m_duration = ms; }
    int getElapsed() const { return m_elapsed; }
    int getRepeatCount() const { return m_repeatCount; }
    void setRepeatCount(int count) { m_repeatCount = count; }
    int getRepeatIndex() const { return m_repeatIndex; }
    // Odd cycles run backwards.
    bool isPingPong() const { return m_pingPong; }
    void setPingPong(bool on) { m_pingPong = on; }
    float getFraction() const { return m_fraction; }
    const EasingStyle& getEasing() const { return m_easing; }
    void setEasing(const EasingStyle& easing)
    {
        m_easing = easing;
        m_polynomialEasing = easing.asPolynomial(m_easingPolynomial);
    }
    bool hasFlag(std::uint32_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(std::uint32_t flag, bool on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }

    // The Lua class "ModifierFraction" below "Modifier": getFraction, the read-only
    // "fraction" and setCalcFraction with the write-only "calcFraction".
    static void registerLuaClass(LuaState* state);

protected:
    // What update does, for subclasses to run first: a step inside the current cycle (the
    // steady frame) is taken here, the rest by cycleStep.
    int advance(int dt)
    {
        if (m_duration < 1 || dt < 0 || m_elapsed + dt >= m_duration || isFinished())
            return cycleStep(dt);
        m_elapsed += dt;
        computeFraction();
        return -1;
    }
    // The whole step: cycle ends, the last one finishing the modifier.
    int cycleStep(int dt);
    // The eased (or scripted) fraction of the progress in the current cycle.
    void computeFraction()
    {
        float raw = static_cast<float>(m_elapsed) / static_cast<float>(m_duration);
        if (m_pingPong && (m_repeatIndex & 1))
            raw = 1.0f - raw;
        if (m_probeCalcFraction && fractionFromScript(raw))
            return;
        m_fraction = applyEasing(raw);
    }
    // The fraction the script's calcFraction answers for the raw progress; false (and no
    // more probing) when there is none. Kept apart so the native path stays short.
    [[gnu::noinline]] bool fractionFromScript(float raw);

    // Packed without holes: a steady frame reads all of them, and the subclasses' fields
    // follow in the same cache lines.
    int m_duration = 0;
    int m_elapsed = 0;
    int m_repeatCount = 1;
    int m_repeatIndex = 0;
    float m_fraction = 0.0f;
    bool m_pingPong = false;
    bool m_probeCalcFraction = true;
    // m_easing as a polynomial, when it is one (linear by default).
    bool m_polynomialEasing = true;
    float m_easingPolynomial[4] = {1, 0, 0, 0};

private:
    // Set through setEasing, which keeps the polynomial with it.
    EasingStyle m_easing;
};

} // namespace Ovra
