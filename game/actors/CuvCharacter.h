// CuvCharacter: the game's own character, the one scripts and level descriptions create as
// "Character". It adds a gender, idle animations after a random pause, joining a queue with a
// queue task, the pay icon, and sitting on a chair with a copy of itself drawn at the table.
#pragma once

#include "actors/Character.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "lua/ObjectFactory.h"
#include "sprites/Timer.h"

#include <functional>

namespace Cuv {

class Queue;
class Seat;

class CuvCharacter : public Character
{
public:
    using _Factory = Ovra::NodeFactory<CuvCharacter>;

    // The appearance key of the gender and its worth: mandatory, above emotion and facing.
    static constexpr const char* GenderKey = "gender";
    static constexpr uint32_t GenderWorth = MandatoryWorth + 128;
    // Floating labels start this far above the character's feet.
    static constexpr float FloaterOffsetY = -130.0f;

    // The walking character's defaults, an empty gender and the floater offset.
    CuvCharacter();
    // The walking character's copy with a fresh idle pause, no table copy and no sit offset.
    CuvCharacter(const CuvCharacter& other);
    ~CuvCharacter() override;

    // ----- Overridable -----------------------------------------------------------------------
    // A new character made by the copy constructor.
    virtual Ovra::SmartPtr<CuvCharacter> clone();
    // Faces the seat's way, plays its sit animation, moves under the seat and leaves a copy
    // at the seat's table that draws the upper body; an older copy is dropped.
    virtual void sitDown(Seat* seat);
    // Back into the level's game layer, without the table copy or a clip.
    virtual void moveToGameLayer();

    // ----- Overrides -------------------------------------------------------------------------
    // Seated, only the strip at the feet is drawn here (the copy draws the rest); standing,
    // the object's drawing.
    void draw(Ovra::Graphics* graphics) override;
    // The object's update, then the idle countdown.
    void tick(int elapsedMs) override;
    // The copy follows: frames after the character, look and facing before it.
    void setFrame(int index) override;
    void setBaseAnimation(const Ovra::utf8string& name) override;
    void setEmotion(const Ovra::utf8string& emotion) override;
    void setDirection(int direction) override;
    // The sprite's playing, then the copy shows the same image, clipped above the table top.
    void playAnimation(const Animation& record) override;
    void playNamedAnimation(const Ovra::utf8string& name, int cycles, int whenFinished, int frameTime,
                            bool reversed) override;
    // Shadows that the level's "animationDescs" switch off for an animation or a part of it.
    void updateChildPositions() override;
    void updateShadow() override;
    bool isShadowShown() const override;
    // Only a leaving character gives its queue spot up when it starts walking.
    bool shouldLeaveQueue() override;
    // A seated character stands up from its chair first.
    void prepareForWalk() override;
    // "idle" or no state starts a fresh idle pause; any other state stops the countdown.
    void onStateEnter(const Ovra::utf8string& state, const Ovra::utf8string& previous) override;
    // The walking character's setup, a fresh idle pause, then "sitOffset".
    void setup(const Ovra::LuaVar& desc) override;

    // ----- Native operations -----------------------------------------------------------------
    // The gender part (its worth stays the constructor's); the copy follows.
    void setGender(const Ovra::utf8string& gender);
    // A position from the queue, a spot on it and a queue task; false, changing nothing, when
    // the queue has no free position.
    bool enterQueue(Queue* queue);
    // The customer group's pay icon over the group's main customer (or over this character
    // when it belongs to no group); nothing when the group has no icon to give.
    void createPayIcon();
    // Makes the pay icon for a seat kind and a mood. The icon is the customers' order balloon,
    // a layer above, so they fill this in when their group's class registers; while it is
    // empty no icon is made.
    static std::function<Ovra::SmartPtr<SpriteExt>(int groupKind, int mood)> payIconMaker;
    // Active again, with a pause drawn between "idleAnimTimeoutMin" and "idleAnimTimeoutMax".
    void resetIdleTimer();
    // Whether the level's "animationDescs"[name].noShadow is the boolean true.
    static bool animationHasNoShadow(const Ovra::utf8string& name);

    const Timer& getIdleTimer() const { return m_idleTimer; }
    CuvCharacter* getTableCopy() const { return m_tableCopy.get(); }
    const Ovra::PointF& getSitOffset() const { return m_sitOffset; }
    void setSitOffset(const Ovra::PointF& offset) { m_sitOffset = offset; }

    // "CuvCharacter" on "Character".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // The rectangle the character or its copy is clipped to while seated.
    float tableClipHeight();
    void clipTableCopy();
    // Drops the table copy from the tree and from the character.
    void dropTableCopy();

    Timer m_idleTimer;
    Ovra::SmartPtr<CuvCharacter> m_tableCopy;
    Ovra::PointF m_sitOffset;
};

} // namespace Cuv
