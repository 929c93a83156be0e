// EventObject: a clickable object a scripted event places in a level, something the player has
// to find, click or work at. While the pointer is over it, it is highlighted and may show the
// custom cursor the current event describes in its "customCursor" table; the event's
// "completed" freezes that state.
#pragma once

#include "input/iInputListener.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

#include <memory>

namespace Ovra {
class Modifier;
class Sprite;
} // namespace Ovra

namespace Cuv {

class EventObject : public Object, public Ovra::iInputListener
{
public:
    using _Factory = Ovra::NodeFactory<EventObject>;

    // Asking for the "hand" pointer while hovered.
    EventObject();
    // A copy would share the cursor sprite and hide it when either goes.
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;
    // Stops the cursor's animation and takes the cursor sprite out of the tree.
    ~EventObject() override;

    // The object's description, then the input listener's keys.
    void setup(const Ovra::LuaVar& desc) override;
    // While doRender: the object, then the hover state at the pointer; else nothing.
    void draw(Ovra::Graphics* graphics) override;
    bool isInputListener() const override { return true; }
    // Updates the hover state at the message's position; never consumes the move.
    bool onMouseMoved(const Ovra::MouseMessageData* message) override;
    void resetInputState() override { Object::resetInputState(); }

    // Builds the cursor sprite from the current event's "customCursor" table (image, hot
    // spot, pointer type), puts it in the level's top layer and runs its frames; a second
    // call replaces the earlier frame animation.
    virtual void onLevelInitialized();
    // The hover rule at a pointer position in game units.
    void updateHover(float x, float y);

    bool getDoRender() const { return m_doRender; }
    void setDoRender(bool doRender) { m_doRender = doRender; }
    bool getUseCustomCursor() const { return m_useCustomCursor; }
    void setUseCustomCursor(bool use) { m_useCustomCursor = use; }
    int getNumSteps() const { return m_numSteps; }
    void setNumSteps(int steps) { m_numSteps = steps; }
    int getStepsDone() const { return m_stepsDone; }
    void setStepsDone(int steps) { m_stepsDone = steps; }
    Ovra::Sprite* getCursorSprite() const { return m_cursorSprite.get(); }
    std::shared_ptr<Ovra::Modifier> getCursorAnimation() const { return m_cursorAnimation.lock(); }

    // "EventObject" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::Sprite> m_cursorSprite;
    bool m_doRender = true;
    bool m_useCustomCursor = true;
    int m_numSteps = 1;
    int m_stepsDone = 0;
    // The one frame animation of the cursor sprite.
    std::weak_ptr<Ovra::Modifier> m_cursorAnimation;
};

} // namespace Cuv
