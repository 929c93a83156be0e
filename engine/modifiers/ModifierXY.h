// ModifierXY: the timed property modifiers that move one property of the client on two axes
// (scale, skew), each axis switchable, from a start to an end pair.
#pragma once

#include "modifiers/ModifierFraction.h"
#include "modifiers/SpriteModifier.h"

#include <cstdint>

namespace Ovra {

class ModifierXY : public SpriteModifier<ModifierFraction>
{
public:
    // Writes the pair of this update until the cycles are complete.
    int update(int dt) override;
    // No client lookup: the creator sets the client. Takes the start pair from it.
    void start() override;
    // Writes the end pair (the start again after an even number of alternating cycles).
    void finish() override;
    // The fraction's text, then the axes driven: "[sx,sy -> ex,ey] ", "[sx, -> ex,] " or
    // "[,sy -> ,ey] " with the ends as stored; nothing when neither axis is.
    utf8string toString() const override;
    void captureStartValue() override;

    float getStartX() const { return m_startX; }
    float getStartY() const { return m_startY; }
    float getEndX() const { return m_endX; }
    float getEndY() const { return m_endY; }
    bool getApplyX() const { return m_applyX; }
    bool getApplyY() const { return m_applyY; }
    // Which axes are written.
    void setApply(bool x, bool y)
    {
        m_applyX = x;
        m_applyY = y;
    }

protected:
    // The property driven: scale (a relative end multiplies the start) or skew (a relative
    // end is added to it).
    enum class Property : std::uint8_t
    {
        Scale,
        Skew,
    };

    ModifierXY(Property property, const EasingStyle& easing, int durationMs, float startX, float startY,
               float endX, float endY);

private:
    void writePair();

    Property m_property;
    float m_startX;
    float m_startY;
    float m_endX;
    float m_endY;
    bool m_applyX = true;
    bool m_applyY = true;
};

} // namespace Ovra
