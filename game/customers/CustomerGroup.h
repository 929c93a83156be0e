// CustomerGroup: the guests who come in together, queue or sit, order, eat, pay and leave as
// one. It builds its customers through the level and holds them weakly, owns its order,
// borrows a table (weakly too), and runs its state and mood clocks each frame.
#pragma once

#include "actors/GuestGroup.h"
#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "sprites/Timer.h"

#include <memory>

namespace Cuv {

class Animation;
class Chair;
class Customer;
class Object;
class Order;
class OrderBalloon;
class Queue;
class QueuePosition;
class Table;

class CustomerGroup : public GuestGroup
{
public:
    using _Factory = Ovra::NodeFactory<CustomerGroup>;

    // Where the group is served: at the counter (0), seated at a table (1), "disco" (2).
    enum GroupKind
    {
        KindCounter = 0,
        KindTable = 1,
        KindDisco = 2,
    };
    // The names of the seat kinds as "place" gives them, in kind order, null-terminated.
    static const char* const groupKindNames[];

    // The states the group acts on, compared as text; "state" takes any other name too.
    static const Ovra::utf8string StateNone;
    static const Ovra::utf8string StateEntered;
    static const Ovra::utf8string StateLookout;
    static const Ovra::utf8string StateWalkingToTable;
    static const Ovra::utf8string StateWaitingAtDirtyTable;
    static const Ovra::utf8string StateThinking;
    static const Ovra::utf8string StateOrdering;
    static const Ovra::utf8string StateEating;
    static const Ovra::utf8string StateLookingForCounterPositionToPay;
    static const Ovra::utf8string StateWalkingToCounter;
    static const Ovra::utf8string StateInQueueAtCounter;
    static const Ovra::utf8string StatePaying;
    static const Ovra::utf8string StateLeaving;

    // "Entered", no customers, no order, no table, mood 3.
    CustomerGroup();
    // Customers never outlive their group: those still alive are marked obsolete.
    ~CustomerGroup() override;

    // The node's description, then "place", the customers through the level (a group that
    // gets none goes obsolete at once), the order unless the description brings one,
    // "startMood", the first mood-drop time and the Lua array "customers".
    void setup(const Ovra::LuaVar& desc) override;
    // Drops the customers that are gone (obsolete when none is left), then the state timer.
    void tick(int elapsedMs) override;

    // ----- State (filled in with the state sequence) -------------------------------------------
    // Nothing for the same state; otherwise the state timer runs again and the Lua methods
    // "onStateLeave" and "onStateEnter" frame the change.
    void setState(const Ovra::utf8string& state);
    const Ovra::utf8string& getState() const { return m_state; }
    bool isLeaving() const override { return m_state == StateLeaving; }
    virtual void onStateEnter(const Ovra::utf8string& state);
    virtual void onStateLeave(const Ovra::utf8string& state);
    // The script's signal that the group is in place: it starts looking out.
    virtual void onInitialized();
    virtual void leave();
    virtual void onCustomerAtTable(Customer* customer, Chair* chair);
    virtual void onArrivedAtCounter();
    // The hero's work on a customer of the group or on its table finished.
    void receiveDelivery() override;
    // The main customer walking to the counter is in its queue now: so is the group.
    void onCustomerInQueue(Customer* customer) override;
    // At a chair while walking to the table, or (the main customer) at the counter while
    // queueing there, the group hears of the customer's arrival.
    void onCustomerWalkFinished(Customer* customer, const Target& target) override;
    // The names the current step of the group's "order" entry (a script's or the group's
    // own) still wants, while the group is ordering.
    const Ovra::OvVector<Ovra::utf8string>* getWantedProducts() const override;
    // The balloon of the current step over the table (table group) or the main customer.
    virtual void showOrderBalloon();
    // Takes the group's balloon down wherever it hangs; the overhead clock stops.
    virtual void removeOrderBalloon();
    // Table groups read; a thinking icon over the table or the main customer.
    virtual void doThinkingAppearance();
    // Each customer eats or drinks, as its delivered product says where it says.
    virtual void playConsumeAnimation();
    // The main customer queues at the room's counter, a counter group's other customers in the
    // places right behind; false while there is no free place for them all.
    bool goToCounter();
    // Borrows a free table for the whole group and walks there; false when none is found.
    bool tryFindTable();
    // Eating is over: another course while the mood allows, else off to pay.
    void onEatingDone();
    // Arrows from ingredient button to ingredient button for a product made of several.
    void showCompoundHint(const Ovra::utf8string& productName);
    // Off only when the current player's hints or the "usehints" setting are off.
    static bool areHintsEnabled();

    // ----- Mood and payment (CustomerGroupMood.cpp) ----------------------------------------------
    // A drop at mood 0 sends the group away angry; otherwise the mood moves by delta within 0
    // to 4, the sound of moods 1 and 0 plays, a paying group's icon follows, and every
    // customer replays its animation and refreshes its icon.
    virtual void changeMood(int delta);
    // Not while entertained, disabled, in a state that does not wait on the player, in story
    // mode or after the shift.
    virtual bool isMoodDropping() const;
    // The mood clock: at most one drop a frame, the overshoot carried into the next interval.
    void updateMoodClock(int elapsedMs);
    // The end of an entertainment at the group's table.
    void onEntertained() override;
    virtual void handleCustomerPay(int delayMs);
    virtual void handleGroupMoneyAndTips(int delayMs);
    virtual void onOrderDelivered(bool atOnce);
    virtual int calculateTipScore(const Ovra::utf8string& prefix);
    virtual void tipPlayer(int amount);
    virtual bool acceptSpecialTreat(const Ovra::utf8string& treat);
    // The mood-drop time afresh: trunc(main's "moodDropTime"), from 0.
    void resetMoodDropTimer();
    // The pay icon for a seat kind and a mood: one "pay_icon:icons" slot at frame mood - 1,
    // held to 0..3.
    static Ovra::SmartPtr<OrderBalloon> makePayIcon(int groupKind, int mood);

