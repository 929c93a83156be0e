// Station: the description, the lists of characters and their announcements, the station
// animation, work, click, hit test and the faulty-selection blink.
#include "actors/Station.h"

#include "actors/Character.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "media/ModifierSound.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierColor.h"
#include "modifiers/ModifierGroup.h"
#include "screens/SceneManager.h"
#include "sprites/Animation.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "world/Level.h"
#include "world/LevelEvent.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Read here, kept from the generic copy: in the table they would hide the class's getters.
const char* const StationOwnKeys[] = {"characterPos", "characterPosRel", "stationIcon", "workStartSound", "exitPos"};

// The one duration is passed to the blink for both of its fades and again to the closing fade back
// to white, so changing it alters all three.
constexpr int BlinkFadeMs = 120;
constexpr int BlinkCount = 3;

// A description that is not a table gives nil for every key, so the type tests in setup fail one
// by one and the members keep their values.
LuaVar descField(const LuaVar& desc, const char* key)
{
    return desc.isTable() ? Ovra::LuaTableRef(desc, key).toLuaVar() : LuaVar();
}

// table:name(args...) when the entry holds anything but nil or false.
template <typename... A> void announce(const LuaVar& table, const char* name, const A&... args)
{
    // A target without a script table is passed over quietly, so callers need not test for one.
    if (!table.isTable())
        return;
    const Ovra::LuaTableRef entry(table, name);
    if (entry.toLuaVar().toBool())
        entry.callMethod(args...);
}

// The same announcement to the current level's table and then to its current event's.
template <typename... A> void announceToLevel(const char* name, const A&... args)
{
    if (!currentLevel)
        return;
    announce(currentLevel->getLuaObject(), name, args...);
    // The event is fetched after the level's handler has run, so if that handler changes the
    // current event, the new one is told.
    if (const std::shared_ptr<LevelEvent>& event = currentLevel->getCurrentEvent<LevelEvent>())
        announce(event->getLuaObject(), name, args...);
}

} // namespace

Station::Station()
{
    setAcceptingTasks(false);
    setLuaClass("Station");
}

Station::~Station()
{
    // Dropping the pointer alone would not end a blink that the scene's animation groups still
    // run. Without a group there is nothing to end, and the colour reset is not needed either.
    if (m_blinkGroup)
        stopFaultySelectionBlink();
}

void Station::setup(const LuaVar& desc)
{
    {
        // The inner block ends this object's life right after the generic copy. Keys outside the
        // list, such as "stationAnimation", still reach the table, where onPlaceCharacter reads
        // them back.
        const OwnSetupKeys own(*this, StationOwnKeys);
        Object::setup(desc);
    }

    const LuaVar characterPos = descField(desc, "characterPos");
    if (characterPos.isTable())
        Ovra::pointFromLua(characterPos, m_characterPos);
    const LuaVar relative = descField(desc, "characterPosRel");
    // The type is tested before the value: a string such as 'no' is not a boolean and leaves the
    // flag as it was, which is true on a new station.
    if (relative.isBoolean())
        m_characterPosRelative = relative.toBool();
    const LuaVar icon = descField(desc, "stationIcon");
    if (icon.isString())
        m_stationIcon = icon.toString();
    const LuaVar sound = descField(desc, "workStartSound");
    if (sound.isString())
        m_workStartSound = sound.toString();
    // Read after Object::setup, so the fallback sees the position as the description left it. The
    // floor position is copied once here; moving the station later does not by itself move the
    // exit.
    const LuaVar exitPos = descField(desc, "exitPos");
    if (exitPos.isTable())
        Ovra::pointFromLua(exitPos, m_exitPos);
    else
        m_exitPos = getFloorPosition();
}

// ----- Lists ---------------------------------------------------------------------------------

bool Station::contains(const Ovra::OvVector<SmartPtr<Character>>& list, const Character* character)
{
    for (const SmartPtr<Character>& entry : list)
        if (entry.get() == character)
            return true;
    return false;
}

