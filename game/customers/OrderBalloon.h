// OrderBalloon: the balloon over an object or a customer group that shows the products the
// order's current step still wants, one icon slot each, laid out in rows inside a painted
// frame. It also serves as a plain icon balloon (the pay icon, the tray's strip).
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "kitchen/IconBalloon.h"
#include "lua/ObjectFactory.h"
#include "sprites/BalloonFramePainter.h"
#include "sprites/SpriteExt.h"

#include <memory>

namespace Ovra {
class Image;
class Sprite;
} // namespace Ovra

namespace Cuv {

class Step;

class OrderBalloon : public IconBalloon
{
public:
    // Scripts get the balloon of a group at a table: seat kind 1, 6 slots.
    using _Factory = Ovra::NodeFactory<OrderBalloon>;

    OrderBalloon() : OrderBalloon(1, 6) {}
    // Anchored at its bottom centre. A group at a counter (seat kind 0) shows 6 slots a row,
    // one at a table and any object (1) 2, any other kind a single row.
    OrderBalloon(int seatKind, int maxSlotCount);
    ~OrderBalloon() override;

    // The sprite's keys, then "maxSlotCount" when it is a number.
    void setup(const Ovra::LuaVar& desc) override;

    // Appends an icon slot, centred on its cell, and lays the slots out again; an empty
    // image still takes its cell.
    Ovra::Sprite* addSlot(std::shared_ptr<Ovra::Image> image) override;
    // One slot per wanted product of the step with the current level's icon for it (none
    // without a level), stopping once maxSlotCount slots exist. The limit is tested after
    // each slot, so a limit of 0 still makes one.
    void fillFromStep(const Step& step);
    // Frames the slots (tip "point") and shows the balloon for count wanted products: beyond
    // maxSlotCount the last slot gives way to the truncation mark in the grid's last cell.
    void refresh(int count);
    // Paints the frame with the tip kind: at exactly width × height when either is non-zero,
    // else around the icon grid with the margins. Without a tip image or pieces the balloon
    // keeps its old picture.
    void rebuildFrame(int tipType, int height, int width) override;
    // Puts the slots on a grid centred across the balloon and inside the frame without the
    // tip, and the truncation mark in the grid's bottom-right cell.
    void layoutSlots() override;

    // Slots per row; below 1 keeps them in one row. Set directly before refresh.
    int getColumns() const { return m_columns; }
    void setColumns(int columns) override { m_columns = columns; }
    int getMaxSlotCount() const { return m_maxSlotCount; }
    void setMaxSlotCount(int count) { m_maxSlotCount = count; }
    // Frame margins around the grid and the distances between icon centres, design units.
    int getMarginX() const { return m_marginX; }
    void setMarginX(int margin) { m_marginX = margin; }
    int getMarginY() const { return m_marginY; }
    void setMarginY(int margin) { m_marginY = margin; }
    int getColumnStep() const { return m_columnStep; }
    void setColumnStep(int step) override { m_columnStep = step; }
    int getRowStep() const { return m_rowStep; }
    void setRowStep(int step) override { m_rowStep = step; }
    // The frame asked of the painter, and the height it painted.
    int getFrameWidth() const override { return m_frameWidth; }
    int getFrameHeight() const override { return m_frameHeight; }
    int getTipType() const { return m_tipType; }
    int getPaintedFrameHeight() const { return m_paintedFrameHeight; }
    // The count of the last refresh; -1 before any.
    int getCount() const { return m_count; }
    bool isTruncated() const { return m_count > m_maxSlotCount; }
    const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getSlots() const override { return m_slots; }
    Ovra::GameNode* getSlotsNode() const { return m_slotsNode.get(); }
    // Made on the first refresh that needs it.
    Ovra::Sprite* getTruncationSprite() const { return m_truncationSprite.get(); }

    // Named animations never play on a balloon: its picture is the painted frame.
    void applyAnimation(const Animation&, AnimationPartList&) override {}

    // "OrderBalloon" on "SpriteExt", with no members of its own; the tray's balloons are
    // order balloons from then on.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    struct GridSize
    {
        int columns;
        int rows;
        int width;
        int height;
    };
    // The cells the slots fill and the distances between the first and last icon centres.
    GridSize gridSize() const;

    Ovra::SmartPtr<Ovra::GameNode> m_slotsNode;
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> m_slots;
    Ovra::SmartPtr<Ovra::Sprite> m_truncationSprite;
    int m_columns = -1;
    int m_maxSlotCount;
    int m_marginX = 32;
    int m_marginY = 32;
    int m_columnStep = 38;
    int m_rowStep = 38;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_tipType = TipPoint;
    int m_paintedFrameHeight = 0;
    BalloonPieceCache m_pieceCache;
    int m_count = -1;
};

} // namespace Cuv
