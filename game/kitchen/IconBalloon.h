// IconBalloon: a framed balloon with icon slots, as the tray sees its start popup. The
// customers' order balloon is the one kind: it fills in the maker when its class registers
// and overrides these, and the tray knows no more of it.
#pragma once

#include "core/OvVector.h"
#include "core/SmartPtr.h"
#include "sprites/SpriteExt.h"

#include <functional>
#include <memory>

namespace Ovra {
class Image;
class Sprite;
} // namespace Ovra

namespace Cuv {

class IconBalloon : public SpriteExt
{
public:
    // A new balloon for a seat kind and a slot count; while it is empty no balloon is made.
    static std::function<Ovra::SmartPtr<IconBalloon>(int seatKind, int maxSlotCount)> maker;

    // Appends an icon slot, centred on its cell, and lays the slots out again.
    virtual Ovra::Sprite* addSlot(std::shared_ptr<Ovra::Image> image) = 0;
    // Paints the frame with the tip kind at exactly width × height.
    virtual void rebuildFrame(int tipType, int height, int width) = 0;
    // Puts the slots on their grid inside the frame.
    virtual void layoutSlots() = 0;
    // Slots per row (below 1, one row) and the distances between icon centres.
    virtual void setColumns(int columns) = 0;
    virtual void setColumnStep(int step) = 0;
    virtual void setRowStep(int step) = 0;
    virtual const Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>>& getSlots() const = 0;
};

} // namespace Cuv