// Builds a new list without the first match and swaps it in, which keeps the placing order that
// getOccupant relies on. Removing b from [a, b, c] stops at i = 1 and leaves [a, c], so c moves
// from index 2 to 1.
bool Station::removeFirst(Ovra::OvVector<SmartPtr<Character>>& list, const Character* character)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].get() != character)
            continue;
        Ovra::OvVector<SmartPtr<Character>> kept;
        kept.reserve(list.size() - 1);
        for (int j = 0; j < list.size(); ++j)
            if (j != i)
                kept.pushBack(list[j]);
        // The old entries are released when "kept" goes out of scope, after the member list
        // already has its new content. A character destroyed by that release therefore finds the
        // list complete.
        list.swap(kept);
        return true;
    }
    return false;
}

Character* Station::getOccupant(int index) const
{
    if (index < 0 || index >= m_occupants.size())
        return nullptr;
    return m_occupants[index].get();
}

// Characters on the way take up room just like those already there. With room for one and a
// incoming, the total of 1 is not below 1: b is in neither list and gets true, while a is found
// and gets false.
bool Station::isFullyOccupiedFor(Character* character) const
{
    if (getTotalOccupants() < m_maxOccupants)
        return false;
    return !contains(m_occupants, character) && !contains(m_incoming, character);
}

bool Station::canPlace(Character* character)
{
    // The lock is tested first and refuses even a character that already has its place here. A
    // station without a lockable counts as unlocked.
    const std::shared_ptr<Ovra::Lockable>& lockable = getLockable();
    return !(lockable && lockable->isLocked()) && !isFullyOccupiedFor(character);
}

bool Station::acceptsMe(Character* /*character*/)
{
    return true;
}

Queue* Station::getQueue()
{
    return nullptr;
}

void Station::comeIn(Character* character)
{
    // An occupant is turned away too, so a character is not counted in both lists.
    if (!character || contains(m_incoming, character) || contains(m_occupants, character))
        return;
    // Keeps the character alive through the announcements, whose scripts may take it off the list
    // again.
    const SmartPtr<Character> held(character);
    m_incoming.pushBack(held);
    const LuaVar& self = getLuaObject();
    // The character hears first, then the station, then the level and its event. The list is
    // already updated, so handlers see the new counts.
    announce(character->getLuaObject(), "onComeToStation", self);
    announce(self, "onComeIn", character->getLuaObject());
    announceToLevel("onComeToStation", self, character->getLuaObject());
}

void Station::place(Character* character)
{
    if (!character || contains(m_occupants, character))
        return;
    const SmartPtr<Character> held(character);
    // Moving from one list to the other leaves the total unchanged. For a character that did not
    // come in first this finds nothing, and placing goes on.
    removeFirst(m_incoming, character);
    m_occupants.pushBack(held);
    const LuaVar& self = getLuaObject();
    announce(character->getLuaObject(), "onEnterStation", self);
    announce(self, "onPlace", character->getLuaObject());
    // Cleared between the announcements: the character's and the station's handlers still read the
    // previous value, the level's and the event's read false.
    m_workDone = false;
    announceToLevel("onEnterStation", self, character->getLuaObject());
}

bool Station::leave(Character* character)
{
    if (!character || !contains(m_occupants, character))
        return false;
    // The announcements may drop the last other reference.
    const SmartPtr<Character> held(character);
    // Both coordinates must be above zero for the exit to count. An exit of (120, 0) leaves the
    // character where it stands.
    if (m_exitPos.x > 0.0f && m_exitPos.y > 0.0f)
        character->setLocation(m_exitPos.x, m_exitPos.y);
    if (m_characterPosRelative && currentLevel && currentLevel->getGameLayer())
        currentLevel->getGameLayer()->adoptChild(character);
    // Taken off before the announcements, so a handler that asks for room already finds this place
    // free.
    removeFirst(m_occupants, character);
    const LuaVar& self = getLuaObject();
    // The character's handler runs between the station's two. Unlike an arrival or a placement, a
    // departure is not announced to the level or its event.
    announce(self, "onLeave", character->getLuaObject());
    announce(character->getLuaObject(), "onLeaveStation", self);
    announce(self, "onLeaveCharacter", character->getLuaObject());
    return true;
}

void Station::removeOccupant(Character* character)
{
    // If the list held the last reference, the character is destroyed here; no extra reference is
    // kept as in leave.
    removeFirst(m_occupants, character);
}

