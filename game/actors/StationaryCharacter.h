// StationaryCharacter: a staff character with a home spot (the level's cleaner or
// entertainer). After a spell without work it asks its script to bring it back there, and a
// new walk replaces the walks it already has; stationaryActive switches both on.
#pragma once

#include "actors/CuvCharacter.h"
#include "core/Point.h"
#include "lua/ObjectFactory.h"
#include "sprites/Timer.h"

namespace Cuv {

class StationaryCharacter : public CuvCharacter
{
public:
    using _Factory = Ovra::NodeFactory<StationaryCharacter>;

    // Without work for this long (ms) the character asks to go home, unless a description
    // says otherwise.
    static constexpr int DefaultReturnDuration = 4000;

    // Home at (0, 0), the return timer active, stationaryActive set.
    StationaryCharacter();
    // The character's copy with the same home and return timer; always active.
    StationaryCharacter(const StationaryCharacter& other);
    ~StationaryCharacter() override;

    // ----- Overrides -------------------------------------------------------------------------
    // A new walk, while isStaffTime, cancels the character's other walks,
    // pending or started; the new one is queued after this call, so it survives.
    void onTaskAdded(Task* task) override;
    // The character's update, then the return timer (see advanceReturnTimer).
    void tick(int elapsedMs) override;
    Ovra::SmartPtr<CuvCharacter> clone() override;
    // The game character's setup, then "waitPosition" (the location now when absent) and
    // "backToSpotDuration".
    void setup(const Ovra::LuaVar& desc) override;

    // ----- Overridable -----------------------------------------------------------------------
    // Where the character's home is.
    virtual Ovra::PointF getWaitPosition();
    // Stops the return timer, then asks the script ("backToWaitPosition") to walk home; the
    // next work task arms the timer again.
    virtual void backToWaitPosition();

    // ----- Native operations -----------------------------------------------------------------
    void setWaitPosition(const Ovra::PointF& position) { m_waitPosition = position; }
    bool isStationaryActive() const { return m_stationaryActive; }
    void setStationaryActive(bool active) { m_stationaryActive = active; }
    // Whether one of the tasks started for the character is a work task.
    bool hasWorkTask() const;
    // The return timer back to 0; its duration and active flag stay.
    void resetTimer() { m_returnTimer.reset(); }
    Timer& getReturnTimer() { return m_returnTimer; }

    // "StationaryCharacter" on "CuvCharacter".
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    // Whether the staff's rules apply now: stationaryActive, and a current level that is not
    // paused (the pause counter, not the level's story-mode "running") and, for a game
    // level, before the staff leave at the shift's end (state 5).
    bool isStaffTime() const;

private:
    // Re-armed while the character works; otherwise counts and, once expired, calls
    // backToWaitPosition. Only while isStaffTime.
    void advanceReturnTimer(int elapsedMs);

    Ovra::PointF m_waitPosition;
    Timer m_returnTimer{DefaultReturnDuration, true};
    bool m_stationaryActive = true;
};

} // namespace Cuv
