// CustomerGroup's visit: the state change with the level's hooks around it, what each state
// does on entry, on leaving and each frame, and the arrivals, deliveries and hints that move
// the group from one state to the next.
#include "customers/CustomerGroup.h"

#include "actors/Customer.h"
#include "actors/Queue.h"
#include "actors/QueuePosition.h"
#include "actors/QueueTask.h"
#include "actors/WalkToTask.h"
#include "app/Application.h"
#include "core/DebugLog.h"
#include "core/Random.h"
#include "customers/Order.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "kitchen/Chair.h"
#include "kitchen/Desk.h"
#include "kitchen/IngredientButton.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaState.h"
#include "lua/LuaTableRef.h"
#include "objects/HintManager.h"
#include "objects/ObjectController.h"
#include "objects/TaskSystem.h"
#include "objects/WorkTask.h"
#include "objects/iHintDialog.h"
#include "player/Player.h"
#include "saves/GameSettings.h"
#include "sprites/Animation.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "world/Level.h"
#include "world/Room.h"
#include "world/iRestaurant.h"
#include "world/iShiftStatistics.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Handed to the order as the limit on slots when it builds the balloon.
constexpr int kMaxBalloonSlots = 6;
// The wait before a customer sets off is this times its index: 0, 500 and 1000 ms for a group of
// three.
constexpr int kWalkDelayStepMs = 500;

// The game level's restaurant; a plain level has none.
const iRestaurant* visitRestaurant()
{
    return currentLevel ? currentLevel->getRestaurant() : nullptr;
}

// Null when there is no level, no restaurant or no current room. Callers treat this as a place
// without queues or exits.
Room* currentRoom()
{
    const iRestaurant* restaurant = visitRestaurant();
    return restaurant ? restaurant->getCurrentRoom() : nullptr;
}

// A uniform index below count through the program's generator, in the coarse steps the
// visit has always drawn with.
int drawIndex(int count)
{
    // The integer division turns a draw into an index: with a count of 3, a draw of 25000 gives 2.
    return Ovra::getGlobalRandom()->getInt(0, count * 10000) / 10000;
}

} // namespace

// Locks the weak references, so the customers in the list stay alive while scripts run on them.
// Customers that are gone are left out and the rest move up: an index here may differ from the
// index in m_customers, which is the one that matches the chairs.
Ovra::OvVector<SmartPtr<Customer>> CustomerGroup::livingCustomers() const
{
    Ovra::OvVector<SmartPtr<Customer>> living;
    for (const Ovra::WeakRef<Customer>& entry : m_customers)
        if (SmartPtr<Customer> customer = entry.lock())
            living.pushBack(customer);
    return living;
}

// The hook is looked up on the level's Lua object at each call, so a script may add or replace it
// during play. A level without the hook is passed over silently.
void CustomerGroup::callLevelHook(const char* hook, const utf8string& state)
{
    if (!currentLevel)
        return;
    const LuaTableRef entry(currentLevel->getLuaObject(), hook);
    if (entry.isCallable())
        entry.callMethod(getLuaObject(), state);
}

// ----- The state change --------------------------------------------------------------------------

void CustomerGroup::setState(const utf8string& state)
{
    // Entering the current state again does nothing. Code that wants the entry to run once more
    // has to pass through StateNone first, as tryFindTable does.
    if (state == m_state)
        return;
    // The handlers run scripts that may drop the last other reference to the group, so it holds
    // itself until the change is complete.
    const SmartPtr<CustomerGroup> keep(this);
    // waitAtDirtyTable may have paused the timer; the next state must not start with it standing
    // still.
    m_stateTimer.setActive(true);
    // Both handlers are called through the Lua object, so a script can put its own in their place.
    // The leave handler still sees the old m_state, the enter handler already the new one.
    LuaTableRef(getLuaObject(), "onStateLeave").callMethod(m_state);
    m_state = state;
    LuaTableRef(getLuaObject(), "onStateEnter").callMethod(m_state);
}

void CustomerGroup::onInitialized()
{
    // The first state change of the visit; entering it looks for places in the entry queue and may
    // end the visit at once.
    setState(StateLookout);
}

