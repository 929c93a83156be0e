// Object: construction, copying and destruction, the description, the tick, the actor's
// answers and the obstructed offsets.
#include "objects/Object.h"

#include "lua/LuaCall.h"
#include "lua/LuaConvert.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "objects/ObjectController.h"
#include "scene/SceneHost.h"
#include "world/Level.h"
#include "world/Target.h"

#include <span>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::PointF;
using Ovra::utf8string;

// Builds, copies, sets up, ticks and tears down an object of the level. Setup lets the base sprite
// read the description first with the object's own keys held back, then reads those keys itself
// and creates the order last. The tick runs the sprite, then the tasks, then the highlight.
// Obstruction offsets can come from the description or from a later call, and both ways end in
// onPositionChanged, so code that changes them must do the same.
const char* const Object::cursorTypeNames[] = {"arrow",       "hand", "pointHand", "iBeam", "wait",
                                               "appStarting", "help", "dont",      "none",  nullptr};

namespace {

// What the object reads of a description itself, kept from the class library's copy: a
// callback's text would land in the table as it is, and the other keys would run their
// property setters first. The callbacks come first, in the order they are copied; a text
// among them is a Lua expression.
const char* const OwnKeys[] = {"onMouseDown",  "onMouseUp",    "onMouseEnter", "onMouseLeave", "onClick",
                               "onDragStart",  "onDragUpdate", "onDragEnd",    "onWorkStart",  "onWorkUpdate",
                               "onWorkFinish", "onWorkClick",  "onTaskStart",  "onTaskFinish", "workPos",
                               "clickable",    "obstructs",    "stockPos"};
// Covers the first 14 entries, up to onTaskFinish. A callback added to the array must go before
// workPos and raise this count, or the last callback is no longer copied.
constexpr std::span<const char* const> CallbackKeys(OwnKeys, 14);

// Gives nil when the description is no table, so callers need only test the type of the value they
// get.
LuaVar descField(const LuaVar& desc, const char* key)
{
    return desc.isTable() ? Ovra::LuaTableRef(desc, key).toLuaVar() : LuaVar();
}

// Adds to the points already there and never clears them; a caller that wants to replace the list
// must empty it first. Anything but a table adds nothing.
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

Object::Object() : m_cursorRequest(handCursor, this)
{
    setLuaClass("Object");
}

// The Actor part starts fresh and the cursor request is bound to the copy. The controller, the
// order, the stock sprite and the position lock are not taken over, so the two objects do not
// share them.
Object::Object(const Object& other)
    : SpriteExt(other), Actor(), m_workPos(other.m_workPos), m_obstructs(other.m_obstructs),
      m_selected(other.m_selected), m_clickable(other.m_clickable), m_doHighlight(other.m_doHighlight),
      m_cursorRequest(handCursor, this), m_highlightState(other.m_highlightState),
      m_highlightValue(other.m_highlightValue), m_highlightTargetAlpha(other.m_highlightTargetAlpha),
      m_highlightSound(other.m_highlightSound)
{
    // The stock is copied field by field because its pending entries must stay with the source.
    m_stock.value = other.m_stock.value;
    m_stock.displayed = other.m_stock.displayed;
    m_stock.minimum = other.m_stock.minimum;
    m_stock.maximum = other.m_stock.maximum;
    m_stock.bounded = other.m_stock.bounded;
    setLuaClass("Object");
}

Object::~Object()
{
    // The controller is told while the object still holds it; the reference itself is given up
    // last.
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
    // Marking comes before the pointer is cleared below, since afterwards the sprite could no
    // longer be reached from here.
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
    {
        // Lives only as long as this block, so the keys are held back during the base class's
        // setup and no longer.
        const OwnSetupKeys own(*this, OwnKeys);
        SpriteExt::setup(desc);
    }

    if (desc.isTable())
        for (const char* key : CallbackKeys)
            Ovra::copyLuaCallback(key, getLuaObject(), desc);

    // A table wins. Otherwise (0, 0) counts as not set and the object's world position is used,
    // while a work point from an earlier setup or from a copied object is kept.
    const LuaVar workPos = descField(desc, "workPos");
    if (workPos.isTable())
        Ovra::pointFromLua(workPos, m_workPos);
    else if (m_workPos == PointF{})
        m_workPos = {getWorldX(), getWorldY()};

    const LuaVar clickable = descField(desc, "clickable");
    // Reached only for a real boolean; a missing key or another type leaves the clickable state as
    // it was.
    if (clickable.isBoolean())
        getController()->setClickable(clickable.toBool());

    const LuaVar obstructs = descField(desc, "obstructs");
    if (obstructs.isTable()) {
        // Appends, so a second setup with obstructs adds to the earlier points, unlike
        // setObstructs.
        appendPoints(obstructs, m_obstructs);
        onPositionChanged();
    }

    const LuaVar stockPos = descField(desc, "stockPos");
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

// ----- Obstructions -----------------------------------------------------------------------

void Object::setObstructs(const LuaVar& offsets)
{
    // Emptying first makes the call replace the old offsets. A value that is no table therefore
    // leaves the object with none, and the position update still runs.
    m_obstructs.clear();
    appendPoints(offsets, m_obstructs);
    onPositionChanged();
}

} // namespace Cuv
