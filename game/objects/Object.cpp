// Object: construction, copying and destruction, the description, the tick, the actor's
// answers, the pointer states and the order.
#include "objects/Object.h"

#include "actors/Character.h"
#include "actors/SoundPan.h"
#include "customers/Order.h"
#include "level/Level.h"
#include "level/world/Target.h"
#include "lua/LuaCall.h"
#include "lua/LuaConvert.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "objects/ObjectController.h"
#include "objects/PlaySound.h"
#include "scene/SceneHost.h"

#include <span>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

const char* const Object::cursorTypeNames[] = {"arrow",       "hand", "pointHand", "iBeam", "wait",
                                               "appStarting", "help", "dont",      "none",  nullptr};

namespace {

constexpr int HandCursor = 1;

// What the object reads of a description itself, kept from the class library's copy: a
// callback's text would land in the table as it is, and the other keys would run their
// property setters first. The callbacks come first, in the order they are copied; a text
// among them is a Lua expression.
const char* const OwnKeys[] = {"onMouseDown",  "onMouseUp",    "onMouseEnter", "onMouseLeave", "onClick",
                               "onDragStart",  "onDragUpdate", "onDragEnd",    "onWorkStart",  "onWorkUpdate",
                               "onWorkFinish", "onWorkClick",  "onTaskStart",  "onTaskFinish", "workPos",
                               "clickable",    "obstructs",    "stockPos"};
constexpr std::span<const char* const> CallbackKeys(OwnKeys, 14);

LuaVar fieldOf(const LuaVar& desc, const char* key)
{
    return desc.isTable() ? Ovra::LuaTableRef(desc, key).toLuaVar() : LuaVar();
}

void appendPoints(const LuaVar& table, Ovra::OvVector<Ovra::PointI>& points)
{
    if (!table.isTable())
        return;
    for (const Ovra::LuaVarIterator& entry : table) {
        Ovra::PointI point;
        Ovra::pointFromLua(entry.value(), point);
        points.pushBack(point);
    }
}

} // namespace

Object::Object() : m_cursorRequest(HandCursor, this)
{
    setLuaClass("Object");
}

Object::Object(const Object& other)
    : SpriteExt(other), Actor(), m_workPos(other.m_workPos), m_obstructs(other.m_obstructs),
      m_selected(other.m_selected), m_clickable(other.m_clickable), m_doHighlight(other.m_doHighlight),
      m_cursorRequest(HandCursor, this), m_highlightState(other.m_highlightState),
      m_highlightValue(other.m_highlightValue), m_highlightTargetAlpha(other.m_highlightTargetAlpha),
      m_highlightSound(other.m_highlightSound)
{
    m_stock.value = other.m_stock.value;
    m_stock.displayed = other.m_stock.displayed;
    m_stock.minimum = other.m_stock.minimum;
    m_stock.maximum = other.m_stock.maximum;
    m_stock.bounded = other.m_stock.bounded;
    setLuaClass("Object");
}

Object::~Object()
{
    if (m_controller)
        m_controller->removeObject(this);
    // Balloons listed by scripts leave the tree with the object; other values are skipped.
    const LuaVar& table = getLuaObject();
    if (table.isTable()) {
        const LuaVar dialogs = Ovra::LuaTableRef(table, "messageDialogs").toLuaVar();
        if (dialogs.isTable())
            for (const Ovra::LuaVarIterator& entry : dialogs)
                if (auto* node =
                        Ovra::LuaConvertDetail::castObject<Ovra::GameNode>(entry.value().toCppObject());
                    node && node != this)
                    node->setObsolete(true);
    }
    if (m_stockSprite)
        m_stockSprite->setObsolete(true);
    m_order.reset();
    m_cursorRequest.popIfPushed(Ovra::hostWindow());
    m_stockSprite = nullptr;
    m_stock.pending.clear();
    m_obstructs.clear();
    releaseGridLocks();
    m_positionLock.reset();
    m_controller.reset();
}

// ----- Description and tick ----------------------------------------------------------------

void Object::setup(const LuaVar& desc)
{
    SpriteExt::setup(withoutKeys(desc, OwnKeys));

    if (desc.isTable())
        for (const char* key : CallbackKeys)
            Ovra::copyLuaCallback(key, getLuaObject(), desc);

    const LuaVar workPos = fieldOf(desc, "workPos");
    if (workPos.isTable())
        Ovra::pointFromLua(workPos, m_workPos);
    else if (m_workPos == PointF{})
        m_workPos = {getWorldX(), getWorldY()};

    const LuaVar clickable = fieldOf(desc, "clickable");
    if (clickable.isBoolean())
        getController()->setClickable(clickable.toBool());

    const LuaVar obstructs = fieldOf(desc, "obstructs");
    if (obstructs.isTable()) {
        appendPoints(obstructs, m_obstructs);
        onPositionChanged();
    }

    const LuaVar stockPos = fieldOf(desc, "stockPos");
    if (stockPos.isTable()) {
        PointF at;
        Ovra::pointFromLua(stockPos, at);
        createStockSprite(at);
    }

    createOrder(LuaVar());
}

void Object::tick(int elapsedMs)
{
    SpriteExt::tick(elapsedMs);
    updateTasks(elapsedMs);
    updateHighlight(elapsedMs);
}

// ----- Actor -------------------------------------------------------------------------------

Target Object::getWorkTarget() const
{
    return Target::atPoint(m_workPos);
}

PointF Object::getFloorPosition() const
{
    return {getGroundX(), getGroundY()};
}

void Object::onCreate()
{}

void Object::onLink()
{}

void Object::handleTrigger(const utf8string& /*name*/, const LuaVar& /*data*/)
{}

Ovra::CornerRect Object::getTreeBounds(const Ovra::GameNode* node) const
{
    return getSubtreeBounds(node, true);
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

bool Object::cpp_onClick()
{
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

ObjectController* Object::getController()
{
    if (!m_controller) {
        m_controller = std::make_shared<ObjectController>();
        m_controller->addObject(this);
    }
    return m_controller.get();
}

void Object::setHighlightState(int state)
{
    if (state == m_highlightState)
        return;
    m_highlightState = state;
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
    if (!m_cursorRequest.active) {
        m_cursorRequest.cursorType = index;
        return;
    }
    Ovra::GameWindow* window = Ovra::hostWindow();
    m_cursorRequest.pop(window);
    m_cursorRequest.cursorType = index;
    m_cursorRequest.push(window);
}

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

void Object::updateHighlight(int /*elapsedMs*/)
{}

void Object::calcMessagePosition()
{}

// ----- Obstructions and order -------------------------------------------------------------

void Object::setObstructs(const LuaVar& offsets)
{
    m_obstructs.clear();
    appendPoints(offsets, m_obstructs);
    onPositionChanged();
}

Order* Object::createOrder(const LuaVar& desc)
{
    auto order = std::make_shared<Order>();
    if (desc.toBool())
        order->setup(desc);
    else
        order->addEmptyStep();
    m_order = order;
    return m_order.get();
}

void Object::updateOrderOverhead()
{}

} // namespace Cuv
