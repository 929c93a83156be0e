// OrderBalloon: its slots, filled from a step, the frame around them and their layout.
#include "customers/OrderBalloon.h"

#include "core/Anchor.h"
#include "customers/Step.h"
#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"

#include <algorithm>

namespace Cuv {

// Keeps icon slots under one child node and paints a frame sized to their grid. Slots are added
// first; refresh then asks rebuildFrame for the frame and layoutSlots for the positions. That
// order matters, because layoutSlots centres the icons on the picture's width and the painted
// height that rebuildFrame leaves behind. The grid counts slots, hidden ones included, not the
// products wanted.
OrderBalloon::OrderBalloon(int seatKind, int maxSlotCount)
    : m_slotsNode(new Ovra::GameNode()), m_maxSlotCount(maxSlotCount)
{
    setLuaClass("OrderBalloon");
    adoptChild(m_slotsNode.get());
    setAnchorAlignment(Ovra::Anchor::Bottom);
    if (seatKind == 0)
        m_columns = 6;
    else if (seatKind == 1)
        m_columns = 2;
}

OrderBalloon::~OrderBalloon() = default;

void OrderBalloon::setup(const Ovra::LuaVar& desc)
{
    SpriteExt::setup(desc);
    const Ovra::LuaTableRef maxSlots(desc, "maxSlotCount");
    if (desc.isTable() && maxSlots.isNumber())
        m_maxSlotCount = maxSlots.toInt();
}

Ovra::Sprite* OrderBalloon::addSlot(std::shared_ptr<Ovra::Image> image)
{
    Ovra::SmartPtr<Ovra::Sprite> slot(new Ovra::Sprite(0.0f, 0.0f, std::move(image)));
    slot->setAnchorAlignment(Ovra::Anchor::Center);
    m_slotsNode->adoptChild(slot.get());
    m_slots.pushBack(slot);
    // The frame is not repainted here, so the icons are placed by the last painted height until
    // refresh or rebuildFrame runs.
    layoutSlots();
    return slot.get();
}

void OrderBalloon::fillFromStep(const Step& step)
{
    const iProductCatalog* products = currentLevel ? currentLevel->getProductCatalog() : nullptr;
    for (const Ovra::utf8string& name : step.getProductNames()) {
        addSlot(products ? products->productIconImage(name) : nullptr);
        // Slots already in the balloon count towards the limit, since new ones are appended to
        // them.
        if (m_slots.size() >= m_maxSlotCount)
            break;
    }
}

void OrderBalloon::refresh(int count)
{
    // Zero for both sizes has the frame measured from the slots, which replaces any explicit size
    // set earlier.
    m_count = count;
    rebuildFrame(TipPoint, 0, 0);
    if (m_truncationSprite)
        m_truncationSprite->setVisible(false);
    if (count > m_maxSlotCount) {
        // The hidden slot stays in m_slots and keeps its cell, so the grid and frame do not
        // shrink.
        if (!m_slots.empty())
            m_slots[m_slots.size() - 1]->setVisible(false);
        if (!m_truncationSprite) {
            m_truncationSprite = new Ovra::Sprite(0.0f, 0.0f, Ovra::hostImage("order_truncate"));
            m_truncationSprite->setAnchorAlignment(Ovra::Anchor::Center);
            m_slotsNode->adoptChild(m_truncationSprite.get());
        }
        m_truncationSprite->setVisible(true);
    }
    layoutSlots();
}

void OrderBalloon::rebuildFrame(int tipType, int height, int width)
{
    m_tipType = tipType;
    // One non-zero size is enough for both to be taken as given. Otherwise four icons in 2 columns
    // ask for 38 + 2 * 32 = 102 each way.
    if (width != 0 || height != 0) {
        m_frameWidth = width;
        m_frameHeight = height;
    } else {
        const GridSize grid = gridSize();
        m_frameWidth = grid.width + 2 * m_marginX;
        m_frameHeight = grid.height + 2 * m_marginY;
    }
    paintBalloonFrame(this, m_pieceCache, m_frameWidth, m_frameHeight, m_tipType, TipSideCenter, false,
                      m_paintedFrameHeight, nullptr, 0, Ovra::utf8string());
}

OrderBalloon::GridSize OrderBalloon::gridSize() const
{
    const int n = m_slots.size();
    // A row longer than the slots shrinks to them: 4 slots with 6 columns make 4 columns, 114
    // wide. The count c is 0 only without slots, which the next line guards against dividing by.
    const int c = m_columns >= 1 && m_columns <= n ? m_columns : n;
    // Rounds up, so 5 slots in 2 columns take (5 + 1) / 2 = 3 rows.
    const int rows = c == 0 ? 0 : (n + c - 1) / c;
    return GridSize{c, rows, m_columnStep * std::max(c - 1, 0), m_rowStep * std::max(rows - 1, 0)};
}

void OrderBalloon::layoutSlots()
{
    m_slotsNode->setLocation(getWidth() * 0.5f - getAnchor().x, -getAnchor().y);
    const GridSize grid = gridSize();
    const int x0 = -(grid.width / 2);
    // With 3 rows in a painted height of 144, the first row stands at (144 - 76) / 2 = 34.
    const int y0 = (m_paintedFrameHeight - grid.height) / 2;
    int col = 0;
    int row = 0;
    for (const Ovra::SmartPtr<Ovra::Sprite>& slot : m_slots) {
        slot->setLocation(static_cast<float>(col * m_columnStep + x0),
                          static_cast<float>(row * m_rowStep + y0));
        // With m_columns below 1 this is never equal, so the slots stay in one row.
        if (++col == m_columns) {
            col = 0;
            ++row;
        }
    }
    // The last cell need not be the hidden slot's. Five slots in 2 columns hide the one at the
    // left of row three, while the mark stands at its right.
    if (m_truncationSprite)
        m_truncationSprite->setLocation(static_cast<float>((grid.columns - 1) * m_columnStep + x0),
                                        static_cast<float>((grid.rows - 1) * m_rowStep + y0));
}

void OrderBalloon::registerLuaClass(Ovra::LuaState* state)
{
    // The maker is a static of the base class, so code that knows only IconBalloon gets order
    // balloons through it.
    IconBalloon::maker = [](int seatKind, int maxSlotCount) {
        return Ovra::SmartPtr<IconBalloon>(new OrderBalloon(seatKind, maxSlotCount));
    };
    // The parent class is registered first because the new class names it as its base.
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::createLuaClass("OrderBalloon", state, "SpriteExt");
}

} // namespace Cuv
