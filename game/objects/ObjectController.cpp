// ObjectController: the states it hands to its members.
#include "objects/ObjectController.h"

#include "objects/Object.h"

namespace Cuv {

ObjectController::~ObjectController() = default;

void ObjectController::setClickable(bool clickable)
{
    for (Object* object : m_objects) {
        if (object->isClickable() != clickable) {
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

} // namespace Cuv