void CustomerGroup::onStateLeave(const utf8string& state)
{
    const SmartPtr<CustomerGroup> keep(this);
    callLevelHook("onCustomerGroupStateLeave", state);
    if (state == StateInQueueAtCounter) {
        // Where the hero stands to serve the customer: in front of its line at the desk.
        Customer* main = getMain();
        // This has to happen while leaving the state, when the customer still holds the queue spot
        // that the work position is worked out from.
        Desk* desk = main && currentLevel ? currentLevel->findDeskFor(main) : nullptr;
        if (desk)
            main->setWorkPos(desk->getWorkPosition(main->getQueueSpot().get()));
    } else if (state == StateLookout && m_groupKind == KindTable) {
        // A table group gives up its entry spots as it sets off. A counter group keeps them here
        // and gets new places from goToCounter.
        for (const SmartPtr<Customer>& customer : livingCustomers())
            customer->resetQueueSpot();
    }
}

// Runs in three parts: the level's enter hook, the state's own work, and the "Entered" hook, by
// which time the timers, animations and overheads are in place. It relies on setState having
// already stored the new state.
void CustomerGroup::onStateEnter(const utf8string& state)
{
    const SmartPtr<CustomerGroup> keep(this);
    callLevelHook("onCustomerGroupStateEnter", state);
    // Fetched after the enter hook, since a script there may have changed the group. It can be
    // null, so the branches below check it.
    Customer* main = getMain();

    if (state == StateLookout) {
        // No line took the group, which is now obsolete, so the level is not told that the state
        // was entered.
        if (!placeInEntryQueue())
            return;
    } else if (state == StateWalkingToTable) {
        const SmartPtr<Table> table = m_table.lock();
        if (!table) {
            Ovra::debugLog("CustomerGroup", "walking to a table without one: nobody walks");
        } else {
            TaskSystem* tasks = Level::getCurrentTaskSystem();
            // Goes by the index in m_customers and not by the living ones, so each customer heads
            // for the same chair that seatCustomers gives it later, even if one in between is
            // gone.
            for (int i = 0; i < m_customers.size(); ++i) {
                const SmartPtr<Customer> customer = m_customers[i].lock();
                if (!customer)
                    continue;
                // A group that switches tables on the way still has its old walk; without this the
                // new one would queue up behind it.
                if (tasks)
                    tasks->cancelAllTasksFor(customer.get(), false);
                customer->playAnimation(customer->getDefaultAnimation());
                // The customers set off one after the other.
                customer->addTask(std::make_shared<Task>(kWalkDelayStepMs * i));
                Chair* chair = table->getChairByIndex(i);
                // The customer keeps its delay task but gets no walk; the others still go to their
                // chairs.
                if (!chair) {
                    Ovra::debugLog("CustomerGroup", "the table has no chair for every customer");
                    continue;
                }
                auto walk = std::make_shared<WalkToTask>(Target::ofObject(chair));
                walk->setPlayDefaultOnFinish(true);
                customer->addTask(walk);
            }
        }
    } else if (state == StateWaitingAtDirtyTable) {
        if (!m_table.isLive())
            Ovra::debugLog("CustomerGroup", "waiting at a dirty table without one: only the wait runs");
        // The fraction is cut off, so 2500.9 waits 2500 ms. Without a main customer there is
        // nobody to ask for the value and the wait is 0.
        m_stateTimer.setDuration(
            main ? Ovra::LuaIndexing::truncateToInt(main->calcValue("waitAtDirtyTableTime", 0.0f)) : 0);
        m_stateTimer.reset();
    } else if (state == StateThinking) {
        m_stateTimer.setDuration(main ? main->calcValueInt("thinkTime", 0) : 0);
        // The timer is shared by the states, so time left from an earlier one must be cleared or
        // the thinking would end early.
        m_stateTimer.reset();
        doThinkingAppearance();
    } else if (state == StateOrdering) {
        enterOrdering();
    } else if (state == StateEating) {
        m_stateTimer.setDuration(main ? main->calcValueInt("eatTime", 0) : 0);
        m_stateTimer.reset();
        // The animation reads the delivered products from the current step, so it has to run
        // before onEatingDone moves on to the next one.
        playConsumeAnimation();
        removeOrderBalloon();
        if (const SmartPtr<Table> table = m_table.lock()) {
            table->removeOverhead(true);
            table->updatePlate(Table::PlatesFull);
        } else {
            Ovra::debugLog("CustomerGroup", "eating without a table: no plates");
        }
        // Loops until onEatingDone stops it.
        if (main)
            main->loopSample("SOUND_CUSTOMER_EATING_LOOP_0", 1.0f, 0.0f, 1.0f);
    } else if (state == StateLookingForCounterPositionToPay) {
        // The group stays seated in this state until goToCounter finds a place, so the eating
        // animation is replaced by a single still frame. The plates turn dirty already now.
        playAnimationOnCustomers(Animation("sit", 0, Animation::noFrameTime, Animation::Stay, false),
                                 utf8string());
        if (const SmartPtr<Table> table = m_table.lock())
            table->updatePlate(Table::PlatesDirty);
    } else if (state == StatePaying) {
        if (main) {
            // The icon shows the mood at the moment of entry; it may be missing, and then the
            // customer pays without one.
            if (const SmartPtr<OrderBalloon> icon = makePayIcon(m_groupKind, m_mood))
                main->setOverhead(SmartPtr<SpriteExt>(icon.get()), nullptr, "SOUND_CUSTOMER_WANTS_TO_PAY", 2);
            // Takes back what enterOrdering allowed for a counter group, whose customer could be
            // clicked while it ordered.
            main->getController()->setClickable(false);
        }
    } else if (state == StateLeaving) {
        removeOrderBalloon();
        if (main) {
            // After the order balloon, the main customer may still carry something else, such as
            // the pay icon.
            main->removeOverhead(true);
            main->getController()->setClickable(false);
        }
    }
    callLevelHook("onCustomerGroupStateEntered", state);
}

