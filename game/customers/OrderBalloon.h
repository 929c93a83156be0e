// OrderBalloon: the balloon over an object or a customer group that shows the products the
// order's current step still wants, one icon slot each, laid out in rows.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "objects/SpriteExt.h"

#include <memory>

namespace Ovra {
class Image;
class Sprite;
} // namespace Ovra

namespace Cuv {

class Step;

class OrderBalloon : public SpriteExt
{
public:
    // Anchored at its bottom centre. A group at a counter (seat kind 0) shows 6 slots a row,
    // one at a table and any object (1) 2, any other kind a single row.
    OrderBalloon(int seatKind, int maxSlotCount);
    ~OrderBalloon() override;

    // Appends an icon slot, centred on its cell; an empty image still takes its cell.
    Ovra::Sprite* addSlot(std::shared_ptr<Ovra::Image> image);
    // One slot per wanted product of the step, stopping once maxSlotCount slots exist.
    void fillFromStep(const Step& step);
    // Shows the balloon for count wanted products: beyond maxSlotCount the last slot gives
    // way to the truncation mark.
    void refresh(int count);

    // Slots per row; below 1 keeps them in one row. Set directly before refresh.
    int getColumns() const { return m_columns; }
    void setColumns(int columns) { m_columns = columns; }
    int getMaxSlotCount() const { return m_maxSlotCount; }
    // The count of the last refresh; -1 before any.
    int getCount() const { return m_count; }
    bool isTruncated() const { return m_count > m_maxSlotCount; }
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getSlots() const { return m_slots; }
    Ovra::GameNode* getSlotsNode() const { return m_slotsNode.get(); }

    // "OrderBalloon" on "SpriteExt", with no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::GameNode> m_slotsNode;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_slots;
    int m_columns = -1;
    int m_maxSlotCount;
    int m_count = -1;
};

} // namespace Cuv
