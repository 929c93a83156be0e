// CustomerGroup: construction from a description, the frame, its customers, order and table,
// and the state and mood operations the state sequence and the payment fill in.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "core/DebugLog.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "kitchen/Chair.h"
#include "kitchen/Table.h"
#include "lua/LuaCall.h"
#include "lua/LuaConvert.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "lua/ObjectFactory.h"
#include "scene/SceneHost.h"
#include "sprites/Animation.h"
#include "world/Level.h"
#include "world/Target.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

// A name's index is the group kind that setup stores, so the order must follow the Kind constants.
// The closing nullptr ends the search loop there.
const char* const CustomerGroup::groupKindNames[] = {"counter", "table", "disco", nullptr};

// States are compared by their text in this class, so a change of wording here changes what a
// script has to match as well.
const utf8string CustomerGroup::StateNone = "None";
const utf8string CustomerGroup::StateEntered = "Entered";
const utf8string CustomerGroup::StateLookout = "Lookout";
const utf8string CustomerGroup::StateWalkingToTable = "WalkingToTable";
const utf8string CustomerGroup::StateWaitingAtDirtyTable = "WaitingAtDirtyTable";
const utf8string CustomerGroup::StateThinking = "Thinking";
const utf8string CustomerGroup::StateOrdering = "Ordering";
const utf8string CustomerGroup::StateEating = "Eating";
const utf8string CustomerGroup::StateLookingForCounterPositionToPay = "LookingForCounterPositionToPay";
const utf8string CustomerGroup::StateWalkingToCounter = "WalkingToCounter";
const utf8string CustomerGroup::StateInQueueAtCounter = "InQueueAtCounter";
const utf8string CustomerGroup::StatePaying = "Paying";
const utf8string CustomerGroup::StateLeaving = "Leaving";

CustomerGroup::CustomerGroup()
{
    setLuaClass("CustomerGroup");
}

// The group holds its customers weakly but ends them with itself. Those already gone give no lock
// and are skipped.
CustomerGroup::~CustomerGroup()
{
    for (const Ovra::WeakRef<Customer>& entry : m_customers)
        if (const SmartPtr<Customer> customer = entry.lock())
            customer->setObsolete(true);
}

// ----- Creation ----------------------------------------------------------------------------------

void CustomerGroup::setup(const LuaVar& desc)
{
    Ovra::GameNode::setup(desc);
    // The base setup has already run, but without a table there are no customers to make, so the
    // group marks itself for removal.
    if (!desc.isTable()) {
        setObsolete(true);
        return;
    }
    utf8string place;
    // An unknown place matches no name and leaves the group kind as it was.
    if (desc.readString("place", place))
        for (int kind = KindCounter; groupKindNames[kind]; ++kind)
            if (place == groupKindNames[kind])
                m_groupKind = kind;

    // Customers come before the order and the mood timer, as both ask for the main customer. A
    // group that gets none is given up here.
    createCustomers(LuaTableRef(desc, "customers").toLuaVar());
    if (m_customers.size() == 0) {
        setObsolete(true);
        return;
    }
    // An order table in the description suppresses the one made through the level.
    if (!LuaTableRef(desc, "order").toLuaVar().isTable())
        createOrder(desc);

    const LuaVar startMood = LuaTableRef(desc, "startMood").toLuaVar();
    if (startMood.isNumber()) {
        const double mood = std::trunc(startMood.toNumber());
        // The clamp comes before the cast, since converting a double outside int's range is
        // undefined. 2.9 becomes 2 and -2.9 becomes -2.
        m_mood = mood > 1e9 ? 1000000000 : mood < -1e9 ? -1000000000 : static_cast<int>(mood);
        changeMood(0);
    }
    startMoodTimer();

    LuaVar list = LuaVar::newTable(getLuaObject().getState());
    int index = 1;
    // The index moves on only for a live customer, so the Lua list runs from 1 without holes.
    for (const Ovra::WeakRef<Customer>& entry : m_customers)
        if (const SmartPtr<Customer> customer = entry.lock())
            list[index++] = customer->getLuaObject();
    getLuaObject()["customers"] = list;
}