void CustomerGroup::enterOrdering()
{
    Customer* main = getMain();
    // At the counter the main customer itself becomes clickable. A table group plays its ordering
    // animation instead.
    if (m_groupKind == KindCounter) {
        if (main)
            main->getController()->setClickable(true);
    } else if (m_groupKind == KindTable) {
        playAnimationOnCustomers(Animation("order", -1, Animation::noFrameTime, Animation::Stay, false),
                                 "orderFrameTime");
    }
    showOrderBalloon();
    // Read after the balloon is shown. A level without gameplay, an order without a current step,
    // or hints switched off end the method here.
    const Step* step = m_order ? m_order->getCurrentStep() : nullptr;
    if (!currentLevel || !currentLevel->getIsGamePlayLevel() || !step || !areHintsEnabled())
        return;
    // A copy: the hint's scripts may change the step.
    const Ovra::OvVector<utf8string> wanted = step->getProductNames();
    // Names with two or more '#' are made of several parts: "#bun#ham" gets the hint, "#bun" does
    // not.
    for (const utf8string& name : wanted)
        if (std::count(name.bytes().begin(), name.bytes().end(), '#') >= 2)
            showCompoundHint(name);
}

// ----- Entry queue -------------------------------------------------------------------------------

bool CustomerGroup::placeInEntryQueue()
{
    // Finds one line that is long enough and wholly empty, and puts the group in it in order.
    // Returns false when there is none, after marking the group obsolete; a room without an entry
    // queue counts as success and nobody is placed.
    Room* room = currentRoom();
    Queue* queue = room ? room->queueIn() : nullptr;
    if (!queue)
        return true;
    const int lines = queue->getNumLines();
    const int wanted = m_customers.size();
    if (lines > 0) {
        // Starts at a random line and goes round, so the groups spread out: with 3 lines and start
        // 2 it tries 2, 0 and 1. The modulo keeps the index within the lines.
        const int start = drawIndex(lines);
        for (int k = 0; k < lines; ++k) {
            const Queue::Line& line = queue->getLines()[(start + k) % lines];
            if (line.size() < wanted)
                continue;
            bool free = true;
            // One guest anywhere in the line rules it out, even behind the places this group would
            // need.
            for (const std::shared_ptr<QueuePosition>& position : line)
                if (position->getSpot())
                    free = false;
            if (!free)
                continue;
            const Ovra::OvVector<SmartPtr<Customer>> living = livingCustomers();
            // There are at most as many living customers as wanted places, and the line has at
            // least that many, so line[i] stays in range.
            for (int i = 0; i < living.size(); ++i) {
                living[i]->setQueuePosition(line[i]);
                // The script gets the customer's index, the size of the group and its place. The
                // place is set before, so it already holds when the script runs.
                LuaTableRef(living[i]->getLuaObject(), "enterRoom")
                    .callMethod(i, wanted, line[i]->getLuaObject());
            }
            return true;
        }
    }
    setObsolete(true);
    return false;
}

