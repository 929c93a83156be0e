// Chair: the station that seats one character at a table. A game character placed on it sits
// down facing the chair's direction; while someone sits there, work on the chair is work on
// the seated character.
#pragma once

#include "actors/Character.h"
#include "actors/Seat.h"
#include "core/Point.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"

namespace Cuv {

class Table;

class Chair : public Seat
{
public:
    using _Factory = Ovra::NodeFactory<Chair>;

    // Facing right, "sit", room for one, no table yet.
    Chair();
    ~Chair() override;

    // The station's description, then "platePosition".
    void setup(const Ovra::LuaVar& desc) override;
    // A game character sits down; any other character is only placed.
    void onPlace(Character* character) override;
    // The seated game character's work position; the chair's own when it is empty (or holds
    // something else).
    Target getWorkTarget() const override;

    virtual void setDirection(int direction) { m_direction = direction; }

    // The occupant goes back to the game layer and to the chair's work position, and off the
    // chair. Unlike the station's leave there is no exit position and no "onLeave" or
    // "onLeaveCharacter". An empty chair does nothing.
    void standUp() override;
    // The copy goes under the chair's table, and the table brings every seated copy forward.
    void seatTableCopy(CuvCharacter* copy) override;

    // The table while it lives; null when it is gone or was never set.
    Table* getTable() const;
    // Set by the table when it gathers its chairs.
    void setTable(Table* table) { m_table.reset(table); }
    int getDirection() const override { return m_direction; }
    const Ovra::utf8string& getSitAnimation() const override { return m_sitAnimation; }
    void setSitAnimation(const Ovra::utf8string& name) { m_sitAnimation = name; }
    const Ovra::PointF& getPlatePosition() const { return m_platePosition; }
    void setPlatePosition(const Ovra::PointF& point) { m_platePosition = point; }

    // "Chair" on "Station".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::WeakRef<Table> m_table;
    int m_direction = Character::Right;
    Ovra::utf8string m_sitAnimation = "sit";
    Ovra::PointF m_platePosition;
};

} // namespace Cuv