void CustomerGroup::createCustomers(const LuaVar& descriptions)
{
    if (!descriptions.isTable() || !currentLevel)
        return;
    for (const auto& entry : descriptions) {
        // The level creates and places the customer. A description that yields nothing is skipped,
        // and the rest are still made.
        const SmartPtr<SpriteExt> made = currentLevel->add(entry.value());
        if (!made)
            continue;
        auto* customer = dynamic_cast<Customer*>(made.get());
        if (!customer) {
            // Another class has no group to point back at: it stays in the level unbound.
            Ovra::debugLog("CustomerGroup", "a customer description made no Customer: " + made->toString());
            continue;
        }
        addCustomer(customer);
    }
}

// The level's script makes the order as a table, triggers get to see it, and then the factory
// turns it into an Order.
void CustomerGroup::createOrder(const LuaVar& desc)
{
    Ovra::LuaState* state = getLuaObject().getState();
    if (!state || !currentLevel)
        return;
    const LuaVar level = currentLevel->getLuaObject();
    const Customer* main = getMain();
    const LuaVar mainTable = main ? main->getLuaObject() : LuaVar(state);
    LuaVar order = LuaTableRef(level, "createOrder")
                       .callMethod(LuaTableRef(desc, "orderSteps").toLuaVar(),
                                   LuaTableRef(desc, "orderSize").toLuaVar(), mainTable);
    // The triggers fire before the object is built, so changes a handler makes to the table reach
    // the finished order. A disco group fires just this general one.
    LuaTableRef(level, "fireTrigger").callMethod(utf8string("orderCreated"), order, getLuaObject());
    if (m_groupKind == KindTable)
        LuaTableRef(level, "fireTrigger").callMethod(utf8string("tableOrderCreated"), order, getLuaObject());
    else if (m_groupKind == KindCounter)
        LuaTableRef(level, "fireTrigger").callMethod(utf8string("counterOrderCreated"), order, getLuaObject());

    // A script result that is no table becomes an empty one, so the factory still gets a
    // description, with the class filled in below.
    if (!order.isTable())
        order = LuaVar::newTable(state);
    if (!LuaTableRef(order, "class").toBool())
        order["class"] = "Order";
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    // Without a factory, or when the table's class is not an Order, the group is left with a null
    // order.
    assignOrder(factory ? std::dynamic_pointer_cast<Order>(factory->createShared(order)) : nullptr);
}

void CustomerGroup::startMoodTimer()
{
    Customer* main = getMain();
    if (!main)
        return;
    // The duration comes from the main customer's values and is scaled by the kind of group; a
    // disco group uses it unscaled.
    m_moodTimer.reset();
    int duration = Ovra::LuaIndexing::truncateToInt(main->calcValue("moodDropTime", 0.0f));
    if (m_groupKind == KindCounter) {
        duration =
            Ovra::LuaIndexing::truncateToInt(main->calcValue("queueMoodDurationMultiplier", 1.0f) * duration);
    } else if (m_groupKind == KindTable) {
        // Rounded, not truncated, and to even on a tie.
        const float scaled = main->calcValue("tableStartMoodDropTimeMultiplier", 2.0f) * static_cast<float>(duration);
        // With a drop time of 7 and a multiplier of 0.5, 3.5 rounds to 4 where truncation would
        // give 3. With 5, 2.5 rounds to 2.
        duration = Ovra::LuaIndexing::truncateToInt(std::nearbyint(scaled));
    }
    m_moodTimer.setDuration(duration);
}

// ----- Frame -------------------------------------------------------------------------------------

void CustomerGroup::tick(int elapsedMs)
{
    // Walks backwards so that erasing an entry does not move one still to be visited.
    for (int i = m_customers.size() - 1; i >= 0; --i)
        if (!m_customers[i].isLive())
            m_customers.eraseAt(i);
    if (m_customers.size() == 0) {
        setObsolete(true);
        return;
    }
    const bool storyMode = currentLevel && currentLevel->inStoryMode();
    // Story mode holds the state timer, while the state step and the mood clock below still run.
    // The timer moves first, so the state step sees an expiry in the same frame.
    if (m_stateTimerEnabled && !m_stateTimer.expired() && !storyMode)
        m_stateTimer.update(elapsedMs);
    runStateFrame();
    updateMoodClock(elapsedMs);
}

// ----- Customers, order, table -------------------------------------------------------------------

void CustomerGroup::addCustomer(Customer* customer)
{
    if (!customer)
        return;
    // The customer is in the list before it learns its group, so a look back at the group from
    // there already finds it.
    m_customers.pushBack(Ovra::WeakRef<Customer>(customer));
    customer->setGroup(this);
    customer->showMoodEffect();
}

