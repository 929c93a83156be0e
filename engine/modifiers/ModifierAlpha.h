// ModifierAlpha: fades its client's alpha from a start to an end value over its time; the
// only property modifier scripts create by class name.
#pragma once

#include "modifiers/ModifierFraction.h"
#include "modifiers/SpriteModifier.h"

namespace Ovra {

class ModifierAlpha : public SpriteModifier<ModifierFraction>
{
public:
    // From 1 to 1: what the factory makes before the description.
    ModifierAlpha();
    ModifierAlpha(int durationMs, float startAlpha, float endAlpha);
    // From the client's alpha when the modifier starts.
    ModifierAlpha(int durationMs, float endAlpha);

    // Writes the alpha of this update until the cycles are complete.
    int update(int dt) override;
    // Writes the end alpha (the start again after an even number of alternating cycles).
    void finish() override;
    // "endAlpha|alpha" sets the end; then "startAlpha" the start, and without it the fade
    // starts from the client. Without an end neither is read.
    void setup(const LuaVar& desc) override;
    // The fraction's text, then "[start -> end] ", the end combined with a relative start.
    utf8string toString() const override;
    void captureStartValue() override;
    // The progress where the client's alpha stands between start and end (all of it when
    // they are equal); the start stays. The relative flag is not looked at.
    void syncProgressToClient() override;

    float getStartAlpha() const { return m_startAlpha; }
    void setStartAlpha(float alpha) { m_startAlpha = alpha; }
    float getEndAlpha() const { return m_endAlpha; }
    void setEndAlpha(float alpha) { m_endAlpha = alpha; }
    // The end as written: with RelativeEnd the start plus the end.
    float getFinalAlpha() const;

    // The Lua class "ModifierAlpha" below "ModifierFraction", with the start and end alpha
    // as methods and properties.
    static void registerLuaClass(LuaState* state);

private:
    void writeAlpha();

    float m_startAlpha = 1.0f;
    float m_endAlpha = 1.0f;
};

// A linear fade of the client from its alpha when the fade starts to the target alpha; a
// time of 0 ms sets the target on the first update. Added to no tree.
std::shared_ptr<ModifierAlpha> makeModifierAlpha(const SmartPtr<GameNode>& client, float target, int ms);
// A linear fade of the client from start to end.
std::shared_ptr<ModifierAlpha> makeModifierAlpha(const SmartPtr<GameNode>& client, float start, float end,
                                                 int ms);

} // namespace Ovra
