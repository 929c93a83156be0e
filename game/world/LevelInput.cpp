// Level: the pointer. Which object is under it, presses, clicks and drags routed to running
// tasks, the event, the level's script and the object's own script, in that order; the
// selection, triggers and the icon section.
#include "world/Level.h"

#include "app/Application.h"
#include "input/InputHandler.h"
#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "world/Grid.h"
#include "world/LevelEvent.h"
#include "world/LevelTaskSystem.h"
#include "world/PointerTarget.h"

#include <vector>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// The topmost node of class T below first and its later siblings that passes the test: later
// siblings before earlier ones, a node's children before itself, hidden and obsolete nodes
// skipped with their subtrees. That is the reverse of drawing order.
template <typename T, typename Test> T* findTopmost(Ovra::GameNode* first, const Test& test)
{
    std::vector<Ovra::GameNode*> siblings;
    for (Ovra::GameNode* node = first; node; node = node->getSibling())
        siblings.push_back(node);
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        Ovra::GameNode* node = *it;
        if (!node->isVisible() || node->isObsolete())
            continue;
        if (T* found = findTopmost<T>(node->getFirstChild(), test))
            return found;
        T* candidate = dynamic_cast<T*>(node);
        if (candidate && test(candidate))
            return candidate;
    }
    return nullptr;
}

// The objects the dispatch holds are pointer targets (objects); their groups are their
// controllers.
iPointerGroup* groupOf(SpriteExt* object)
{
    return dynamic_cast<iPointerTarget&>(*object).getPointerGroup();
}

// The first object of the controller: the one that speaks for all of them.
SpriteExt* primaryOf(SpriteExt* object)
{
    SpriteExt* primary = groupOf(object)->getPrimary();
    return primary ? primary : object;
}

LuaVar tableOf(SpriteExt* object, Ovra::LuaState* state)
{
    return object ? object->getLuaObject() : LuaVar(state);
}

} // namespace

void Level::updateMouseOver(float x, float y)
{
    SpriteExt* found = nullptr;
    Ovra::SmartPtr<SpriteExt> named;
    if (isInputEnabled()) {
        if (m_taskSystem)
            named = m_taskSystem->getTasksMouseOverObject();
        found = named.get();
        if (!found)
            found = findClickableObjectAt(x, y);
    }
    setMouseOverObject(found);
}

SpriteExt* Level::findClickableObjectAt(float x, float y) const
{
    if (!m_gameLayer || !m_gameLayer->isVisible() || !m_gameLayer->getFirstChild())
        return nullptr;
    return findTopmost<SpriteExt>(m_gameLayer->getFirstChild(), [x, y](SpriteExt* sprite) {
        const auto* object = dynamic_cast<iPointerTarget*>(sprite);
        return object && object->isClickable() && sprite->isInside(x, y);
    });
}

void Level::setMouseOverObject(SpriteExt* object)
{
    if (object == m_mouseOverObject.get())
        return;
    if (object && m_mouseOverObject && groupOf(object) == groupOf(m_mouseOverObject.get()))
        return;
    // Held while the scripts run: a leave hook may drop the level's last reference.
    const Ovra::SmartPtr<SpriteExt> previous = m_mouseOverObject;
    if (previous) {
        iPointerGroup* controller = groupOf(previous.get());
        controller->callOnMouseLeave(m_draggedObject.get());
        controller->setHighlightState(0);
    }
    m_mouseOverObject = Ovra::SmartPtr<SpriteExt>(object);
    if (object) {
        iPointerGroup* controller = groupOf(object);
        controller->callOnMouseEnter(m_draggedObject.get());
        controller->setHighlightState(1);
    }
}

void Level::updateSpriteUnderMouse(float x, float y)
{
    SpriteExt* found = nullptr;
    if (isInputEnabled() && m_gameLayer && m_gameLayer->getFirstChild())
        found = findTopmost<SpriteExt>(m_gameLayer->getFirstChild(),
                                       [x, y](SpriteExt* sprite) { return sprite->isInside(x, y); });
    m_spriteUnderMouse = Ovra::SmartPtr<SpriteExt>(found);
}

void Level::refreshPointer()
{
    // Where the handler starts: off the field, so nothing is hit before the first move.
    float x = -10000.0f;
    float y = -10000.0f;
    const Ovra::Application* app = Ovra::theApplication;
    if (app && app->getInputHandler()) {
        x = app->getInputHandler()->getLastMouseX();
        y = app->getInputHandler()->getLastMouseY();
    }
    updateMouseOver(x, y);
    updateSpriteUnderMouse(x, y);
}

namespace {

// A pointer callback of the level's table (a script's, or the native default bound under its
// name) with the object's table or nil; a failing script counts as not handled.
bool callLevelHook(const LuaVar& levelTable, const char* name, SpriteExt* object)
{
    if (!levelTable.isTable())
        return false;
    return LuaTableRef(levelTable, name).callMethod(tableOf(object, levelTable.getState())).toBool();
}

} // namespace

bool Level::onMouseMoved(const Ovra::MouseMessageData* mouse)
{
    if (!mouse || !m_gameLayer || !m_gameLayer->isVisible())
        return false;
    const Ovra::SmartPtr<Level> self(this);
    if (m_draggedObject) {
        const Ovra::PointF local = m_grid ? m_grid->toNodeLocal(mouse->x, mouse->y) : Ovra::PointF{0, 0};
        groupOf(m_draggedObject.get())->callOnDragUpdate(local.x, local.y);
    }
    updateMouseOver(mouse->x, mouse->y);
    updateSpriteUnderMouse(mouse->x, mouse->y);
    const LuaTableRef moved(getLuaObject(), "onMouseMoved");
    if (moved.toBool())
        moved.callMethod(mouse->x, mouse->y);
    if (!m_currentEvent)
        return false;
    const std::shared_ptr<LevelEvent> event = m_currentEvent;
    return event->handleMouseMoved(mouse->x, mouse->y, (mouse->buttons & Ovra::MouseLeft) != 0);
}

