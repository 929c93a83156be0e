// ModifierVisibility: fades the visibility value of a node that has one (a room of the game,
// whose walls and items become transparent) from a start to an end value over its time.
// Made by native code only: no factory and no Lua class.
#pragma once

#include "core/WeakRef.h"
#include "modifiers/ModifierFraction.h"
#include "scene/iVisibilityValue.h"

namespace Ovra {

class ModifierVisibility : public ModifierFraction
{
public:
    // A room that is no iVisibilityValue leaves the fade without target. Starts from the
    // room's visibility when the fade starts.
    ModifierVisibility(int durationMs, const SmartPtr<GameNode>& room, float endVisibility);

    // Writes the visibility of this update until the cycles are complete.
    int update(int dt) override;
    // The client lookup; then, with StartFromClient, the start is the room's visibility.
    void start() override;
    // Writes the end visibility (the start again after an even number of alternating cycles).
    void finish() override;
    // The room going leaves the fade without target; it runs on, writing nothing.
    void onNodeRemoved(GameNode* node) override;
    // After the fraction's keys: "endVisibility|visibility" sets the end; then
    // "startVisibility" the start, and without it the fade starts from the room. Without an
    // end neither is read.
    void setup(const LuaVar& desc) override;
    // The fraction's text, then "[start -> end] ", the end combined with a relative start.
    utf8string toString() const override;

    float getStartVisibility() const { return m_startVisibility; }
    void setStartVisibility(float visibility) { m_startVisibility = visibility; }
    float getEndVisibility() const { return m_endVisibility; }
    // The end as written: with RelativeEnd the start plus the end.
    float getFinalVisibility() const;
    // The room's visibility while the room lives, else null.
    iVisibilityValue* liveTarget() const { return m_target && m_room.isLive() ? m_target : nullptr; }

private:
    void writeVisibility();

    WeakRef<GameNode> m_room;
    iVisibilityValue* m_target = nullptr;
    float m_startVisibility = 1.0f;
    float m_endVisibility;
};

} // namespace Ovra
