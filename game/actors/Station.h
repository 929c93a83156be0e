// Station: an object that characters come to, are placed at and leave (desks, chairs and
// counters build on it). It keeps who is on the way and who is there, announces every arrival,
// placement and departure to the scripts, and can blink red at a faulty selection.
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

#include <memory>

namespace Ovra {
class ModifierGroup;
}

namespace Cuv {

class Character;
class Queue;

class Station : public Object
{
public:
    using _Factory = Ovra::NodeFactory<Station>;

    // Room for one, nobody on the way or there, and no tasks through the default test.
    Station();
    // The lists hold references and the blink runs on this station: no copies.
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;
    ~Station() override;

    // The object's description, then the station's keys; without an "exitPos" table the
    // exit is the station's floor position.
    void setup(const Ovra::LuaVar& desc) override;

    // ----- Who comes, who is there -----------------------------------------------------------
    // The occupant in placing order (0 the first); null outside the occupants.
    virtual Character* getOccupant(int index) const;
    // Puts the character out at the exit and announces the departure; false when it was not
    // an occupant.
    virtual bool leave(Character* character);
    // Free and not locked.
    virtual bool canPlace(Character* character);
    virtual bool acceptsMe(Character* character);
    // Stations with a queue give it; none here.
    virtual Queue* getQueue();
    // Announcement defaults behind the script names; onPlaceCharacter plays the station
    // animation, the others do nothing.
    virtual void onComeIn(Character* character);
    virtual void onPlace(Character* character);
    virtual void onLeave(Character* character);
    virtual void onComeInCharacter(Character* character);
    virtual void onPlaceCharacter(Character* character);
    virtual void onLeaveCharacter(Character* character);

    // Neither refuses for lack of room: asking canPlace first is the callers' business. A
    // character already on the way (or there) is not announced again.
    void comeIn(Character* character);
    void place(Character* character);
    // Takes the character off the occupants without a word; incoming stays as it is.
    void removeOccupant(Character* character);
    // Full for a character that does not already have its place here.
    bool isFullyOccupiedFor(Character* character) const;

    int getMaxOccupants() const { return m_maxOccupants; }
    // Nobody already counted is sent away.
    void setMaxOccupants(int maximum) { m_maxOccupants = maximum; }
    int getNumOccupants() const { return static_cast<int>(m_occupants.size()); }
    int getNumIncoming() const { return static_cast<int>(m_incoming.size()); }
    int getTotalOccupants() const { return getNumOccupants() + getNumIncoming(); }
    const Ovra::PointF& getCharacterPos() const { return m_characterPos; }
    void setCharacterPos(const Ovra::PointF& point) { m_characterPos = point; }
    const Ovra::PointF& getExitPos() const { return m_exitPos; }
    void setExitPos(const Ovra::PointF& point) { m_exitPos = point; }
    bool isCharacterPosRelative() const { return m_characterPosRelative; }
    void setCharacterPosRelative(bool relative) { m_characterPosRelative = relative; }
    const Ovra::utf8string& getStationIcon() const { return m_stationIcon; }
    const Ovra::utf8string& getWorkStartSound() const { return m_workStartSound; }
    bool isWorkDone() const { return m_workDone; }

    // ----- Work, click and hit test -----------------------------------------------------------
    // Plays the work-start sound, if any; the work always may start.
    bool onWorkStart(WorkTask* task) override;
    void onWorkFinish(WorkTask* task) override;
    // The script's "addToStationTask" when the station has one; its true answer clears the
    // level's selection. Otherwise the object's click.
    bool cpp_onClick() override;
    // A point over an occupant is over the station: clicking a seated character clicks its
    // station.
    bool def_isInside(float x, float y) override;

    // ----- Faulty selection --------------------------------------------------------------------
    // Red and back three times with the "bad" sound; a running blink ends first.
    void blinkFaultySelection();
    // Ends the blink at once and puts the colour back to white, blink or not.
    void stopFaultySelectionBlink();
    const std::shared_ptr<Ovra::ModifierGroup>& getBlinkGroup() const { return m_blinkGroup; }

    // "Station" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    static bool contains(const Ovra::OvVector<Ovra::SmartPtr<Character>>& list, const Character* character);
    static bool removeFirst(Ovra::OvVector<Ovra::SmartPtr<Character>>& list, const Character* character);

    Ovra::OvVector<Ovra::SmartPtr<Character>> m_occupants;
    Ovra::OvVector<Ovra::SmartPtr<Character>> m_incoming;
    int m_maxOccupants = 1;
    Ovra::PointF m_characterPos;
    Ovra::PointF m_exitPos;
    bool m_characterPosRelative = true;
    Ovra::utf8string m_stationIcon;
    Ovra::utf8string m_workStartSound;
    bool m_workDone = true;
    std::shared_ptr<Ovra::ModifierGroup> m_blinkGroup;
};

} // namespace Cuv
