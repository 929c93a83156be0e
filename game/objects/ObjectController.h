// ObjectController: the group of objects that the level's mouse dispatch treats as one
// pointer target. Each object makes its own on first use and is its only member.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"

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

private:
    Ovra::OvVector<Object*> m_objects;
};

} // namespace Cuv
