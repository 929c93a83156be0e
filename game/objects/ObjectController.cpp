// ObjectController: the states it hands to its members.
#include "objects/ObjectController.h"

#include "lua/LuaTableRef.h"
#include "objects/Object.h"

namespace Cuv {

// Passes state changes on to the whole group, while script callbacks go to its first member alone.
// The mouse callbacks funnel through callMethod, which looks the function up on that member's
// table; press, release and click turn the result into a bool, and the rest drop it. An empty
// group makes the state loops do nothing and callMethod return early.
ObjectController::~ObjectController() = default;

SpriteExt* ObjectController::getPrimary() const
{
    return m_objects.empty() ? nullptr : m_objects[0];
}

void ObjectController::setClickable(bool clickable)
{
    for (Object* object : m_objects) {
        if (object->isClickable() != clickable) {
            // The flag has to be stored before the update, because updateAppearance reads it to
            // decide whether the cursor request stays pushed.
            object->storeClickable(clickable);
            object->updateAppearance();
        }
    }
}

void ObjectController::setSelectedState(bool selected)
{
    for (Object* object : m_objects)
        object->setSelectedState(selected);
}

void ObjectController::setHighlightState(int state)
{
    for (Object* object : m_objects)
        object->setHighlightState(state);
}

template <typename... Args> Ovra::LuaVar ObjectController::callMethod(const char* name, const Args&... args)
{
    if (m_objects.empty())
        return Ovra::LuaVar();
    const Ovra::LuaVar& table = m_objects[0]->getLuaObject();
    if (!table.isTable())
        return Ovra::LuaVar();
    return Ovra::LuaTableRef(table, name).callMethod(args...);
}

Ovra::LuaVar ObjectController::tableOf(SpriteExt* sprite) const
{
    if (sprite)
        return sprite->getLuaObject();
    // With nothing dragged, the nil is tied to the Lua state of the first member's table, the one
    // the callback runs in. The stateless value is left for an empty group, where callMethod
    // returns before using it.
    return m_objects.empty() ? Ovra::LuaVar() : Ovra::LuaVar(m_objects[0]->getLuaObject().getState());
}

bool ObjectController::callOnMouseDown()
{
    return callMethod("onMouseDown").toBool();
}

bool ObjectController::callOnMouseUp()
{
    return callMethod("onMouseUp").toBool();
}

bool ObjectController::callOnClick()
{
    return callMethod("onClick").toBool();
}

void ObjectController::callOnMouseEnter(SpriteExt* dragged)
{
    callMethod("onMouseEnter", tableOf(dragged));
}

void ObjectController::callOnMouseLeave(SpriteExt* dragged)
{
    callMethod("onMouseLeave", tableOf(dragged));
}

void ObjectController::callOnDragUpdate(float x, float y)
{
    callMethod("onDragUpdate", x, y);
}

} // namespace Cuv
