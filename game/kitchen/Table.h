// Table: the table a customer group sits at: the plate state the group and the cleaning
// change, whether it takes part in play, its number of chairs and the group holding it. Seats,
// plates, orders and cleaning come later.
#pragma once

#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

namespace Cuv {

class CustomerGroup;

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

    Table();
    ~Table() override;

    int getPlateState() const { return m_plateState; }
    // The plates take the state's look; a state outside 0 to 2 is ignored.
    virtual void updatePlate(int state);
    bool isClean() const { return m_plateState == PlatesEmpty; }
    // "empty", "full" or "dirty"; the empty text for no such state.
    static Ovra::utf8string plateStateName(int state);
    // The state of that name; -1 for any other text.
    static int plateStateOf(const Ovra::utf8string& name);

    bool getUsedInGameplay() const { return m_usedInGameplay; }
    void setUsedInGameplay(bool used) { m_usedInGameplay = used; }

    // The number of chairs. Until the table collects its own chairs the count is set.
    int getNumChairs() const { return m_numChairs; }
    void setNumChairs(int count) { m_numChairs = count; }

    // The group at this table, null once it is gone; the group sets and clears it.
    CustomerGroup* getGroup() const;
    void setGroup(CustomerGroup* group);
    // A living group holds the table.
    bool isOccupied() const;

    // "Table" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    int m_plateState = PlatesEmpty;
    Ovra::WeakRef<CustomerGroup> m_group;
    bool m_usedInGameplay = true;
    int m_numChairs = 0;
};

} // namespace Cuv
