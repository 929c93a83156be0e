// Character: the walking actor of a level, an object that faces four directions, carries a
// named state with script callbacks, shows an emotion, takes its walk speed from the level's
// values, holds a place in a queue and stands at stations. The level's hero is one.
#pragma once

#include "core/WeakRef.h"
#include "objects/Object.h"

#include <memory>

namespace Cuv {

class QueuePosition;
class QueueSpot;
class Station;

class Character : public Object
{
public:
    // The states native code sets; scripts may use any other name.
    static const Ovra::utf8string StateIdle;
    static const Ovra::utf8string StateWalking;
    static const Ovra::utf8string StateLeaving;
    // Facing, as "direction" names it.
    enum eDirection
    {
        Up = 0,
        Down = 1,
        Left = 2,
        Right = 3,
    };
    static const char* const directionNames[];
    // A number truncated toward zero or one of the four names; -1 for anything else. Facings
    // beyond right have no name and no image, so they count as unknown too.
    static int directionFromLua(const Ovra::LuaVar& value);
    // The worths of the emotion and the facing among the animation parts.
    static constexpr uint32_t EmotionWorth = 4;
    static constexpr uint32_t DirectionWorth = 8;
    // The appearance key of the emotion.
    static constexpr const char* EmotionKey = "emo";

    // Facing down at 200 pixels a second, no state, no emotion.
    Character();
    // The look and every setting; the copy shares the queue spot and the station but has not
    // reached the spot yet.
    Character(const Character& other);
    // The queue spot goes first, so its queue closes up.
    ~Character() override;

    // ----- Overridable -----------------------------------------------------------------------
    // The appearance "emo"; its worth stays 4.
    virtual void setEmotion(const Ovra::utf8string& emotion);
    // The key of "walkFrameDistanceList": "RUN" for running bases, else the base's name.
    virtual Ovra::utf8string getWalkDistanceKey();
    // Turns, keeping the walk cycle's phase on the new image.
    virtual void setDirection(int direction);
    // The base speed, before the level's values.
    virtual void setCurWalkSpeed(float speed) { m_walkSpeed = speed; }
    // A new spot on the position, not yet reached; the previous spot is dropped.
    virtual void setQueuePosition(const std::shared_ptr<QueuePosition>& position);
    virtual void resetQueueSpot();
    // Whether a walk that starts drops the queue spot first.
    virtual bool shouldLeaveQueue() { return true; }
    // Reports once that the spot is reached: the queue then closes up.
    virtual void occupyQueueSpot();
    // Hooks of the walk-to task; index is the spot's index in its line (-1 for none).
    virtual void onWalkToQueueSpot(int /*index*/) {}
    // Faces down and plays the default animation.
    virtual void resetToDefaultAnimation(int index);
    virtual void prepareForWalk() {}
    virtual void onWalkFinished(const Target& /*target*/) {}
    // Defaults behind the script callbacks of the same names.
    virtual void onStateEnter(const Ovra::utf8string& /*state*/, const Ovra::utf8string& /*previous*/) {}
    virtual void onStateLeave(const Ovra::utf8string& /*state*/, const Ovra::utf8string& /*next*/) {}
    // What a station tells the character: it is on its way (nothing to do yet), it has been
    // placed there (the station becomes its current one), it left (it has none, whichever
    // station says so).
    virtual void onComeToStation(Station* station);
    virtual void onEnterStation(Station* station);
    virtual void onLeaveStation(Station* station);
    virtual Ovra::utf8string getSelectSound() { return m_selectSound; }