// ----- Per frame ---------------------------------------------------------------------------------

void CustomerGroup::runStateFrame()
{
    // Checks just the states that move on by themselves, by a timer or by looking for a place.
    // Ordering, for one, is not here: it waits for receiveDelivery. The branches exclude each
    // other, so a state entered here gets its own frame work on the next frame.
    if (m_state == StateLookout) {
        if (m_groupKind == KindCounter) {
            // The result is not needed: as long as no place is free the state stays Lookout and
            // the next frame tries again.
            goToCounter();
        } else if (m_groupKind == KindTable) {
            if (m_table.isLive()) {
                setState(StateNone);
                setState(StateWalkingToTable);
            } else {
                tryFindTable();
            }
        }
    } else if (m_state == StateWalkingToTable) {
        const SmartPtr<Table> table = m_table.lock();
        // On the way to a dirty table the group keeps looking for another one, if it may switch.
        if (table && !table->isClean() && m_maySwitchFromDirtyTable)
            tryFindTable();
    } else if (m_state == StateWaitingAtDirtyTable) {
        waitAtDirtyTable();
    } else if (m_state == StateThinking) {
        if (m_stateTimer.expired())
            setState(StateOrdering);
    } else if (m_state == StateEating) {
        if (m_stateTimer.expired())
            onEatingDone();
    } else if (m_state == StateLookingForCounterPositionToPay) {
        goToCounter();
    }
}

// Runs each frame: first the timer is paused or started, then a clean or different table ends the
// wait, and last the timer is checked. In this order a table cleaned in the very frame the time
// runs out still seats the group.
void CustomerGroup::waitAtDirtyTable()
{
    bool cleaning = false;
    const SmartPtr<Table> table = m_table.lock();
    if (table) {
        TaskSystem* tasks = Level::getCurrentTaskSystem();
        const iRestaurant* restaurant = visitRestaurant();
        const Actor* hero = Level::getCurrentHero();
        const Actor* cleaner = restaurant ? restaurant->cleaner() : nullptr;
        // Counts work on this table by the hero or the cleaner. The check for a null actor
        // matters: without it a task that has no actor would match a missing cleaner.
        cleaning = tasks && tasks->countTasks([&](Task* task) {
            const Actor* actor = task->getActor();
            return actor && (actor == hero || actor == cleaner) &&
                   TaskSystem::isWorkTaskOnObject(task, table.get());
        }) > 0;
    }
    // The wait stands still while somebody is cleaning, so the group does not walk out on a table
    // that is about to be ready.
    m_stateTimer.setActive(!cleaning);
    if (!table) {
        // Nothing to be seated at or to switch from: the wait only runs out.
    } else if (table->isClean()) {
        // Seated before the state changes, so the thinking starts with everyone on a chair.
        seatCustomers();
        setState(StateThinking);
        return;
    } else if (m_maySwitchFromDirtyTable && tryFindTable()) {
        return;
    }
    if (!m_stateTimer.expired())
        return;
    if (iShiftStatistics* statistics = currentLevel ? currentLevel->getShiftStatistics() : nullptr)
        statistics->incTableWaitLeaveCount();
    // If a hint opens, the group stays for another 1000 ms so the player can act on it. If none
    // opens, it leaves.
    if (openHint("DirtyTables")) {
        m_stateTimer.setDuration(1000);
        m_stateTimer.reset();
    } else {
        leave();
    }
}

void CustomerGroup::seatCustomers()
{
    const SmartPtr<Table> table = m_table.lock();
    if (!table)
        return;
    // Customer i takes chair i. Missing customers and chairs are skipped without moving the others
    // up.
    for (int i = 0; i < m_customers.size(); ++i)
        if (const SmartPtr<Customer> customer = m_customers[i].lock())
            if (Chair* chair = table->getChairByIndex(i))
                chair->place(customer.get());
}

// ----- Arrivals ----------------------------------------------------------------------------------

