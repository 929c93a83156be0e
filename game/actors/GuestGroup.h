// GuestGroup: what a customer, the table its group sits at and the tray ask of a customer
// group. The customers' group (a layer above) is the one kind; it overrides these, and the
// characters and the kitchen know no more of it.
#pragma once

#include "core/OvVector.h"
#include "core/utf8string.h"
#include "scene/GameNode.h"

namespace Cuv {

class Customer;
class Target;

class GuestGroup : public Ovra::GameNode
{
public:
    // ----- What its customers show --------------------------------------------------------------
    // 0 to 4; 4 is the best.
    virtual int getMood() const = 0;
    // Where the group is served, as the customers' group numbers the kinds (0 the counter).
    virtual int getGroupKind() const = 0;
    // Whether the group is on its way out.
    virtual bool isLeaving() const = 0;
    // The customer of the first entry while it lives; null otherwise.
    virtual Customer* getMain() const = 0;

    // ----- What its customers tell it -----------------------------------------------------------
    // The customer took its spot in a queue.
    virtual void onCustomerInQueue(Customer* customer) = 0;
    // The customer's walk ended at the target (a chair, the counter or anywhere else).
    virtual void onCustomerWalkFinished(Customer* customer, const Target& target) = 0;
    // The hero's work on a customer of the group or on its table finished.
    virtual void receiveDelivery() = 0;

    // ----- What its table tells it ----------------------------------------------------------------
    // Set by the table while an entertainer works on it.
    virtual void setBeingEntertained(bool entertained) = 0;
    // The end of an entertainment at the group's table.
    virtual void onEntertained() = 0;

    // ----- What the tray asks -------------------------------------------------------------------
    // While the group orders, the product names its order's current step still wants; null
    // when it orders nothing now.
    virtual const Ovra::OvVector<Ovra::utf8string>* getWantedProducts() const = 0;
};

} // namespace Cuv
