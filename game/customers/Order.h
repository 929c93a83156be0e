// Order: what a customer group, or any object that takes orders, wants: a sequence of steps
// (courses) and the index of the current one.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "lua/LuaObject.h"

#include <memory>

namespace Cuv {

class OrderBalloon;
class Step;

class Order : public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    // No steps and current index 0: no current step until one is added.
    Order();
    ~Order() override;

    // Appends a step that wants nothing, for scripts to fill.
    void addEmptyStep();
    // The step at the current index; null when the index lies outside the steps.
    Step* getCurrentStep() const;
    int getCurrentStepIndex() const { return m_currentStep; }
    void setCurrentStepIndex(int index) { m_currentStep = index; }
    const Ovra::OvVector<std::shared_ptr<Step>>& getSteps() const { return m_steps; }
    // Plays "SOUND_CUSTOMER_ORDERS" and makes a balloon for the seat kind showing at most
    // maxSlots of the current step's products, refreshed for all of them; empty without a
    // current step.
    Ovra::SmartPtr<OrderBalloon> createBalloon(int seatKind, int maxSlots) const;

    // "Order" on "LuaObject" with its "currentStep"; registers "Step" too when it is missing.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<std::shared_ptr<Step>> m_steps;
    int m_currentStep = 0;
};

} // namespace Cuv