    // ----- Overrides -------------------------------------------------------------------------
    // The level's value, then the value tables of the station, of the object the queue spot
    // stands at and of the desk whose queue holds the character, each multiplying then adding.
    float calcValue(const Ovra::utf8string& key, float defaultValue) override;
    // The sprite's parts, then the facing.
    void collectAnimationFrames(const Ovra::utf8string& name, AnimationPartList& parts) override;
    // A walk frame lasts as long as covering its distance takes at the current speed.
    int getFrameTimeForAnimation(const Ovra::utf8string& name) override;
    // Stands on the middle of the image's bottom edge, lowered by the floor value.
    void updateAnchor() override;
    void onCreate() override;
    // The level's default character type, then the named base type, then the description,
    // each through the whole setup chain.
    void setup(const Ovra::LuaVar& desc) override;
    // The station's, else the queue object's, else the character's own work position.
    Target getWorkTarget() const override;
    // Walks up in its queue first when the line moved forward under it (see walkUpInQueue).
    int updateTasks(int dt) override;

    // ----- Native operations -----------------------------------------------------------------
    // Runs "onStateLeave" (old state not empty), changes, then "onStateEnter" (new state not
    // empty), looked up in the table at each call; the same name again runs both again.
    void setState(const Ovra::utf8string& state);
    const Ovra::utf8string& getState() const { return m_state; }
    const Ovra::utf8string& getPreviousState() const { return m_previousState; }
    // The speed of "animationWalkSpeed" while the actor is locked, else of "walkSpeed", times
    // the vertical multiplier facing up or down; never below 1.
    float curWalkSpeed();
    // The station the character was last placed at; null once it left or the station went.
    Station* getStation() const;
    int getDirection() const { return m_direction; }
    float getWalkSpeed() const { return m_walkSpeed; }
    float getWalkFrameDistanceHor() const { return m_walkFrameDistanceHor; }
    void setWalkFrameDistanceHor(float distance) { m_walkFrameDistanceHor = distance; }
    float getWalkFrameDistanceVer() const { return m_walkFrameDistanceVer; }
    void setWalkFrameDistanceVer(float distance) { m_walkFrameDistanceVer = distance; }
    float getVerticalWalkMultiplier() const { return m_verticalWalkMultiplier; }
    void setVerticalWalkMultiplier(float multiplier) { m_verticalWalkMultiplier = multiplier; }
    void setSelectSound(const Ovra::utf8string& sound) { m_selectSound = sound; }
    bool getDoWalkToLock() const { return m_doWalkToLock; }
    void setDoWalkToLock(bool lock) { m_doWalkToLock = lock; }
    bool getNeedsToExitForLevelEnd() const { return m_needsToExitForLevelEnd; }
    void setNeedsToExitForLevelEnd(bool needs) { m_needsToExitForLevelEnd = needs; }
    const std::shared_ptr<QueueSpot>& getQueueSpot() const { return m_queueSpot; }
    bool isQueueSpotOccupied() const { return m_queueSpotOccupied; }
    // The spot's position while both exist; empty otherwise.
    std::shared_ptr<QueuePosition> getQueuePosition() const;

    // v times the object's "valueMultipliers"[key], plus its "valueAdders"[key], where those
    // are numbers.
    static float applyValueModifiers(const SpriteExt* object, const Ovra::utf8string& key, float value);

    // "Character" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // A character whose walk to its queue spot is over keeps standing where it arrived, yet the
    // queue goes on moving its spot forward as the ones in front leave: with nothing else to
    // do it then walks to where its spot now is, as people in a line step up.
    void walkUpInQueue();

    Ovra::utf8string m_state;
    Ovra::utf8string m_previousState;
    int m_direction = Down;
    float m_walkSpeed = 200.0f;
    float m_walkFrameDistanceHor = 1.0f;
    float m_walkFrameDistanceVer = 1.0f;
    std::shared_ptr<QueueSpot> m_queueSpot;
    float m_verticalWalkMultiplier = 1.0f;
    // Weak: the station holds its occupants.
    Ovra::WeakRef<Station> m_station;
    Ovra::utf8string m_selectSound;
    bool m_doWalkToLock = false;
    bool m_needsToExitForLevelEnd = true;
    bool m_queueSpotOccupied = false;
    // The character types being applied by setup, so a type that names itself (or a loop of
    // bases) as its base is applied once instead of without end.
    Ovra::OvVector<Ovra::LuaVar> m_typesInSetup;
};

} // namespace Cuv
