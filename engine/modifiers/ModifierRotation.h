// ModifierRotation: turns its client from a start to an end angle on a clock of its own, or
// spins it without end, one turn per period.
#pragma once

#include "modifiers/EasingStyle.h"
#include "modifiers/ModifierFraction.h"
#include "modifiers/SpriteModifier.h"

namespace Ovra {

class ModifierRotation : public SpriteModifier<Modifier>
{
public:
    // Spins from the start angle (radians), clockwise or not, one turn per period, until it
    // is finished or cancelled. A period below 1 ms does not spin: it holds the start angle.
    ModifierRotation(const EasingStyle& easing, int periodMs, bool clockwise, float startAngle);
    // From start to end (radians) over 300 ms.
    ModifierRotation(const EasingStyle& easing, float startAngle, float endAngle);
    // From the client's rotation when the modifier starts; relative, the end is added to it.
    ModifierRotation(const EasingStyle& easing, float endAngle, int durationMs, bool relative);

    // The modifier with its client: to the angle from the client's rotation (turned by the
    // angle when relative).
    static std::shared_ptr<ModifierRotation> create(const SmartPtr<GameNode>& client, float angle,
                                                    int durationMs, bool relative, const EasingStyle& easing);
    // From start to end over 300 ms.
    static std::shared_ptr<ModifierRotation> create(const SmartPtr<GameNode>& client, float startAngle,
                                                    float endAngle, const EasingStyle& easing);

    // Writes the angle of this update; a turn that reached its time finishes and answers the
    // time left over.
    int update(int dt) override;
    // No client lookup: the creator sets the client. Takes the start angle from it.
    void start() override;
    // Writes the end angle, or the start angle of a spin, and ends.
    void finish() override;
    // The modifier's text, then "Continuously rotating" or "[start -> end]", then the time.
    utf8string toString() const override;

    float getStartAngle() const { return m_startAngle; }
    float getEndAngle() const { return m_endAngle; }
    int getElapsed() const { return m_elapsed; }
    int getDuration() const { return m_duration; }
    bool isContinuous() const { return m_continuous; }

private:
    float finalAngle() const;
    void write(float angle);

    float m_startAngle = 0.0f;
    // In continuous mode the direction: +1 clockwise, -1 the other way.
    float m_endAngle = 0.0f;
    int m_elapsed = 0;
    int m_duration = 0;
    EasingStyle m_easing;
    bool m_continuous = false;
};

} // namespace Ovra