void CustomerGroup::onCustomerAtTable(Customer* customer, Chair* chair)
{
    // Called for each arrival, but the last one decides for the group. Seating a customer and
    // opening a hint may run scripts, so the group holds itself.
    const SmartPtr<CustomerGroup> keep(this);
    if (customer) {
        customer->setDirection(1);
        customer->playAnimation(customer->getDefaultAnimation());
    }
    const SmartPtr<Table> table = m_table.lock();
    const bool clean = table && table->isClean();
    // An early arrival sits down at once if the table is clean and the group is going to stay;
    // otherwise it stands until the rest are there.
    if (m_mood >= 2 && clean && chair && customer)
        chair->place(customer);
    // Anyone else who still has a task is on the way, so the decision waits. The arriving customer
    // is left out because its own walk may still be on its list.
    for (const SmartPtr<Customer>& other : livingCustomers())
        if (other.get() != customer && other->getTasks().size() > 0)
            return;
    // At mood 1 or 0 the group turns round as soon as it is complete, even when the table is
    // clean.
    if (m_mood < 2) {
        openHint("NoTables");
        leave();
    } else if (clean) {
        // Seats everybody again by index, which also covers those who arrived while the table was
        // still dirty.
        seatCustomers();
        setState(StateThinking);
    } else {
        setState(StateWaitingAtDirtyTable);
    }
}

void CustomerGroup::onArrivedAtCounter()
{
    // A counter group has yet to choose its order, while a table group has already eaten and comes
    // to pay. Other kinds stay in the state they are in.
    if (m_groupKind == KindCounter)
        setState(StateThinking);
    else if (m_groupKind == KindTable)
        setState(StatePaying);
}

// Everything that can fail is checked before anything is changed, so a false leaves the group
// untouched and runStateFrame can simply call again on the next frame.
bool CustomerGroup::goToCounter()
{
    Room* room = currentRoom();
    Queue* queue = room ? room->queueOut() : nullptr;
    if (!queue)
        return false;
    const std::shared_ptr<QueuePosition> position = queue->getBestQueuePosition();
    const SmartPtr<Customer> main(getMain());
    if (!position || !main)
        return false;
    // A counter group comes to the counter together: the others take the places right behind
    // the main customer, or none of them goes. Left at the entry they would stand by its desk
    // for the whole visit, as if they waited for a place.
    const Ovra::OvVector<SmartPtr<Customer>> living = livingCustomers();
    Ovra::OvVector<std::shared_ptr<QueuePosition>> behind;
    if (m_groupKind == KindCounter && living.size() > 1) {
        // A group of three needs two free places directly behind the main customer. For a table
        // group the list stays empty: the main customer goes to pay alone.
        behind = freePlacesBehind(*queue, *position, living.size() - 1);
        if (behind.size() < living.size() - 1)
            return false;
    }
    TaskSystem* tasks = Level::getCurrentTaskSystem();
    if (tasks)
        tasks->cancelAllTasksFor(main.get(), false);
    if (m_groupKind == KindTable) {
        if (const SmartPtr<Table> table = m_table.lock(); !table) {
            Ovra::debugLog("CustomerGroup", "a table group goes to pay without a table");
        } else {
            // The main customer gets up before it is sent to the queue. The chair is found by who
            // sits on it, not by index.
            if (Chair* chair = table->getChairOfOccupant(main.get()))
                chair->standUp();
            // With nobody left sitting, the table is free at once. A larger group keeps it, since
            // the others remain there while the main customer pays.
            if (m_customers.size() == 1)
                releaseTable();
        }
    }
    // The position is set before the task is added, so the queue task finds its goal when it
    // starts.
    main->setQueuePosition(position);
    main->addTask(std::make_shared<QueueTask>());
    for (int i = 0; i < behind.size(); ++i) {
        // Skips entry 0, which is taken to be the main customer: behind[0] goes to living[1],
        // behind[1] to living[2].
        const SmartPtr<Customer>& other = living[i + 1];
        if (tasks)
            tasks->cancelAllTasksFor(other.get(), false);
        other->setQueuePosition(behind[i]);
        other->addTask(std::make_shared<QueueTask>());
    }
    setState(StateWalkingToCounter);
    return true;
}

