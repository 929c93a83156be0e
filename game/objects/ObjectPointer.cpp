// Object: the pointer states and their callbacks' defaults, the highlight with its fading
// and additive overlay, the cursor request and the click that retires the object's hint.
#include "objects/Object.h"

#include "modifiers/ModifierBlink.h"
#include "objects/ObjectController.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "player/Hints.h"
#include "player/Player.h"
#include "render/Graphics.h"
#include "render/Renderer.h"
#include "scene/SceneHost.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "world/Level.h"

#include <algorithm>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// The highlight's strength while hovered or pressed, and how many ms a full fade takes.
constexpr float HoverHighlight = 0.3f;
constexpr float FullFadeMs = 200.0f;

} // namespace

void Object::draw(Ovra::Graphics* graphics)
{
    SpriteExt::draw(graphics);
    // The negated comparison turns away a NaN strength as well as zero and negative ones.
    if (!graphics || !m_doHighlight || !(m_highlightValue > 0.0f))
        return;
    // The sprite is set again before the adjustments, because the scale is multiplied onto what
    // the graphics holds at that point. An object alpha of 0.8 at highlight strength 0.25 adds the
    // picture at 0.2.
    graphics->setSprite(*this, getQuad());
    graphics->setScaleX(graphics->getScaleX() * getAdditionalScale());
    graphics->setScaleY(graphics->getScaleY() * getAdditionalScale());
    graphics->setBlendMode(Ovra::Renderer::BlendAdditive);
    graphics->setAlpha(getAlpha() * m_highlightValue);
    graphics->draw();
}

// ----- Pointer -----------------------------------------------------------------------------

bool Object::onMouseDown()
{
    return false;
}

bool Object::onMouseUp()
{
    return false;
}

void Object::onMouseEnter(Object* /*dragged*/)
{}

void Object::onMouseLeave(Object* /*dragged*/)
{}

// Answers false on every path, so a click that retires a hint still counts as not taken. Without a
// level, a hint holder, a flagged entry or a current player nothing is recorded.
bool Object::cpp_onClick()
{
    Hints* hints = currentLevel ? currentLevel->getHints() : nullptr;
    if (!hints)
        return false;
    const utf8string key = getHintId();
    const Hints::Entry* entry = hints->findEntry(key);
    if (entry && entry->retireOnClick)
        if (Player* player = Player::getCurrent())
            player->setNeverShowHint(key);
    return false;
}

bool Object::acceptsDrop(Object* /*dropped*/)
{
    return false;
}

bool Object::onObjectDrop(Object* /*dropped*/)
{
    return false;
}

bool Object::onDragStart(float /*x*/, float /*y*/)
{
    return false;
}

void Object::onDragUpdate(float /*x*/, float /*y*/)
{}

bool Object::onDragEnd(Object* /*target*/)
{
    return false;
}

bool Object::onMessageClick(const utf8string& /*first*/, const utf8string& /*second*/)
{
    return false;
}

// The controller is made on the first request and holds this object before anyone else sees it, so
// callers need no null check.
ObjectController* Object::getController()
{
    if (!m_controller) {
        m_controller = std::make_shared<ObjectController>();
        m_controller->addObject(this);
    }
    return m_controller.get();
}

iPointerGroup* Object::getPointerGroup()
{
    return getController();
}

void Object::setHighlightState(int state)
{
    if (state == m_highlightState)
        return;
    m_highlightState = state;
    // The sound follows any change to state 1, so going from pressed (2) back to hovered (1) plays
    // it again. Repeating state 1 has already returned above.
    if (state == 1 && !m_highlightSound.empty())
        playSound(m_highlightSound, 1.0f, calcSoundPan(getScreenLocation().x), 1.0f);
    updateAppearance();
}

void Object::setSelectedState(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateAppearance();
}

void Object::updateAppearance()
{
    const bool wanted = m_clickable && (m_highlightState == 1 || m_highlightState == 2);
    if (wanted)
        m_cursorRequest.pushIfNotPushed(Ovra::hostWindow());
    else
        m_cursorRequest.popIfPushed(Ovra::hostWindow());
}

void Object::setCursorTypeIndex(int index)
{
    // An active request has to be popped under the type it was pushed with. Changing the type
    // first would take back a request of the new type and leave the old one standing with the
    // window.
    if (!m_cursorRequest.active) {
        m_cursorRequest.cursorType = index;
        return;
    }
    Ovra::GameWindow* window = Ovra::hostWindow();
    m_cursorRequest.pop(window);
    m_cursorRequest.cursorType = index;
    m_cursorRequest.push(window);
}

// Turning the highlight off acts on state 1 alone: a pressed object (2) stays pressed. This path
// writes the state directly, so no highlight sound plays.
void Object::setHighlighted(bool highlighted)
{
    if (highlighted == (m_highlightState == 1))
        return;
    m_highlightState = highlighted ? 1 : 0;
    updateAppearance();
}

void Object::setDown(bool down)
{
    if (down == (m_highlightState == 2))
        return;
    m_highlightState = down ? 2 : 0;
    updateAppearance();
}

void Object::setIsInside(const LuaVar& test)
{
    getLuaObject().rawSet("isInside", test);
    m_isInsideProbe = true;
}

void Object::releaseCursorRequest()
{
    m_cursorRequest.popIfPushed(Ovra::hostWindow());
}

void Object::resetInputState()
{
    SpriteExt::resetInputState();
    releaseCursorRequest();
}

// The checks run by precedence: story mode darkens everything, selection beats hover, and hover or
// press beats the hero's pending work. A selected object under the pointer therefore pulses
// instead of holding 0.3.
float Object::chooseHighlightTarget() const
{
    const Level* level = currentLevel.get();
    if (level && level->inStoryMode())
        return 0.0f;
    // Without a level nothing pulses.
    const Ovra::ModifierBlink* blink = level ? level->getHighlightBlink() : nullptr;
    const float pulse = blink ? blink->getCurrentAlpha() : 0.0f;
    if (m_selected)
        return pulse;
    if (m_highlightState == 1 || m_highlightState == 2)
        return HoverHighlight;
    const TaskSystem* taskSystem = level ? level->getTaskSystem() : nullptr;
    const Actor* hero = level ? level->getHero<Object>() : nullptr;
    if (taskSystem && hero && taskSystem->findPendingTaskFor([this, hero](Task* task) {
            return task->getActor() == hero && TaskSystem::isWorkTaskOnObject(task, this);
        }))
        return pulse;
    return 0.0f;
}

void Object::updateHighlight(int elapsedMs)
{
    const float target = chooseHighlightTarget();
    // The target is written anew on each update, so a value set from outside lasts until the next
    // one.
    m_highlightTargetAlpha = target;
    if (m_highlightValue == target)
        return;
    // The step is linear and clamped at the target. With 50 ms it is 0.25, so a fade to 0.3 goes
    // 0.25, then 0.3, without overshooting.
    const float step = static_cast<float>(elapsedMs) / FullFadeMs;
    if (target > m_highlightValue)
        m_highlightValue = std::min(m_highlightValue + step, target);
    else
        m_highlightValue = std::max(m_highlightValue - step, target);
}

} // namespace Cuv
