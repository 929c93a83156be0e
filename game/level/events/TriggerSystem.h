// TriggerSystem: the level's timetable of triggers (customer groups and scripted moments)
// fired into the level script's "fireTrigger" at their level times.
#pragma once

#include "lua/LuaVar.h"
#include "world/LevelTriggers.h"

#include <memory>
#include <vector>

namespace Cuv {

// One entry of the timetable: the name handed to the script, the level time it fires at,
// and the description entry itself (the same table, not a copy).
struct Trigger
{
    Ovra::utf8string name;
    int fireTime = 0;
    Ovra::LuaVar params;
};

class TriggerSystem : public LevelTriggers
{
public:
    using _Factory = Ovra::NodeFactory<TriggerSystem>;

    // Named "TRIGGERSYSTEM".
    TriggerSystem();
    ~TriggerSystem() override;

    // Builds the list from "triggers", or from "triggers_restocker" when the player chose the
    // restocker for the current room (from shift 3 on); entries whose "storyLevelIdx" is not
    // the player's are left out.
    void setup(const Ovra::LuaVar& desc) override;
    // Fires every due trigger in order while the level runs, unpaused, with its clock above 0;
    // a trigger answering "yield" holds the rest back until the next frame.
    void tick(int elapsedMs) override;

    // The level time of the last trigger; -1 when there is none.
    int getLastFireTime() const override;
    bool hasPendingTriggers() const override { return m_nextTrigger < static_cast<int>(m_triggers.size()); }
    // A trigger from an entry, timed after the current last one: its "delay" stretched by the
    // level value "spawnDelay", but not below "spawnDelayMinimum" (the delay capped at 1 s).
    std::shared_ptr<Trigger> makeTrigger(const Ovra::LuaVar& entry) const;

    const std::vector<std::shared_ptr<Trigger>>& getTriggers() const { return m_triggers; }
    int getNextTrigger() const { return m_nextTrigger; }

    // "TriggerSystem" on "SpriteExt", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    std::vector<std::shared_ptr<Trigger>> m_triggers;
    int m_nextTrigger = 0;
};

} // namespace Cuv