Ovra::OvVector<std::shared_ptr<QueuePosition>>
CustomerGroup::freePlacesBehind(const Queue& queue, const QueuePosition& first, int count)
{
    Ovra::OvVector<std::shared_ptr<QueuePosition>> places;
    // A place that is in none of the lines gives an empty list, which goToCounter takes as too
    // few.
    const int line = queue.findLine(&first);
    if (line < 0)
        return places;
    const Queue::Line& positions = queue.getLines()[line];
    // In a row: a place taken between them would let another guest stand inside the group.
    for (int index = queue.indexInLine(&first) + 1; index < positions.size() && places.size() < count;
         ++index) {
        // With the first place at index 1 and two wanted, indexes 2 and 3 are tried. If 3 is
        // taken, the list ends with one place, even when 4 is free.
        if (!positions[index] || positions[index]->getSpot())
            break;
        places.pushBack(positions[index]);
    }
    return places;
}

bool CustomerGroup::tryFindTable()
{
    const iRestaurant* restaurant = visitRestaurant();
    const SmartPtr<Table> table = m_table.lock();
    // The last argument is true just for a group that has no table yet. The size counts every
    // entry of m_customers, so chairs are also asked for customers that are gone.
    Table* found = restaurant ? restaurant->findFreeTable(m_customers.size(), !table) : nullptr;
    // The table the group already has is no change; walking to it again would only start the walk
    // over.
    if (!found || found == table.get())
        return false;
    // The old chairs must be given back before assignTable replaces the table, because afterwards
    // the group no longer knows them.
    if (table)
        table->releaseChairs();
    assignTable(found);
    // The group may already be walking to a table, and setState ignores an unchanged state. Going
    // through StateNone makes the entry run again and send everybody to the new chairs.
    setState(StateNone);
    setState(StateWalkingToTable);
    return true;
}

// ----- Delivery, eating, leaving -----------------------------------------------------------------

void CustomerGroup::receiveDelivery()
{
    if (m_state != StateOrdering || !m_order) {
        // The hero came with the tray to a group that takes nothing now (it began to leave, or
        // was served, while he walked): the offer is refused as any other hand-over declined.
        const iRestaurant* restaurant = currentLevel ? currentLevel->getRestaurant() : nullptr;
        if (Tray* tray = restaurant ? restaurant->getTray() : nullptr)
            tray->refuse();
        return;
    }
    const SmartPtr<CustomerGroup> keep(this);
    // Its own share of the order, so scripts run by the delivery cannot take it away while it is
    // in use.
    const std::shared_ptr<Order> order = m_order;
    const bool atOnce = order->deliver(getLuaObject());
    // Looked at after the delivery: products still open mean a new balloon with what is left. An
    // empty or missing step counts as served.
    const Step* step = order->getCurrentStep();
    if (step && step->getProductNames().size() > 0)
        showOrderBalloon();
    else
        onOrderDelivered(atOnce);
}

void CustomerGroup::onEatingDone()
{
    const SmartPtr<CustomerGroup> keep(this);
    if (Customer* main = getMain()) {
        main->stopLoopSample();
        playSound("SOUND_CUSTOMER_FINISH_EATING", 1.0f, calcSoundPan(main->screenX()), 1.0f);
    }
    // Fetched before the index moves on, so the level's hook receives the step that was just
    // eaten. Without an order it receives nil.
    Step* step = m_order ? m_order->getCurrentStep() : nullptr;
    if (currentLevel) {
        const LuaTableRef hook(currentLevel->getLuaObject(), "onCustomerGroupStepDone");
        if (hook.isCallable())
            hook.callMethod(step ? step->getLuaObject() : LuaVar(), getLuaObject());
    }
    // With three steps, index 1 goes on to 2 and the group thinks again; at index 2 there is no
    // further step and it goes to pay. A mood below 2 skips the remaining steps.
    if (m_order && m_order->getCurrentStepIndex() + 1 < m_order->getSteps().size() && m_mood >= 2) {
        m_order->setCurrentStepIndex(m_order->getCurrentStepIndex() + 1);
        setState(StateThinking);
    } else {
        setState(StateLookingForCounterPositionToPay);
    }
}

