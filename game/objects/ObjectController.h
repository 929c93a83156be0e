// ObjectController: the group of objects that the level's mouse dispatch treats as one
// pointer target. Each object makes its own on first use and is its only member.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "lua/LuaVar.h"
#include "world/PointerTarget.h"

namespace Cuv {

class Object;

class ObjectController : public Ovra::Interface, public iPointerGroup
{
public:
    ~ObjectController() override;

    // Members are not owned: an object leaves its controller when it is destroyed.
    void addObject(Object* object) { m_objects.pushBack(object); }
    void removeObject(Object* object) { m_objects.remove(object); }
    const Ovra::OvVector<Object*>& getObjects() const { return m_objects; }
    SpriteExt* getPrimary() const override;

    // Each member whose state differs takes the new one.
    void setClickable(bool clickable) override;
    void setSelectedState(bool selected) override;
    void setHighlightState(int state) override;

    // The level's mouse dispatch calls the first member's script callbacks through these, as
    // methods found on its table or its class, so a member without a script function of
    // that name answers with its native default. A failed call answers false. Without
    // members nothing is called.
    bool callOnMouseDown() override;
    bool callOnMouseUp() override;
    bool callOnClick() override;
    // The object being dragged is passed as its table, or nil.
    void callOnMouseEnter(SpriteExt* dragged) override;
    void callOnMouseLeave(SpriteExt* dragged) override;
    void callOnDragUpdate(float x, float y) override;

private:
    // The first member's method of that name, called with the arguments.
    template <typename... Args> Ovra::LuaVar callMethod(const char* name, const Args&... args);
    // The object's table, or nil.
    Ovra::LuaVar tableOf(SpriteExt* sprite) const;

    Ovra::OvVector<Object*> m_objects;
};

} // namespace Cuv
