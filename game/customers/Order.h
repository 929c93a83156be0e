// Order: what a customer group, or any object that takes orders, wants: a sequence of steps
// (courses), the index of the current one, and the delivery of the tray's products to it.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"
#include "objects/ObjectOrder.h"

#include <memory>

namespace Ovra {
class GameNode;
} // namespace Ovra

namespace Cuv {

class OrderBalloon;
class SpriteExt;
class Step;

// What objects know of it is ObjectOrder: the object's overhead balloon.
class Order : public ObjectOrder
{
public:
    using _Factory = Ovra::SharedFactoryOf<Order>;

    // No steps and current index 0: no current step until one is added.
    Order();
    ~Order() override;

    // Reads an order description in place of the base setup: "step" (a number) as the
    // current index; the lists of "steps", else the list "items", else the description itself
    // as one list. A list gives a step of its strings at number keys; steps that get no name
    // are dropped.
    void setup(const Ovra::LuaVar& desc) override;

    // Appends a step that wants nothing, for scripts to fill.
    void addEmptyStep();
    // The step at the current index; null when the index lies outside the steps.
    Step* getCurrentStep() const;
    int getCurrentStepIndex() const { return m_currentStep; }
    // The customer group moves the order on; the order never does.
    void setCurrentStepIndex(int index) { m_currentStep = index; }
    const Ovra::OvVector<std::shared_ptr<Step>>& getSteps() const { return m_steps; }

    // Plays "SOUND_CUSTOMER_ORDERS" and makes a balloon for the seat kind showing at most
    // maxSlots of the current step's products, refreshed for all of them; without a current
    // step the balloon stays empty and unrefreshed.
    Ovra::SmartPtr<OrderBalloon> createBalloon(int seatKind, int maxSlots) const;
    // The balloon an object shows over it for this order: made as createBalloon makes it for
    // seat kind 1, its products in rows of columns slots. Null, and no sound, when there is no
    // current step or it wants no product.
    Ovra::SmartPtr<SpriteExt> createOverheadBalloon(int maxSlots, int columns) const override;

    // The sum of Step::getProductCount over all steps.
    int getProductCount(const Ovra::utf8string& name) const;
    // The names delivered to all steps, step by step; what the group is paid for.
    int deliveredProductCount() const;
    // Whether some product on the current level's tray is wanted by the current step.
    bool hasDeliverableProducts() const;
    // Hands the tray's products wanted by the current step to it, each wanted name taken by
    // one product, in tray order. The level's "onDeliver" (order, delivered names, group) may
    // take care of them by answering the boolean true; otherwise the tray sends them to the
    // group's table (a group at a table) or its main customer; a step offered the tray that
    // takes none of it has the tray open its wrong-item hint. True when this one call served
    // the whole step (so also for a step that never wanted anything); nothing is matched
    // without a current level, and no level hook is called.
    bool deliver(const Ovra::LuaVar& group);
    // Where delivered products fly: the table of a group seated at one, else the group's main
    // customer; null when the value carries no customer group.
    static Ovra::GameNode* getDeliveryTarget(const Ovra::LuaVar& group);
    // Tells the level's "onOrderCompleted" (order, group) when it has one.
    void notifyOrderCompleted(const Ovra::LuaVar& group) const;

    // "Order" on "LuaObject" with its steps' names and the delivery; registers "Step",
    // "Product" and "OrderBalloon" too when they are missing.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<std::shared_ptr<Step>> m_steps;
    int m_currentStep = 0;
};

} // namespace Cuv