// The group's own script comes first, while the table is still held. Then the table is freed, the
// customers are sent out, and the state changes last, which clears the balloons.
void CustomerGroup::leave()
{
    const SmartPtr<CustomerGroup> keep(this);
    const LuaTableRef groupLeave(getLuaObject(), "groupLeave");
    if (groupLeave.isCallable())
        groupLeave.callMethod();
    releaseTable();
    const Room* room = currentRoom();
    // Without a room the count is 0, and the draw below is made from an empty range.
    const int exits = room ? room->getExits().size() : 0;
    // One way out for the whole group.
    const int exit = drawIndex(exits);
    const Ovra::OvVector<SmartPtr<Customer>> living = livingCustomers();
    for (int i = 0; i < living.size(); ++i) {
        // The customer's state is set before its script runs, so leaveRoom finds it already
        // leaving.
        living[i]->setState("leaving");
        LuaTableRef(living[i]->getLuaObject(), "leaveRoom").callMethod(i, exit);
    }
    setState(StateLeaving);
}

// ----- Balloons and looks ------------------------------------------------------------------------

void CustomerGroup::showOrderBalloon()
{
    if (!m_order)
        return;
    SpriteExt* over = getOverheadObject();
    // A fresh balloon is built each time from what the order still wants, which is how a partial
    // delivery shows. m_balloon keeps it even when there is nothing to hang it over.
    m_balloon = m_order->createBalloon(m_groupKind, kMaxBalloonSlots);
    if (!over || !m_balloon)
        return;
    over->setOverhead(SmartPtr<SpriteExt>(m_balloon.get()), m_groupKind == KindTable ? getTable() : nullptr,
                      utf8string(), 2);
}

void CustomerGroup::removeOrderBalloon()
{
    if (m_balloon) {
        SpriteExt* over = getOverheadObject();
        // Something else, such as the think icon, may have taken the balloon's place by now. Then
        // that is left alone and the balloon is retired directly.
        if (over && over->getOverhead().get() == m_balloon.get())
            over->removeOverhead(true);
        else
            SpriteExt::retireOverhead(m_balloon.get(), true);
    }
    m_overheadTimer.setActive(false);
}

void CustomerGroup::doThinkingAppearance()
{
    if (m_groupKind == KindTable)
        playAnimationOnCustomers(Animation("read", -1, Animation::noFrameTime, Animation::Stay, false),
                                 "readFrameTime");
    const SmartPtr<Table> table = m_groupKind == KindTable ? m_table.lock() : SmartPtr<Table>();
    // The icon hangs over the table for a table group and over the main customer otherwise. A
    // table group without a table shows none.
    SpriteExt* over = m_groupKind == KindTable ? static_cast<SpriteExt*>(table.get()) : getMain();
    if (!over)
        return;
    // Set before the icon is created, so it is in force from its first frame.
    over->setOverheadFrameTime(currentLevel ? currentLevel->calcValueI("thinkIconFrameTime", 0, nullptr) : 0);
    over->createOverhead("think_icon", table.get(), utf8string(), 2);
}

void CustomerGroup::playConsumeAnimation()
{
    const Step* step = m_order ? m_order->getCurrentStep() : nullptr;
    const LuaVar settings =
        currentLevel ? LuaTableRef(currentLevel->getLuaObject(), "productSettings").toLuaVar() : LuaVar();
    const Ovra::OvVector<SmartPtr<Customer>> living = livingCustomers();
    for (int i = 0; i < living.size(); ++i) {
        // Drinking or eating at even odds: draws below 500 of 1000 drink. This stays the choice
        // for a customer beyond the products of the step.
        utf8string name = Ovra::getGlobalRandom()->getInt(0, 1000) < 500 ? "drink" : "eat";
        // Customer i consumes product i, so the index has to fit both the ordered and the
        // delivered names.
        if (step && i < step->getOrderedNames().size() && i < step->getDeliveredProductNames().size()) {
            const LuaVar entry =
                settings.isTable()
                    ? LuaTableRef(settings, step->getDeliveredProductNames()[i].c_str()).toLuaVar()
                    : LuaVar();
            const LuaVar consume =
                entry.isTable() ? LuaTableRef(entry, "consumeAnimation").toLuaVar() : LuaVar();
            // Once there is a product, its setting decides alone. If it names no animation the
            // name becomes empty; the random choice above does not come back.
            name = consume.isString() ? consume.toString() : utf8string();
        }
        // The default is passed through a float and cut back, so a customer without the value gets
        // noFrameTime.
        const int frameTime = Ovra::LuaIndexing::truncateToInt(
            living[i]->calcValue("drinkFrameTime", static_cast<float>(Animation::noFrameTime)));
        living[i]->playNamedAnimation(name, -1, Animation::Stay, frameTime, false);
    }
}

