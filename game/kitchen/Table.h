// Table: the table a customer group sits at. It finds its chairs by name when the level is
// initialised, shows a plate per seated guest whose look follows the plate state the group and
// the cleaning change, and is the work object of cleaning (by the level's cleaner) and of
// entertaining the seated group (by the level's entertainer).
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

namespace Ovra {
class Sprite;
}

namespace Cuv {

class Chair;
class GuestGroup;
class Level;

class Table : public Object
{
public:
    using _Factory = Ovra::NodeFactory<Table>;

    enum PlateState
    {
        PlatesEmpty = 0,
        PlatesFull = 1,
        PlatesDirty = 2,
    };

    // Clickable, with an empty plate container as its child and "NEW_TABLE" as the text it
    // is introduced with.
    Table();
    ~Table() override;

    // Gathers the chairs "<name>_chair1", "_chair2", ... of the level up to the first name
    // that is no chair (a chair already gathered is not added again), each told its table;
    // sorts them by world floor, then name; then the nodes named by "decoration1" to
    // "decoration10" become the table's first children, keeping their screen places.
    virtual void onLevelInitialized();
    // The level's entertainer is refused while the table is out of play; otherwise the
    // parent class's "allowWork" (through the metatable's "super") answers.
    virtual bool allowWork(Object* character);

    int getPlateState() const { return m_plateState; }
    // Leaving "dirty" pops the exclamation out. "full" makes a plate at each occupied chair
    // when their count differs from the occupants'; plates show frame 0 full, 1 dirty and go
    // when empty; "dirty" shows the exclamation. A state outside 0 to 2 is ignored.
    virtual void updatePlate(int state);
    bool isClean() const { return m_plateState == PlatesEmpty; }
    // "empty", "full" or "dirty"; the empty text for no such state.
    static Ovra::utf8string plateStateName(int state);
    // The state of that name; -1 for any other text.
    static int plateStateOf(const Ovra::utf8string& name);
    // Whether no table of the level's game layer (obsolete subtrees left out) holds plates;
    // false without a level, true when it has no table.
    static bool allEmpty(Level* level);

    bool getUsedInGameplay() const { return m_usedInGameplay; }
    void setUsedInGameplay(bool used) { m_usedInGameplay = used; }

    // The number of chairs. Until the table collects its own chairs the count is set.
    int getNumChairs() const { return m_numChairs; }
    void setNumChairs(int count) { m_numChairs = count; }

    // The group at this table, null once it is gone; the group sets and clears it.
    GuestGroup* getGroup() const;
    void setGroup(GuestGroup* group);
    // A living group holds the table.
    bool isOccupied() const;

    // ----- Chairs -----------------------------------------------------------------------------
    const Ovra::OvVector<Ovra::SmartPtr<Chair>>& getChairs() const { return m_chairs; }
    // The chair named "<table>_chair<index + 1>"; null when none was gathered.
    Chair* getChairByIndex(int index) const;
    // The first chair whose first occupant is the object; null for none.
    Chair* getChairOfOccupant(const Object* occupant) const;
    // Every chair lets its occupant stand up, in chair order; then the table may be cleaned.
    void releaseChairs();
    // The table copies of the seated game characters become the table's last children, in
    // chair order and then occupant order, so every guest draws in front of the table.
    void adoptSeatedClips();

    // ----- Work and hit test ------------------------------------------------------------------
    // A point over the one occupant of a chair is over the table: clicking a seated customer
    // clicks its table.
    bool def_isInside(float x, float y) override;
    // The selected entertainer; else, dirty and not held back, the level's cleaner; else the
    // hero.
    Object* cpp_getWorkCharacter() override;
    // The entertainer entertains the group (without a group nothing happens); anyone else at
    // a dirty table must be the level's cleaner, who then cleans with the looped sound.
    bool onWorkStart(WorkTask* task) override;
    // The entertainer goes back to its default animation and the group hears of it; a dirty
    // table not held back is clean now (with a sparkle when the hero cleaned); otherwise the
    // group receives what was brought.
    void onWorkFinish(WorkTask* task) override;
    // The cleaning loop stops.
    void onWorkCancel(WorkTask* task) override;

    // ----- Plain fields -----------------------------------------------------------------------
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getPlates() const { return m_plates; }
    Ovra::GameNode* getPlateContainer() const { return m_plateContainer.get(); }
    const Ovra::utf8string& getCleanAnimation() const { return m_cleanAnimation; }
    void setCleanAnimation(const Ovra::utf8string& name) { m_cleanAnimation = name; }
    int getCleanDirection() const { return m_cleanDirection; }
    void setCleanDirection(int direction) { m_cleanDirection = direction; }
    const Ovra::PointF& getEntertainPosition() const { return m_entertainPosition; }
    void setEntertainPosition(const Ovra::PointF& point) { m_entertainPosition = point; }
    const Ovra::PointF& getSparklePosition() const { return m_sparklePosition; }
    void setSparklePosition(const Ovra::PointF& point) { m_sparklePosition = point; }
    bool getDontCleanTableNow() const { return m_dontCleanTableNow; }
    void setDontCleanTableNow(bool dont) { m_dontCleanTableNow = dont; }

    // "Table" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<Ovra::SmartPtr<Chair>> m_chairs;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_plates;
    int m_plateState = PlatesEmpty;
    Ovra::WeakRef<GuestGroup> m_group;
    Ovra::utf8string m_cleanAnimation = "clean";
    int m_cleanDirection = 0;
    Ovra::PointF m_entertainPosition;
    Ovra::PointF m_sparklePosition;
    bool m_usedInGameplay = true;
    Ovra::SmartPtr<Ovra::GameNode> m_plateContainer;
    bool m_dontCleanTableNow = false;
    int m_numChairs = 0;
};

} // namespace Cuv