    // ----- Customers, order, table ---------------------------------------------------------------
    // Appends the customer, points it back at the group and shows its mood; null is ignored.
    void addCustomer(Customer* customer);
    // The number of customers still in the list.
    int getSize() const { return m_customers.size(); }
    // The customer of the first entry while it lives; null otherwise.
    Customer* getMain() const override;
    // The table for a table group, else the main customer: where the balloon hangs.
    Object* getOverheadObject() const;
    // Every living customer plays the animation; with a key, at the frame time each one's
    // value of that name gives (the animation's own where it has none).
    void playAnimationOnCustomers(const Animation& animation, const Ovra::utf8string& frameTimeKey);
    const std::shared_ptr<Order>& getOrder() const { return m_order; }
    // Stores the order; an empty pointer clears it.
    virtual void assignOrder(const std::shared_ptr<Order>& order);
    // Borrowed, not owned: the table the group walks to, waits at or sits at. Held weakly: a
    // script may remove the table at any time, and the group then has none.
    Table* getTable() const;
    // The group's side only; the table is not told.
    void setTable(Table* table);
    // Lets the old table go, then borrows this one; the table points back at the group.
    void assignTable(Table* table);
    // Plates left dirty, chairs emptied, both links cleared; nothing without a table.
    void releaseTable();
    // 0 to 4; 4 is the best.
    int getMood() const override { return m_mood; }
    void setMood(int mood) { m_mood = mood; }
    int getGroupKind() const override { return m_groupKind; }
    void setGroupKind(int kind) { m_groupKind = kind; }
    // Set by the table while an entertainer works on it; the mood does not drop meanwhile.
    bool isBeingEntertained() const { return m_beingEntertained; }
    void setBeingEntertained(bool entertained) override { m_beingEntertained = entertained; }
    bool hasMoodDropped() const { return m_moodDropped; }
    Timer& getStateTimer() { return m_stateTimer; }
    Timer& getMoodTimer() { return m_moodTimer; }
    Timer& getOverheadTimer() { return m_overheadTimer; }
    bool isStateTimerEnabled() const { return m_stateTimerEnabled; }
    void setStateTimerEnabled(bool enabled) { m_stateTimerEnabled = enabled; }
    bool isMoodDropEnabled() const { return m_moodDropEnabled; }
    void setMoodDropEnabled(bool enabled) { m_moodDropEnabled = enabled; }
    bool maySwitchFromDirtyTable() const { return m_maySwitchFromDirtyTable; }
    void setMaySwitchFromDirtyTable(bool may) { m_maySwitchFromDirtyTable = may; }

    // "CustomerGroup" on "GameNode" with its properties and methods (CustomerGroup_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    // Builds the customers of "customers" through the level, in Lua's traversal order.
    void createCustomers(const Ovra::LuaVar& descriptions);
    // The level's "createOrder", the triggers, then the order made by class name.
    void createOrder(const Ovra::LuaVar& desc);
    void startMoodTimer();
    // Clicks for a counter group, the order animation for a table group, then the balloon
    // and the compound hints.
    void enterOrdering();
    // The current state's work of the frame.
    void runStateFrame();
    // Up to count free places right behind the first one in its line, front to back; they stop
    // at the first place taken.
    static Ovra::OvVector<std::shared_ptr<QueuePosition>>
    freePlacesBehind(const Queue& queue, const QueuePosition& first, int count);
    // Places the customers in a wholly free line of the room's entry queue; false when no
    // line takes them (the group is then obsolete).
    bool placeInEntryQueue();
    // Waits for the table's plates to be cleaned, leaving when the wait runs out.
    void waitAtDirtyTable();
    // Each customer on the chair it walked to; nothing without a table.
    void seatCustomers();
    // Opens one of the group's hints about the main customer; whether it showed.
    bool openHint(const Ovra::utf8string& hintId);
    // Calls the level's hook with the group and the state when the level has one.
    void callLevelHook(const char* hook, const Ovra::utf8string& state);
    // The living customers, in list order.
    Ovra::OvVector<Ovra::SmartPtr<Customer>> livingCustomers() const;

    Ovra::utf8string m_state = StateEntered;
    Ovra::OvVector<Ovra::WeakRef<Customer>> m_customers;
    int m_groupKind = KindCounter;
    std::shared_ptr<Order> m_order;
    Ovra::SmartPtr<OrderBalloon> m_balloon;
    Ovra::WeakRef<Table> m_table;
    Timer m_stateTimer;
    Timer m_moodTimer;
    int m_mood = 3;
    bool m_moodDropped = false;
    bool m_beingEntertained = false;
    bool m_stateTimerEnabled = true;
    bool m_moodDropEnabled = true;
    Timer m_overheadTimer;
    bool m_maySwitchFromDirtyTable = true;
};

} // namespace Cuv
