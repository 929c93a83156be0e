// ObjectController: the group of objects that the level's mouse dispatch treats as one
// pointer target. Each object makes its own on first use and is its only member.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "lua/LuaVar.h"

namespace Cuv {

class Object;

class ObjectController : public Ovra::Interface
{
public:
    ~ObjectController() override;

    // Members are not owned: an object leaves its controller when it is destroyed.
    void addObject(Object* object) { m_objects.pushBack(object); }
    void removeObject(Object* object) { m_objects.remove(object); }
    const Ovra::OvVector<Object*>& getObjects() const { return m_objects; }

    // Each member whose state differs takes the new one.
    void setClickable(bool clickable);
    void setSelectedState(bool selected);
    void setHighlightState(int state);

    // The level's mouse dispatch calls the first member's script callbacks through these, as
    // methods found on its table or its class, so a member without a script function of
    // that name answers with its native default. A failed call answers false. Without
    // members nothing is called.
    bool callOnMouseDown();
    bool callOnMouseUp();
    bool callOnClick();
    // The object being dragged is passed as its table, or nil.
    void callOnMouseEnter(Object* dragged);
    void callOnMouseLeave(Object* dragged);
    void callOnDragUpdate(float x, float y);

private:
    // The first member's method of that name, called with the arguments.
    template <typename... Args> Ovra::LuaVar callMethod(const char* name, const Args&... args);
    // The object's table, or nil.
    Ovra::LuaVar tableOf(Object* object) const;

    Ovra::OvVector<Object*> m_objects;
};

} // namespace Cuv