// ----- Hints -------------------------------------------------------------------------------------

bool CustomerGroup::areHintsEnabled()
{
    // Both the player and the settings can switch hints off. If either is missing, it does not
    // object.
    if (const Player* player = Player::getCurrent(); player && !player->showHints)
        return false;
    const Ovra::GameSettings* settings =
        Ovra::theApplication ? Ovra::theApplication->getSettings().get() : nullptr;
    return !settings || settings->getUseHints();
}

bool CustomerGroup::openHint(const utf8string& hintId)
{
    HintManager* hints = hintManager();
    Customer* main = getMain();
    // True means that a dialog really opened. waitAtDirtyTable depends on this to decide between
    // more time and leaving.
    return hints && hints->openHint(hintId, Ovra::PointF{0.0f, 0.0f}, main, main, HintManager::DefaultFlags,
                                    iHintDialog::TipAuto, "hint", false) != nullptr;
}

void CustomerGroup::showCompoundHint(const utf8string& productName)
{
    const Player* player = Player::getCurrent();
    // The player decides for each product whether its hint may still be shown.
    if (!player || !player->mayShowHint(productName) || !currentLevel)
        return;
    std::vector<std::string> pieces;
    std::string piece;
    // "#bun#ham.ready" gives "bun" and "ham.ready". The empty piece before the first '#' is
    // dropped.
    for (const char c : productName.bytes()) {
        if (c == '#') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no '#' after it, so the loop does not store it.
    if (!piece.empty())
        pieces.push_back(piece);
    // Counting '#' in the caller is not enough: "##ham" has two but just one piece, and nothing to
    // combine.
    if (pieces.size() < 2)
        return;

    Ovra::LuaState* state = getLuaObject().getState();
    const LuaVar level = currentLevel->getLuaObject();
    const auto buttonFrom = [](const LuaVar& value) {
        return dynamic_cast<IngredientButton*>(value.toCppObject());
    };
    IngredientButton* previous = nullptr;
    for (const std::string& part : pieces) {
        // The part up to the first dot: "ham.ready" becomes "ham", and a name without a dot stays
        // whole.
        const std::string key = part.substr(0, part.find('.'));
        const LuaTableRef get(level, "getIngredientButton");
        // Three tries for "ham.ready": the script is asked for "#ham", then for "#ham.ready", and
        // at last the level is searched for a child with the full name. A value that is not an
        // ingredient button counts as not found.
        IngredientButton* button =
            get.isCallable() ? buttonFrom(get.callMethod(utf8string("#" + key))) : nullptr;
        if (!button && get.isCallable())
            button = buttonFrom(get.callMethod(utf8string("#" + key + ".ready")));
        if (!button)
            button = dynamic_cast<IngredientButton*>(currentLevel->findChild(utf8string(part), true));
        // The chain ends at the first piece without a button; the arrows set up before it remain.
        if (!button)
            break;
        // The arrow points at the middle of the button's upper edge: x 100 with width 40 gives
        // 120.
        const float x = button->getX() + button->getWidth() / 2.0f;
        const float y = button->getY();
        // The first button gets its arrow right away. Each later one is stored as "nextHint" on
        // the button before it, so the hints form a chain in the order of the pieces.
        if (!previous) {
            const LuaVar arrow = state->getGlobal("doCompoundArrow").toLuaVar();
            if (arrow.isCallable())
                arrow.call(productName, button->getLuaObject(), x, y, utf8string("down"));
        } else {
            LuaVar next = LuaVar::newTable(state);
            next["id"] = productName + "_next";
            next["object"] = button->getLuaObject();
            next["x"] = x;
            next["y"] = y;
            next["type"] = "down";
            previous->getLuaObject()["nextHint"] = next;
        }
        previous = button;
    }
    // Called after the loop whether or not the chain was completed, with the group and the product
    // the hint belongs to.
    const LuaVar leave = state->getGlobal("switch_onCustomerGroupLeave").toLuaVar();
    if (leave.isCallable())
        leave.call(getLuaObject(), productName);
}

} // namespace Cuv
