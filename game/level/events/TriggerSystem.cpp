// TriggerSystem: the timetable built from the description, the spacing of its triggers by
// the level's values, and the firing into the level script.
#include "level/events/TriggerSystem.h"

#include "core/DebugLog.h"
#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "player/Player.h"
#include "world/Level.h"

#include <algorithm>
#include <climits>
#include <string>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// The story index the level is made for when no player is there to ask.
constexpr int NormalStoryLevelIdx = 1;

LuaVar fieldOf(const LuaVar& table, const char* key)
{
    return Ovra::LuaTableRef(table, key).toLuaVar();
}

// The whole-number field; the fallback when it is not a number.
int intField(const LuaVar& table, const char* key, int fallback)
{
    const LuaVar value = fieldOf(table, key);
    return value.isNumber() ? Ovra::LuaIndexing::truncateToInt(value.toNumber()) : fallback;
}

} // namespace

TriggerSystem::TriggerSystem()
{
    setName("TRIGGERSYSTEM");
    setLuaClass("TriggerSystem");
}

TriggerSystem::~TriggerSystem() = default;

void TriggerSystem::setup(const LuaVar& desc)
{
    SpriteExt::setup(desc);
    LuaVar list = fieldOf(desc, "triggers");
    int storyLevelIdx = NormalStoryLevelIdx;
    if (Player* player = Player::getCurrent()) {
        storyLevelIdx = player->getStoryLevelIdx();
        if (player->getCurrentShift() >= 3) {
            const utf8string key =
                "room" + utf8string(std::to_string(player->getCurrentRoom())) + "_helper_type";
            const LuaVar restocker = fieldOf(desc, "triggers_restocker");
            if (restocker.toBool() && player->getUpgradeSelection(key) == utf8string("restocker"))
                list = restocker;
        }
    } else {
        // Only levels without play (tools, tests) come here: plain triggers, normal story.
        Ovra::debugLog("TriggerSystem", "no current player: the plain triggers at story level 1");
    }

    m_triggers.clear();
    m_nextTrigger = 0;
    if (list.isTable())
        m_triggers.reserve(static_cast<std::size_t>(list.countEntries()));
    for (const auto& item : list) {
        const LuaVar& entry = item.value();
        const LuaVar wanted = fieldOf(entry, "storyLevelIdx");
        if (wanted.isNumber() && Ovra::LuaIndexing::truncateToInt(wanted.toNumber()) != storyLevelIdx)
            continue;
        m_triggers.push_back(makeTrigger(entry));
    }
}

std::shared_ptr<Trigger> TriggerSystem::makeTrigger(const LuaVar& entry) const
{
    auto trigger = std::make_shared<Trigger>();
    const LuaVar name = fieldOf(entry, "trigger");
    if (name.isString())
        trigger->name = name.toString();
    const int delay = intField(entry, "delay", 0);
    int minimum = std::min(delay, 1000);
    int spawn = delay;
    if (Level* level = currentLevel.get()) {
        minimum = level->calcValueI("spawnDelayMinimum", minimum, nullptr);
        spawn = level->calcValueI("spawnDelay", delay, nullptr);
    }
    // Summed wide and held within int, so huge delays cannot wrap to early times.
    const long long fireTime =
        static_cast<long long>(std::max(spawn, minimum)) + std::max(getLastFireTime(), 0);
    trigger->fireTime = static_cast<int>(std::clamp<long long>(fireTime, INT_MIN, INT_MAX));
    trigger->params = entry;
    return trigger;
}

void TriggerSystem::tick(int elapsedMs)
{
    SpriteExt::tick(elapsedMs);
    const Ovra::SmartPtr<Level> level(currentLevel);
    if (!level || !level->isRunning() || level->getPauseCounter() > 0)
        return;
    const float now = level->getElapsedTime();
    if (!(now > 0.0f))
        return;
    // The script may drop the level or this node while a trigger fires.
    const Ovra::SmartPtr<TriggerSystem> self(this);
    const LuaVar levelTable = level->getLuaObject();
    while (m_nextTrigger < static_cast<int>(m_triggers.size()) &&
           static_cast<double>(now) >= m_triggers[static_cast<std::size_t>(m_nextTrigger)]->fireTime) {
        const std::shared_ptr<Trigger> trigger = m_triggers[static_cast<std::size_t>(m_nextTrigger)];
        const LuaVar answer =
            Ovra::LuaTableRef(levelTable, "fireTrigger").callMethod(trigger->name, trigger->params);
        ++m_nextTrigger;
        if (answer.isString() && answer == "yield")
            break;
    }
}

int TriggerSystem::getLastFireTime() const
{
    return m_triggers.empty() ? -1 : m_triggers.back()->fireTime;
}

void TriggerSystem::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::createLuaClass("TriggerSystem", state, "SpriteExt");
}

} // namespace Cuv
