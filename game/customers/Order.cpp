// Order: its steps read from a description, the current one, its balloon and the delivery
// of the tray's products.
#include "customers/Order.h"

#include "actors/Customer.h"
#include "customers/CustomerGroup.h"
#include "customers/OrderBalloon.h"
#include "customers/Step.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "lua/LuaConvert.h"
#include "lua/LuaTableRef.h"
#include "scene/Sprite.h"
#include "sprites/PlaySound.h"
#include "world/Level.h"
#include "world/iRestaurant.h"

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// Turns a description into a list of steps and serves the one at the current index from the tray.
// The balloon, the tray check and the delivery all reach that step through getCurrentStep, so each
// handles its null. The tray is looked up through the current level at each use and is null
// without a level or restaurant. Delivery first strikes matching products off the step, then
// offers them to the level's hook, and only if that declines has the tray send them off.
Tray* currentTray()
{
    const iRestaurant* restaurant = currentLevel ? currentLevel->getRestaurant() : nullptr;
    return restaurant ? restaurant->getTray() : nullptr;
}

} // namespace

Order::Order()
{
    setLuaClass("Order");
}

Order::~Order() = default;

void Order::setup(const LuaVar& desc)
{
    if (!desc.isTable())
        return;
    // The index is stored unchecked, even if no step will stand there; getCurrentStep does the
    // range test at each use.
    const LuaTableRef index(desc, "step");
    if (index.isNumber())
        m_currentStep = index.toInt();

    const auto readStep = [this](const LuaVar& list) {
        if (!list.isTable())
            return;
        auto step = std::make_shared<Step>();
        int added = 0;
        // Only strings at number keys count. That lets the description itself serve as the list:
        // its own "step" entry has a string key and is skipped.
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it.key().isNumber() && it.value().isString()) {
                step->addProduct(it.value().toString());
                ++added;
            }
        // A dropped list leaves no gap, so later steps move down: lists {}, {"soup"} give one
        // step, and soup stands at index 0, not 1.
        if (added > 0)
            m_steps.pushBack(step);
    };
    const LuaVar steps = LuaTableRef(desc, "steps").toLuaVar();
    // A "steps" table settles the matter even when none of its lists yields a step; "items" is not
    // tried after it.
    if (steps.isTable()) {
        for (auto it = steps.begin(); it != steps.end(); ++it)
            readStep(it.value());
        return;
    }
    const LuaVar items = LuaTableRef(desc, "items").toLuaVar();
    readStep(items.isTable() ? items : desc);
}

void Order::addEmptyStep()
{
    m_steps.pushBack(std::make_shared<Step>());
}

Step* Order::getCurrentStep() const
{
    if (m_currentStep < 0 || m_currentStep >= m_steps.size())
        return nullptr;
    return m_steps[m_currentStep].get();
}

SmartPtr<OrderBalloon> Order::createBalloon(int seatKind, int maxSlots) const
{
    playSound("SOUND_CUSTOMER_ORDERS", 1.0f, 0.0f, 1.0f);
    SmartPtr<OrderBalloon> balloon(new OrderBalloon(seatKind, maxSlots));
    if (const Step* step = getCurrentStep()) {
        balloon->fillFromStep(*step);
        // The full count is passed, not the number of slots made: with 8 products and 6 slots,
        // refresh(8) is what brings up the truncation mark.
        balloon->refresh(step->getProductNames().size());
    }
    return balloon;
}

SmartPtr<SpriteExt> Order::createOverheadBalloon(int maxSlots, int columns) const
{
    const Step* step = getCurrentStep();
    const int count = step ? step->getProductNames().size() : 0;
    // Tested before createBalloon, which would already have played the sound.
    if (count <= 0)
        return nullptr;
    const SmartPtr<OrderBalloon> balloon = createBalloon(1, maxSlots);
    balloon->setColumns(columns);
    // createBalloon framed the slots for the 2 columns of seat kind 1, so the frame must be worked
    // out again. Three products in 3 columns change the request from 102 × 102 to 140 × 64.
    balloon->refresh(count);
    return SmartPtr<SpriteExt>(balloon.get());
}

int Order::getProductCount(const utf8string& name) const
{
    int count = 0;
    for (const std::shared_ptr<Step>& step : m_steps)
        count += step->getProductCount(name);
    return count;
}

int Order::deliveredProductCount() const
{
    int count = 0;
    for (const std::shared_ptr<Step>& step : m_steps)
        count += step->getDeliveredProductNames().size();
    return count;
}

bool Order::hasDeliverableProducts() const
{
    const Step* step = getCurrentStep();
    const Tray* tray = currentTray();
    if (!step || !tray)
        return false;
    for (const SmartPtr<Ovra::Sprite>& product : tray->getProducts())
        if (product && step->getProductCount(product->getName()) > 0)
            return true;
    return false;
}

bool Order::deliver(const LuaVar& group)
{
    Step* step = getCurrentStep();
    Tray* tray = currentTray();
    // A copy: handing products over changes the tray's list.
    const Ovra::OvVector<SmartPtr<Ovra::Sprite>> onTray =
        tray ? tray->getProducts() : Ovra::OvVector<SmartPtr<Ovra::Sprite>>();
    Ovra::OvVector<SmartPtr<Ovra::Sprite>> delivered;
    LuaVar names = LuaVar::newTable(getLuaObject().getState());
    // Each match is struck off the step at once, so a step wanting one soup takes the first of two
    // soups on the tray and leaves the second.
    if (step)
        for (const SmartPtr<Ovra::Sprite>& product : onTray)
            if (product && step->removeProduct(product->getName(), true)) {
                delivered.pushBack(product);
                names.pushBack(product->getName());
            }

    bool handled = false;
    if (currentLevel) {
        // The hook is asked even when nothing matched and then gets an empty list of names. By now
        // the step has already given up the delivered names, whatever the hook answers.
        const LuaTableRef hook(currentLevel->getLuaObject(), "onDeliver");
        if (hook.toLuaVar().isCallable())
            handled = hook.callMethod(getLuaObject(), names, group) == true;
    }
    if (!handled && !delivered.empty() && tray)
        tray->removeProductsToTarget(delivered, getDeliveryTarget(group));
    // The guest was offered what the tray holds and took none of it.
    if (step && !step->getProductNames().empty() && delivered.empty() && tray)
        tray->onOfferRefused();
    // Only this call's products count: a step of three served two now and one later gives false
    // both times.
    return step && delivered.size() == step->getOrderedNames().size();
}

Ovra::GameNode* Order::getDeliveryTarget(const LuaVar& group)
{
    // A value that is not a table never reaches toCppObject and gives a null target.
    auto* native =
        group.isTable() ? Ovra::LuaConvertDetail::castObject<CustomerGroup>(group.toCppObject()) : nullptr;
    return native ? native->getOverheadObject() : nullptr;
}

void Order::notifyOrderCompleted(const LuaVar& group) const
{
    if (!currentLevel)
        return;
    // The hook is optional, and its answer is ignored here.
    const LuaTableRef hook(currentLevel->getLuaObject(), "onOrderCompleted");
    if (hook.toLuaVar().isCallable())
        hook.callMethod(getLuaObject(), group);
}

} // namespace Cuv
