// GameStatistics: the game-wide counters a player profile keeps (saved in the profile entry
// itself), and what the run of a shift notes on the side without ever saving it.
#pragma once

#include "core/utf8string.h"
#include "files/SavedFields.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <array>
#include <set>
#include <vector>

namespace Ovra {
class GameNode;
}

namespace Cuv {

class GameStatistics : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<GameStatistics>;

    // One delivered order: the group (for its identity only, never followed), the product
    // names and whether the delivery went through.
    struct DeliveredOrder
    {
        const Ovra::GameNode* group = nullptr;
        std::vector<Ovra::utf8string> products;
        bool delivered = false;
    };

    GameStatistics();
    // A copy has a Lua table of its own.
    GameStatistics(const GameStatistics& other);
    GameStatistics& operator=(const GameStatistics& other) = default;
    ~GameStatistics() override;

    // Saved with the profile.
    float pixelsTraveled = 0.0f;
    int timesRegisterUsed = 0;
    int levelsCleanBeforeEnd = 0;
    int targetScoreChain = 0;
    int cheeseProductsServed = 0;
    int numTimesQuickBonus = 0;
    // Kept for the run only: scripts count and reset them.
    int comboCheckoutChain = 0;
    int nrProductsBurned = 0;

    // Noted during a shift for this run only; neither saved, merged nor seen by scripts.
    // The main customers' names of the groups that came, the groups served and the payments
    // taken, the items taken off the tray.
    std::set<Ovra::utf8string> customerNames;
    int groupsServed = 0;
    int paymentsTaken = 0;
    int trayItemsRemoved = 0;
    // The two most recent deliveries, the later one at index 1.
    std::array<DeliveredOrder, 2> deliveredOrders;

    // A new shift: the per-shift counts and lists start again. The saved totals stay, and so
    // does the combo chain, which runs across shifts.
    void resetShiftCounters();
    // Notes an order of the group delivered: nothing when the later slot already holds the
    // group; when the earlier one does, the slots swap first; then the later slot moves to
    // the earlier and takes {group, products, false}. Answers the later slot, whose flag the
    // caller sets once the delivery went through.
    DeliveredOrder& recordDeliveredOrder(const Ovra::GameNode* group,
                                         const std::vector<Ovra::utf8string>& products);

    // Reads "pixelsTraveled" and the five saved counters when they are numbers; no base setup.
    void setup(const Ovra::LuaVar& table) override;
    // The same, noting in fields what is not used as stored.
    void read(const Ovra::LuaVar& table, Ovra::SavedFields& fields);
    // The six saved keys, all numbers, into the profile entry.
    void save(Ovra::LuaVar& table) const;
    // The larger of each saved value.
    void merge(const GameStatistics& other);

    void incTimesRegisterUsed() { ++timesRegisterUsed; }
    void incComboCheckoutChain() { ++comboCheckoutChain; }
    void resetComboCheckoutChain() { comboCheckoutChain = 0; }
    void incNrProductsBurned() { ++nrProductsBurned; }

    // "GameStatistics" on "LuaObject" with its four counting methods.
    static void registerLuaClass(Ovra::LuaState* state);
};

} // namespace Cuv
