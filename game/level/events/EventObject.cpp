// EventObject: the custom cursor, the hover rule, drawing and the Lua class.
#include "level/events/EventObject.h"

#include "core/Anchor.h"
#include "level/Event.h"
#include "lua/LuaClass.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "objects/iHintDialog.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "window/GameWindow.h"
#include "world/Layer.h"
#include "world/Level.h"

#include <cstring>

namespace Cuv {

namespace {

// Passed to ModifierFrame::create as the time per cursor frame, so a four-frame cursor would take
// 600 ms for one pass.
constexpr int CursorFrameTimeMs = 150;

// Reads one field from the current event's Lua table. With no level, no event or no table behind
// the event it returns an empty LuaVar, so callers test the result's type or truth and need no
// checks of their own. Nothing is cached: a script's change counts from the next call.
Ovra::LuaVar eventField(const char* name)
{
    Event* event = currentLevel ? currentLevel->getCurrentEvent().get() : nullptr;
    if (!event || !event->getLuaObject().isTable())
        return Ovra::LuaVar();
    return Ovra::LuaTableRef(event->getLuaObject(), name).toLuaVar();
}

// The index of a cursor name in Object::cursorTypeNames, -1 for none of them.
int cursorTypeIndex(const Ovra::LuaVar& name)
{
    if (!name.isString())
        return -1;
    const Ovra::utf8string text = name.toString();
    // The name table ends with a null pointer, and only that stops the scan when no name matches.
    for (int i = 0; Object::cursorTypeNames[i]; ++i)
        if (text.bytes() == Object::cursorTypeNames[i])
            return i;
    return -1;
}

// An open hint dialog: one named "DIALOG_HINT" anywhere in the current scene.
bool hintDialogOpen()
{
    const Ovra::SceneManager* manager = Ovra::SceneManager::active();
    const Ovra::Scene* scene = manager ? manager->getCurrentScene() : nullptr;
    // A node with the right name but another type doesn't count. dynamic_cast passes null through,
    // so a scene without such a node gives false.
    return scene && dynamic_cast<iHintDialog*>(scene->findChild("DIALOG_HINT", true));
}

} // namespace

EventObject::EventObject()
{
    selfInputActive = true;
    childrenInputActive = true;
    modal = false;
    setLuaClass("EventObject");
    // The default pointer, which onLevelInitialized replaces if the event's table names another
    // one.
    setCursorTypeIndex(handCursor);
}

EventObject::~EventObject()
{
    if (m_cursorSprite) {
        const Ovra::SceneHost& host = Ovra::sceneHost();
        // The host hook is optional, so it is tested before the call.
        if (host.removeModifiersOf)
            host.removeModifiersOf(m_cursorSprite.get());
        // The lock gives null if the animation has already gone, and then there is nothing to
        // stop.
        if (const std::shared_ptr<Ovra::Modifier> animation = m_cursorAnimation.lock())
            animation->setDone(true);
        m_cursorSprite->setObsolete(true);
        // Our reference is dropped last because the steps above still use the sprite.
        m_cursorSprite = Ovra::SmartPtr<Ovra::Sprite>();
    }
}

void EventObject::setup(const Ovra::LuaVar& desc)
{
    Object::setup(desc);
    readInputSetup(desc);
}

// Checking hover on each drawn frame catches changes without a mouse move, such as a hint dialog
// opening under a still pointer. While doRender is off, only onMouseMoved updates the state.
void EventObject::draw(Ovra::Graphics* graphics)
{
    if (!m_doRender)
        return;
    Object::draw(graphics);
    if (const Ovra::GameWindow* window = Ovra::hostWindow()) {
        const Ovra::PointF at = window->getCursorPosition();
        updateHover(at.x, at.y);
    }
}

bool EventObject::onMouseMoved(const Ovra::MouseMessageData* message)
{
    if (message)
        updateHover(message->x, message->y);
    return false;
}

// Works in two parts: the event's table builds or updates the sprite, then the frame animation
// starts. A later call without a table keeps the existing sprite and only restarts its animation.
void EventObject::onLevelInitialized()
{
    Level* level = currentLevel.get();
    const Ovra::LuaVar cursor = eventField("customCursor");
    if (level && cursor.isTable()) {
        if (!m_cursorSprite)
            m_cursorSprite = Ovra::SmartPtr<Ovra::Sprite>(new Ovra::Sprite());
        const Ovra::LuaVar image = Ovra::LuaTableRef(cursor, "image").toLuaVar();
        if (image.isString()) {
            Ovra::ResourceManager* manager = resources();
            m_cursorSprite->setImage(manager ? manager->getImage(image.toString()) : nullptr);
            // Stays hidden until updateHover has placed it under the pointer.
            m_cursorSprite->setVisible(false);
        }
        const Ovra::LuaVar x = Ovra::LuaTableRef(cursor, "x").toLuaVar();
        const Ovra::LuaVar y = Ovra::LuaTableRef(cursor, "y").toLuaVar();
        if (x.toBool() || y.toBool()) {
            // Starting from the current anchor keeps a coordinate the table leaves out: with only
            // x = 12, x becomes 12 and y stays as it was.
            Ovra::Anchor hotSpot = m_cursorSprite->getAnchor();
            hotSpot.type = Ovra::Anchor::Custom;
            if (x.isNumber())
                hotSpot.x = static_cast<float>(x.toNumber());
            if (y.isNumber())
                hotSpot.y = static_cast<float>(y.toNumber());
            hotSpot.roundDown = true;
            m_cursorSprite->setAnchor(hotSpot);
        }
        const int pointer = cursorTypeIndex(Ovra::LuaTableRef(cursor, "mousePointer").toLuaVar());
        // An unknown name gives -1 and the first name in the table 0; both leave the pointer type
        // unchanged.
        if (pointer > 0)
            setCursorTypeIndex(pointer);
        if (Layer* top = level->getTopLayer())
            top->adoptChild(m_cursorSprite.get());
    }
    if (!m_cursorSprite)
        return;
    // One animation at a time: a second run on the same sprite would step it twice as fast.
    if (const std::shared_ptr<Ovra::Modifier> previous = m_cursorAnimation.lock())
        previous->setDone(true);
    const std::shared_ptr<Ovra::ModifierFrame> animation =
        Ovra::ModifierFrame::create(m_cursorSprite, CursorFrameTimeMs, -1, 0);
    Ovra::addSceneAnimationGroup(Ovra::utf8string())->add(animation);
    // The member is a weak pointer and doesn't keep the animation alive, so the animation is
    // handed to the group before the local pointer goes.
    m_cursorAnimation = animation;
}

void EventObject::updateHover(float x, float y)
{
    // After completion only the sprite is hidden; the highlight keeps its last value.
    if (eventField("completed").toBool()) {
        if (m_cursorSprite)
            m_cursorSprite->setVisible(false);
        return;
    }
    bool hover = false;
    const Level* level = currentLevel.get();
    // The level test comes first because it guards the call after it. The search for a dialog
    // through the whole scene runs only once the pointer is known to be inside.
    if (level && level->isRunning() && pendingWorkTaskCount() == 0 && isVisible() && isInside(x, y)) {
        hover = !hintDialogOpen();
        // Moved before it is shown below, so it doesn't appear at its old position.
        if (m_cursorSprite)
            m_cursorSprite->setLocation(x, y);
    }
    setHighlightState(hover ? 1 : 0);
    // With useCustomCursor off the object is still highlighted, but neither the sprite nor the
    // cursor request is used.
    const bool show = m_useCustomCursor && hover;
    // This runs on every draw and mouse move, so the request is pushed only if it isn't already:
    // ten hovered frames leave one push to undo.
    if (show)
        m_cursorRequest.pushIfNotPushed(Ovra::hostWindow());
    else
        m_cursorRequest.popIfPushed(Ovra::hostWindow());
    if (m_cursorSprite)
        m_cursorSprite->setVisible(show);
}

void EventObject::registerLuaClass(Ovra::LuaState* state)
{
    // The base must exist before "EventObject" can name it as parent; the check avoids registering
    // it twice.
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("EventObject", state, "Object");
    if (cls.isNil())
        return;
    using E = EventObject;
    Ovra::bindSelfGetter(cls, "doRender", &E::getDoRender);
    Ovra::bindSelfSetter(cls, "doRender", &E::setDoRender);
    Ovra::bindSelfGetter(cls, "useCustomCursor", &E::getUseCustomCursor);
    Ovra::bindSelfSetter(cls, "useCustomCursor", &E::setUseCustomCursor);
    // Both step counts are only stored for scripts: no range check, and no effect on hover or
    // drawing here.
    Ovra::bindSelfGetter(cls, "numSteps", &E::getNumSteps);
    Ovra::bindSelfSetter(cls, "numSteps", &E::setNumSteps);
    Ovra::bindSelfGetter(cls, "stepsDone", &E::getStepsDone);
    Ovra::bindSelfSetter(cls, "stepsDone", &E::setStepsDone);
    // The method is virtual, so a call through this pointer runs a derived class's override.
    Ovra::bindSelfMethod(cls, "onLevelInitialized", &E::onLevelInitialized);
}

} // namespace Cuv
