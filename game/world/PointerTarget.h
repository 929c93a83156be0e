// The level's pointer dispatch reaches what it hovers, presses, clicks, selects and drags
// through these two interfaces; the objects' Object and ObjectController implement them, so
// the level core needs nothing of objects.
#pragma once

namespace Cuv {

class SpriteExt;

// A group of objects the dispatch treats as one pointer target: states go to every member,
// script callbacks to the first.
class iPointerGroup
{
public:
    virtual ~iPointerGroup() = default;

    // The member that speaks for the group (its first); null without members.
    virtual SpriteExt* getPrimary() const = 0;
    // Each member whose state differs takes the new one.
    virtual void setClickable(bool clickable) = 0;
    virtual void setSelectedState(bool selected) = 0;
    virtual void setHighlightState(int state) = 0;
    // The first member's script callbacks; a failed call answers false.
    virtual bool callOnMouseDown() = 0;
    virtual bool callOnMouseUp() = 0;
    virtual bool callOnClick() = 0;
    // The sprite being dragged is passed as its table, or nil.
    virtual void callOnMouseEnter(SpriteExt* dragged) = 0;
    virtual void callOnMouseLeave(SpriteExt* dragged) = 0;
    virtual void callOnDragUpdate(float x, float y) = 0;
};

// A sprite the pointer can hover and click: an object of the level.
class iPointerTarget
{
public:
    virtual ~iPointerTarget() = default;

    virtual bool isClickable() const = 0;
    // The group it belongs to, made on first use.
    virtual iPointerGroup* getPointerGroup() = 0;
};

} // namespace Cuv