bool Level::onMouseLeftDown(const Ovra::MouseMessageData* mouse)
{
    if (!mouse || !m_gameLayer || !m_gameLayer->isVisible())
        return false;
    const Ovra::SmartPtr<Level> self(this);
    const std::shared_ptr<LevelEvent> event = m_currentEvent;
    const bool eventHandled = event && event->hookAnswer("onMouseDown", mouse->x, mouse->y);
    bool handled = eventHandled;
    if (!handled) {
        updateMouseOver(mouse->x, mouse->y);
        m_mouseDownObject = nullptr;
    }
    if (m_mouseOverObject) {
        // The press belongs to the object even when the event took it: the release clicks it.
        const Ovra::SmartPtr<SpriteExt> primary(primaryOf(m_mouseOverObject.get()));
        m_mouseDownObject = primary;
        if (handled)
            return true;
        handled = callLevelHook(getLuaObject(), "onMouseDown", primary.get());
        if (!handled) {
            handled = groupOf(primary.get())->callOnMouseDown();
            groupOf(primary.get())->setHighlightState(2);
        }
    } else if (!eventHandled) {
        handled = callLevelHook(getLuaObject(), "onMouseDown", nullptr);
    }
    return handled;
}

bool Level::onMouseLeftUp(const Ovra::MouseMessageData* mouse)
{
    return handleObjectClick(mouse);
}

bool Level::handleObjectClick(const Ovra::MouseMessageData* mouse)
{
    if (!mouse || !m_gameLayer || !m_gameLayer->isVisible())
        return false;
    const Ovra::SmartPtr<Level> self(this);
    const float x = mouse->x;
    const float y = mouse->y;
    // Every running task hears the click, even after one has taken it.
    bool handled = m_taskSystem && m_taskSystem->clickRunningTasks(x, y);
    const std::shared_ptr<LevelEvent> event = m_currentEvent;
    if (!handled) {
        if (!m_mouseDownObject && m_mouseOverObject)
            m_mouseDownObject = Ovra::SmartPtr<SpriteExt>(primaryOf(m_mouseOverObject.get()));
        const Ovra::SmartPtr<SpriteExt> down = m_mouseDownObject;
        if (down && dynamic_cast<iPointerTarget&>(*down).isClickable()) {
            handled = event && event->hookAnswer("onClick", down->getLuaObject());
            if (!handled)
                handled = callLevelHook(getLuaObject(), "onClick", down.get());
            if (!handled)
                handled = groupOf(down.get())->callOnClick();
        }
        if (!handled) {
            if (m_mouseOverObject) {
                const Ovra::SmartPtr<SpriteExt> primary(primaryOf(m_mouseOverObject.get()));
                handled = callLevelHook(getLuaObject(), "onMouseUp", primary.get());
                if (!handled)
                    handled = groupOf(primary.get())->callOnMouseUp();
            } else {
                handled = callLevelHook(getLuaObject(), "onMouseUp", nullptr);
            }
        }
        if (event && !handled) {
            handled = event->hookAnswer("onMouseUp", x, y);
            // The event's icon in the HUD, when the HUD has one.
            Ovra::GameNode* icon = m_hud ? m_hud->findChild("EVENT_ICON", true) : nullptr;
            if (!handled && icon && icon->isInside(x, y))
                handled = event->hookAnswer("onGuiIconClick");
        }
    }
    updateMouseOver(x, y);
    const Ovra::SmartPtr<SpriteExt> released = m_mouseDownObject;
    m_mouseDownObject = nullptr;
    if (released) {
        iPointerGroup* controller = groupOf(released.get());
        const bool hovered = m_mouseOverObject && groupOf(m_mouseOverObject.get()) == controller;
        controller->setHighlightState(hovered ? 1 : 0);
    }
    return handled;
}

bool Level::onMouseRightDown(const Ovra::MouseMessageData* mouse)
{
    if (mouse && m_gameLayer && m_gameLayer->isVisible())
        updateMouseOver(mouse->x, mouse->y);
    return false;
}

void Level::cancelSelectedObject()
{
    if (!m_selectedObject)
        return;
    const Ovra::SmartPtr<SpriteExt> selected = m_selectedObject;
    iPointerGroup* controller = groupOf(selected.get());
    controller->setSelectedState(false);
    controller->setClickable(true);
    m_selectedObject = nullptr;
}

bool Level::handleTrigger(const utf8string& name, const LuaVar& /*data*/)
{
    if (name != "nextLevel")
        return false;
    if (Ovra::SceneManager* manager = Ovra::SceneManager::active())
        if (Ovra::Scene* scene = manager->getCurrentScene())
            scene->handleCommand(name, this);
    return false;
}

utf8string Level::resourceSection() const
{
    const LuaVar section = LuaTableRef(getLuaObject(), "resourceSection").toLuaVar();
    return section.isString() || section.isNumber() ? section.toString() : utf8string();
}

utf8string Level::iconSection() const
{
    const utf8string section = resourceSection();
    return section.empty() ? section : utf8string(section.bytes() + "_icons");
}

} // namespace Cuv