void Station::onComeIn(Character* /*character*/)
{}

void Station::onPlace(Character* /*character*/)
{}

void Station::onLeave(Character* /*character*/)
{}

void Station::onComeInCharacter(Character* /*character*/)
{}

void Station::onPlaceCharacter(Character* character)
{
    if (!character)
        return;
    // Read from the script table on each call, so a script can change the animation between two
    // placements.
    const LuaVar animation = getLuaMember("stationAnimation").toLuaVar();
    if (!animation.isString())
        return;
    const LuaVar frameTime = getLuaMember("stationAnimationFrameTime").toLuaVar();
    // Fractions are cut off, so 75.9 becomes 75; anything that is not a number is passed on as -1.
    const int ms = frameTime.isNumber() ? Ovra::LuaIndexing::truncateToInt(frameTime.toNumber()) : -1;
    character->playNamedAnimation(animation.toString(), -1, Animation::Stay, ms, false);
}

void Station::onLeaveCharacter(Character* /*character*/)
{}

// ----- Work, click, hit test -------------------------------------------------------------------

bool Station::onWorkStart(WorkTask* /*task*/)
{
    if (!m_workStartSound.empty())
        playSound(m_workStartSound, 1.0f, calcSoundPan(screenX()), 1.0f);
    return true;
}

void Station::onWorkFinish(WorkTask* /*task*/)
{
    m_workDone = true;
}

bool Station::cpp_onClick()
{
    const Ovra::LuaTableRef entry = getLuaMember("addToStationTask");
    // An entry that cannot be called, such as a string, counts as missing and leaves the click to
    // the object.
    if (!entry.toLuaVar().isCallable())
        return Object::cpp_onClick();
    const bool taken = entry.callMethod().toBool();
    // A false answer is returned as it is: the selection stays and the object's own click is not
    // tried as well.
    if (taken && currentLevel)
        currentLevel->resetSelectedObject();
    return taken;
}

bool Station::def_isInside(float x, float y)
{
    // Characters still on the way are not tested. The station's own area is asked last, when no
    // occupant was hit.
    for (const SmartPtr<Character>& occupant : m_occupants)
        if (occupant && occupant->isInside(x, y))
            return true;
    return Object::def_isInside(x, y);
}

// ----- Faulty selection ------------------------------------------------------------------------

void Station::blinkFaultySelection()
{
    // Ends a running blink before m_blinkGroup is overwritten, since the old group could no longer
    // be reached afterwards. It also makes the new blink start from white.
    stopFaultySelectionBlink();
    const std::shared_ptr<Ovra::ModifierGroup> outer = Ovra::addSceneAnimationGroup(utf8string());
    m_blinkGroup = outer->addGroup(utf8string());
    const SmartPtr<Ovra::GameNode> self(this);
    const Ovra::ModifierPtr blink = m_blinkGroup->add(Ovra::makeModifierBlinkColor(
        self, Ovra::Color::White, Ovra::Color::Red, BlinkFadeMs, BlinkFadeMs, 0, BlinkCount));
    if (!blink)
        return;
    // The sound hangs on the blink and the closing fade on the sound, so a null from either step
    // ends the chain there.
    const Ovra::ModifierPtr sound =
        blink->also(Ovra::makeModifierSound("SOUND_EVENT_BAD", "sound", 1.0f, 0.0f, 1.0f, 0));
    if (sound)
        sound->add(Ovra::makeModifierColor(self, Ovra::Color::White, BlinkFadeMs, false));
}

void Station::stopFaultySelectionBlink()
{
    if (m_blinkGroup) {
        // The descendants are marked while the group still has them; after removeContents there
        // would be none left to reach.
        m_blinkGroup->setDescendantsDone();
        // Lets go of the modifiers, and so of the station references handed to them, even if the
        // outer group keeps this one.
        m_blinkGroup->removeContents();
        m_blinkGroup->setDone(true);
        m_blinkGroup.reset();
    }
    // A blink cut off halfway would otherwise leave the station tinted.
    setColor(Ovra::Color::White);
}

} // namespace Cuv