Customer* CustomerGroup::getMain() const
{
    // The main customer is the first entry. If that one has died the result is null until the next
    // tick drops the entry and the second customer moves up.
    return m_customers.size() > 0 ? m_customers[0].lock().get() : nullptr;
}

void CustomerGroup::onCustomerInQueue(Customer* customer)
{
    // The others of a counter group queue behind the main customer, who is served: the group
    // is in line once the main customer is.
    if (m_state == StateWalkingToCounter && customer && customer == getMain())
        setState(StateInQueueAtCounter);
}

void CustomerGroup::onCustomerWalkFinished(Customer* customer, const Target& target)
{
    // At a table each arrival counts and passes on its chair, which is null when the target is no
    // chair. At the counter the main customer's arrival alone matters.
    if (m_state == StateWalkingToTable)
        onCustomerAtTable(customer, dynamic_cast<Chair*>(target.getObject()));
    else if (m_state == StateInQueueAtCounter && customer && customer == getMain())
        onArrivedAtCounter();
}

const Ovra::OvVector<utf8string>* CustomerGroup::getWantedProducts() const
{
    if (m_state != StateOrdering)
        return nullptr;
    // The order is read from the group's Lua table and not from m_order. Without an order or a
    // current step the result is null; otherwise it points into the step and lasts no longer than
    // that.
    const LuaVar entry = LuaTableRef(getLuaObject(), "order").toLuaVar();
    const Order* order =
        entry.isTable() ? Ovra::LuaConvertDetail::castObject<Order>(entry.toCppObject()) : nullptr;
    const Step* step = order ? order->getCurrentStep() : nullptr;
    return step ? &step->getProductNames() : nullptr;
}

Object* CustomerGroup::getOverheadObject() const
{
    if (m_groupKind == KindTable)
        return getTable();
    return getMain();
}

void CustomerGroup::playAnimationOnCustomers(const Animation& animation, const utf8string& frameTimeKey)
{
    // A copy: the frame time is set per customer.
    Animation record(animation);
    // The loop runs over a copy of the list, so a change to m_customers while an animation starts
    // cannot upset it.
    const Ovra::OvVector<Ovra::WeakRef<Customer>> customers = m_customers;
    for (const Ovra::WeakRef<Customer>& entry : customers) {
        const SmartPtr<Customer> customer = entry.lock();
        if (!customer)
            continue;
        // With no key the animation keeps its own frame time. With one, a customer that lacks the
        // value gets noFrameTime.
        if (!frameTimeKey.empty())
            record.setFrameTime(Ovra::LuaIndexing::truncateToInt(
                customer->calcValue(frameTimeKey, static_cast<float>(Animation::noFrameTime))));
        customer->playAnimation(record);
    }
}

void CustomerGroup::assignOrder(const std::shared_ptr<Order>& order)
{
    m_order = order;
}

Table* CustomerGroup::getTable() const
{
    return m_table.get();
}

void CustomerGroup::setTable(Table* table)
{
    // Stores the link alone: the old table is not released and the new one is not told.
    // assignTable does both.
    m_table.reset(table);
}

void CustomerGroup::assignTable(Table* table)
{
    if (!table)
        return;
    // The old table goes first, while m_table still points to it. A null table returns above and
    // so does not release the current one.
    releaseTable();
    m_table.reset(table);
    table->setGroup(this);
}

void CustomerGroup::releaseTable()
{
    // The lock keeps the table alive through the calls below. If it has already died, clearing the
    // link is enough.
    const SmartPtr<Table> table = m_table.lock();
    if (!table) {
        m_table.reset();
        return;
    }
    // Full plates become dirty ones. With empty plates the order balloon and the table's overhead
    // are removed. Other plate states stay as they are.
    switch (table->getPlateState()) {
    case Table::PlatesFull:
        table->updatePlate(Table::PlatesDirty);
        break;
    case Table::PlatesEmpty:
        removeOrderBalloon();
        table->removeOverhead(true);
        break;
    default:
        break;
    }
    table->releaseChairs();
    // The table's link back to the group is cut before the group's own, so neither keeps pointing
    // at the other.
    table->setGroup(nullptr);
    m_table.reset();
}

} // namespace Cuv
