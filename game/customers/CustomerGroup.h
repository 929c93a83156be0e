// CustomerGroup: the guests who come in together, queue or sit, order, eat, pay and leave as
// one. For now it holds its state name, its customers (weakly), the table it borrows and its
// mood; its states and payment come later.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "lua/ObjectFactory.h"
#include "scene/GameNode.h"

namespace Cuv {

class Customer;
class OrderBalloon;
class Table;

class CustomerGroup : public Ovra::GameNode
{
public:
    using _Factory = Ovra::NodeFactory<CustomerGroup>;

    // "Entered", no customers, no table, mood 3.
    CustomerGroup();
    // Customers never outlive their group: those still alive are marked obsolete.
    ~CustomerGroup() override;

    const Ovra::utf8string& getState() const { return m_state; }
    void setState(const Ovra::utf8string& state) { m_state = state; }
    // Appends the customer and points it back at the group; null is ignored.
    void addCustomer(Customer* customer);
    // The number of customers the group was made with, gone ones included.
    int getSize() const { return m_customers.size(); }
    // The customer of the first entry while it lives; null otherwise.
    Customer* getMain() const;
    // Borrowed, not owned: the table the group walks to, waits at or sits at.
    Table* getTable() const { return m_table; }
    void setTable(Table* table) { m_table = table; }
    // 0 to 4; 4 is the best.
    int getMood() const { return m_mood; }
    void setMood(int mood) { m_mood = mood; }
    // Where the group is served: at the counter (0), seated at a table (1), "disco" (2).
    enum GroupKind
    {
        KindCounter = 0,
        KindTable = 1,
        KindDisco = 2,
    };
    int getGroupKind() const { return m_groupKind; }
    void setGroupKind(int kind) { m_groupKind = kind; }
    // Set by the table while an entertainer works on it; the mood does not drop meanwhile.
    bool isBeingEntertained() const { return m_beingEntertained; }
    void setBeingEntertained(bool entertained) { m_beingEntertained = entertained; }
    // The end of an entertainment at the group's table; nothing happens yet.
    virtual void onEntertained();
    // The hero's work on a customer of the group or on its table finished; nothing happens
    // yet.
    virtual void receiveDelivery();
    // The pay icon for a seat kind and a mood; none yet, so nothing is shown.
    static Ovra::SmartPtr<OrderBalloon> makePayIcon(int groupKind, int mood);

    // "CustomerGroup" on "GameNode", with "state", "size", "main", "mood" and "groupKind".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::utf8string m_state = "Entered";
    Ovra::OvVector<Ovra::WeakRef<Customer>> m_customers;
    Table* m_table = nullptr;
    int m_mood = 3;
    int m_groupKind = KindCounter;
    bool m_beingEntertained = false;
};

} // namespace Cuv
