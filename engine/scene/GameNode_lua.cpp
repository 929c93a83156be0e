// The node's Lua class "GameNode": its properties and methods, the checks of their arguments,
// and the game tree's global table.
#include "scene/GameNode.h"

#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaWrapper.h"
#include "scene/SceneHost.h"

#include <memory>

namespace Ovra {

namespace {

// Publishes nodes to Lua: registerLuaClass builds the class table and binds properties and
// methods, most through helpers that also demand a node as self. Calls from scripts then land in
// the lua... methods, which check arguments, report a bad one by its number (self is 1) and return
// before the tree is touched; only then do they call the plain tree functions. The animation
// functions take self as an ordinary parameter instead, because they must first ask whether the
// host has an animation tree and stay silent if not. The game tree's own table becomes a global
// separately, in publishAsGlobal.
const char* const LinkCycleText = "A node cannot be linked below itself or its descendants.";

// Members bound directly report a call without a node as self (-100) and yield nil.
template <typename F> LuaVar method(LuaVar& cls, const char* name, F function)
{
    LuaVar bound = bindMethod(cls, name, function);
    requireSelf(bound);
    return bound;
}

// Binds one function twice, as the property and under its method name, so n.x and n:getX() share
// the same check of self.
template <typename F> void getter(LuaVar& cls, const char* property, const char* methodName, F function)
{
    requireSelf(bindGetter(cls, property, methodName, function));
}

template <typename F> void setter(LuaVar& cls, const char* property, const char* methodName, F function)
{
    requireSelf(bindSetter(cls, property, methodName, function));
}

// A method taking x and y, also by name from one table.
template <typename F> void pointMethod(LuaVar& cls, const char* name, F function)
{
    const LuaVar bound = method(cls, name, function);
    // Names are given in argument order, with an empty one standing for self. This is what lets
    // n:toNodeLocal({ x = 6, y = 7 }) work like n:toNodeLocal(6, 7).
    if (LuaWrapperBase* wrapper = bound.isCFunction() ? wrapperOf(bound) : nullptr) {
        wrapper->addParam("");
        wrapper->addParam("x");
        wrapper->addParam("y");
    }
}

// A property scripts may not write, its setter also under its method name.
void readOnly(LuaVar& cls, const char* property, const char* methodName)
{
    // Must come first: it puts the refusing setter in the class's table of setters, from where the
    // next line copies it. n.parent = lone and n:setParent(lone) thus give the same report.
    bindReadOnly(cls, property);
    cls[methodName] = LuaTableRef(cls.getSetters(), property).toLuaVar();
}

} // namespace

// Makes a new table on each read, so a script that writes to l.x after l = n.location does not
// move the node.
LuaVar GameNode::luaGetLocation() const
{
    return pointToLuaTable({getX(), getY()});
}

// Sets both coordinates in every case: { 5 } moves the node to (5, 0) and { y = 7 } to (0, 7),
// whatever it had before.
void GameNode::luaSetLocation(const LuaVar& value)
{
    // A coordinate the value does not give is 0.
    PointF point;
    pointFromLua(value, point);
    setLocation(point.x, point.y);
}

LuaVar GameNode::luaGetScreenLocation() const
{
    return pointToLuaTable(getScreenLocation());
}

void GameNode::luaSetOnTick(const LuaVar& value)
{
    m_onTick = value;
    // Assigning nil also silences a class's onTick: the node then runs only its native step. This
    // is why the flag is stored apart from the value, which is nil both before any assignment and
    // after this one.
    m_probeOnTick = !value.isNil();
}

LuaVar GameNode::luaGetOnTick() const
{
    if (!m_onTick.isNil())
        return m_onTick;
    // A node's metatable is its Lua class, so with nothing stored the class's function is
    // answered, even after nil was assigned.
    const LuaVar cls = getLuaObject().getMetatable();
    return cls.isTable() ? LuaTableRef(cls, "onTick").toLuaVar() : LuaVar();
}

GameNode* GameNode::luaGetNext(GameNode* bound)
{
    return next(this, bound);
}

// Anything but a table is reported here, whereas addChild answers nil without a report.
GameNode* GameNode::luaNewChild(const LuaVar& desc)
{
    if (!desc.isTable()) {
        LuaWrapperBase::reportHostError(2, "Missing new child description.");
        return nullptr;
    }
    return addChildFrom(desc);
}

GameNode* GameNode::luaAddChild(const LuaVar& value)
{
    // The object is tried before the table because a node's Lua value can itself be a table and
    // would otherwise be read as a description.
    if (auto* child = dynamic_cast<GameNode*>(value.toCppObject())) {
        if (child->isSelfOrAncestorOf(this)) {
            LuaWrapperBase::reportHostError(2, LinkCycleText);
            return nullptr;
        }
        // The child keeps its local position: x = 5 below a parent at screen x 100 shows at 105.
        return adoptChild(child);
    }
    return value.isTable() ? addChildFrom(value) : nullptr;
}

void GameNode::luaBecomeChildOf(GameNode* newParent)
{
    if (!newParent) {
        LuaWrapperBase::reportHostError(2, "Missing 'parent'.");
        return;
    }
    // Here this node is the one that moves, so the test runs the other way round from luaAddChild:
    // the new parent must not be this node or lie below it.
    if (isSelfOrAncestorOf(newParent)) {
        LuaWrapperBase::reportHostError(2, LinkCycleText);
        return;
    }
    becomeChildOf(this, newParent, false);
}

void GameNode::luaBringToFront()
{
    if (!m_parent) {
        LuaWrapperBase::reportHostError(1, "This node doesn't have a parent.");
        return;
    }
    // Relinks under the same parent, the last child being the front. Done in the same frame as
    // removeFromParent, it keeps the node in the tree.
    linkAsLastChild(this, m_parent);
}

void GameNode::luaSendToBack()
{
    if (!m_parent) {
        LuaWrapperBase::reportHostError(1, "This node doesn't have a parent.");
        return;
    }
    insertAsFirstChild(this, m_parent);
}

// The shared check for both sibling moves; it reports the reason itself, so callers just do
// nothing on false.
bool GameNode::canMoveNextTo(GameNode* sibling) const
{
    if (!sibling) {
        LuaWrapperBase::reportHostError(2, "Missing 'sibling'.");
        return false;
    }
    // Needs its own test, as the cycle check below would let it through: a node is not an ancestor
    // of its own parent.
    if (sibling == this) {
        LuaWrapperBase::reportHostError(2, "A node cannot be moved relative to itself.");
        return false;
    }
    if (!sibling->m_parent) {
        LuaWrapperBase::reportHostError(2, "The sibling has no parent.");
        return false;
    }
    // The node would become a child of the sibling's parent, so that parent is what must not be
    // this node or lie below it. The null check above has to stay ahead of this.
    if (isSelfOrAncestorOf(sibling->m_parent)) {
        LuaWrapperBase::reportHostError(2, LinkCycleText);
        return false;
    }
    return true;
}

// Behind means earlier among the children: with a, b, c, moving c behind a gives c, a, b.
void GameNode::luaMoveBehind(GameNode* sibling)
{
    if (canMoveNextTo(sibling))
        moveBehind(this, sibling);
}

void GameNode::luaMoveInFrontOf(GameNode* sibling)
{
    if (canMoveNextTo(sibling))
        moveInFrontOf(this, sibling);
}

LuaVar GameNode::luaToNodeLocal(float x, float y) const
{
    return pointToLuaTable(toNodeLocal(x, y));
}

LuaVar GameNode::luaToLocal(float x, float y) const
{
    return pointToLuaTable(toLocal(x, y));
}

// With the root at x = 10 and the node at x = 5, the point x = 1 becomes 16.
LuaVar GameNode::luaToNodeGlobal(float x, float y) const
{
    return pointToLuaTable(toNodeGlobal(x, y));
}

LuaVar GameNode::luaToGlobal(float x, float y) const
{
    return pointToLuaTable(toGlobal(x, y));
}

GameNode* GameNode::luaChild(const LuaVar& value)
{
    // A name searches recursively; {name} too, {name, flag} as the flag says.
    if (value.isString())
        return findChild(value.toString(), true);
    const LuaVar name = value.isTable() ? value.getAt(1) : LuaVar();
    if (!name.isString()) {
        LuaWrapperBase::reportHostError(2);
        return nullptr;
    }
    // { 'a' } has length 1 and searches deep; { 'a', false } has length 2 and looks at the direct
    // children only.
    const bool recursive = value.length() < 2 || value.getAt(2).toBool();
    return findChild(name.toString(), recursive);
}

void GameNode::luaCancelAnimations(GameNode* self, const LuaVar& keyword)
{
    if (!hostHasAnimTree())
        return;
    if (!self) {
        LuaWrapperBase::reportHostError(-100);
        return;
    }
    // The keyword is only validated: 'all', 'tree' and 'node' lead to the same call below, as does
    // nil or another value that is not a string.
    if (keyword.isString()) {
        const std::string word = keyword.toString().bytes();
        if (word != "all" && word != "tree" && word != "node") {
            LuaWrapperBase::reportHostError(2, "Unrecognized keyword.");
            return;
        }
    }
    removeAllModifiers(self);
}

LuaVar GameNode::luaBeginAnimation(GameNode* self, const LuaVar& name)
{
    // The sequence lives in the current scene: without scenes there is none to begin.
    if (!hostHasAnimTree() || !sceneHost().beginAnimation)
        return LuaVar();
    if (!self) {
        LuaWrapperBase::reportHostError(-100);
        return LuaVar();
    }
    utf8string sequence("Lua animation");
    if (!self->m_name.empty())
        sequence += " on " + self->m_name;
    // A name from the script replaces the default entirely; a table without a string in front
    // leaves the default in place.
    if (name.isString())
        sequence = name.toString();
    else if (name.isTable() && name.getAt(1).isString())
        sequence = name.getAt(1).toString();
    return sceneHost().beginAnimation(self, sequence);
}

void GameNode::luaBeginSimultaneous(GameNode* self)
{
    if (!hostHasAnimTree())
        return;
    // self is checked though the hook below takes no node, so a call written with a dot is still
    // reported.
    if (!self) {
        LuaWrapperBase::reportHostError(-100);
        return;
    }
    if (sceneHost().beginSimultaneousAnimation)
        sceneHost().beginSimultaneousAnimation();
}

void GameNode::luaEndSimultaneous(GameNode* self)
{
    if (!hostHasAnimTree())
        return;
    if (!self) {
        LuaWrapperBase::reportHostError(-100);
        return;
    }
    if (sceneHost().endSimultaneousAnimation)
        sceneHost().endSimultaneousAnimation(self);
}

void GameNode::luaAddSequentialAnimation(GameNode* self, int index, const LuaVar& step)
{
    if (!hostHasAnimTree())
        return;
    // Checked before self, because the target may come from the step and cannot be looked up
    // without a table.
    if (!step.isTable()) {
        LuaWrapperBase::reportHostError(3, "Missing description table.");
        return;
    }
    // A node named in the step wins over self, so the function can also be called on the class
    // with nil as self.
    auto* node = dynamic_cast<GameNode*>(step.getFirstOf("client|sprite").toCppObject());
    if (!node)
        node = self;
    if (!node) {
        LuaWrapperBase::reportHostError(-100, "Failed to provide self pointer or a 'target' field.");
        return;
    }
    if (sceneHost().addSequentialAnimation)
        sceneHost().addSequentialAnimation(*node, index, step);
}

// Works on setters already bound, so x and y have to be registered first; without the class it
// does nothing.
void GameNode::allowDirectPositionWrites(LuaState* state, const std::type_info& type)
{
    LuaVar cls = getLuaClass("GameNode", state);
    if (cls.isNil())
        return;
    for (const char* property : {"x", "y"})
        allowDirectWrites(cls, property, type);
}

void GameNode::registerLuaClass(LuaState* state)
{
    // The base class has to exist before createLuaClass names it as the parent.
    if (!hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = createLuaClass("GameNode", state, "LuaObject");
    if (cls.isNil())
        return;
    // pushWrapper leaves the function on the Lua stack and popAssign takes it off into the field,
    // so nothing may come between the two.
    pushWrapper(state, std::function<utf8string(LuaVar)>(&objectToString));
    cls["__tostring"].popAssign();

    getter(cls, "x", "getX", &GameNode::getX);
    setter(cls, "x", "setX", &GameNode::setX);
    getter(cls, "y", "getY", &GameNode::getY);
    setter(cls, "y", "setY", &GameNode::setY);
    allowDirectPositionWrites(state, typeid(GameNode));
    getter(cls, "name", "getName", &GameNode::getName);
    setter(cls, "name", "setName", &GameNode::setName);
    getter(cls, "location", "getLocation", &GameNode::luaGetLocation);
    setter(cls, "location", "setLocation", &GameNode::luaSetLocation);
    getter(cls, "screenLocation", "getScreenLocation", &GameNode::luaGetScreenLocation);
    getter(cls, "parentX", "getParentX", &GameNode::parentX);
    getter(cls, "parentY", "getParentY", &GameNode::parentY);
    getter(cls, "screenX", "getScreenX", &GameNode::screenX);
    getter(cls, "screenY", "getScreenY", &GameNode::screenY);
    getter(cls, "suspended", "isSuspended", &GameNode::isSuspended);
    setter(cls, "suspended", "setSuspended", &GameNode::setSuspended);
    getter(cls, "visible", "isVisible", &GameNode::isVisible);
    setter(cls, "visible", "setVisible", &GameNode::setVisible);
    getter(cls, "tag", "getTag", &GameNode::getTag);
    setter(cls, "tag", "setTag", &GameNode::setTag);
    // Write-only: no getter is bound for obsolete.
    setter(cls, "obsolete", "setObsolete", &GameNode::setObsolete);
    setter(cls, "onTick", "setOnTick", &GameNode::luaSetOnTick);
    // Reading answers what the setter stored, or the class's own; no method name of its own.
    requireSelf(bindGetter(cls, "onTick", nullptr, &GameNode::luaGetOnTick));
    getter(cls, "parent", "getParent", &GameNode::getParent);
    readOnly(cls, "parent", "setParent");
    getter(cls, "sibling", "getSibling", &GameNode::getSibling);
    readOnly(cls, "sibling", "setSibling");
    readOnly(cls, "child", "setChild");
    getter(cls, "next", "getNext", &GameNode::luaGetNext);
    getter(cls, "tooltip", "getTooltip", &GameNode::luaGetTooltip);
    readOnly(cls, "tooltip", "setTooltip");

    method(cls, "reset", &GameNode::reset);
    method(cls, "setup", &GameNode::setup);
    method(cls, "tick", &GameNode::tick);
    method(cls, "removeFromParent", &GameNode::luaRemoveFromParent);
    method(cls, "newChild", &GameNode::luaNewChild);
    method(cls, "addChild", &GameNode::luaAddChild);
    method(cls, "becomeChildOf", &GameNode::luaBecomeChildOf);
    method(cls, "bringToFront", &GameNode::luaBringToFront);
    method(cls, "sendToBack", &GameNode::luaSendToBack);
    method(cls, "moveBehind", &GameNode::luaMoveBehind);
    method(cls, "moveInFrontOf", &GameNode::luaMoveInFrontOf);
    method(cls, "removeAllModifiers", &GameNode::luaRemoveAllModifiers);
    pointMethod(cls, "toNodeLocal", &GameNode::luaToNodeLocal);
    pointMethod(cls, "toLocal", &GameNode::luaToLocal);
    pointMethod(cls, "toNodeGlobal", &GameNode::luaToNodeGlobal);
    pointMethod(cls, "toGlobal", &GameNode::luaToGlobal);
    pointMethod(cls, "isInside", &GameNode::isInside);
    method(cls, "child", &GameNode::luaChild);
    method(cls, "getChild", &GameNode::luaChild);
    method(cls, "firstChild", &GameNode::getFirstChild);
    // These five are bound without requireSelf, which would report a missing self even when there
    // is no animation tree; they check self on their own afterwards.
    bindMethod(cls, "cancelAnimations", &GameNode::luaCancelAnimations);
    bindMethod(cls, "beginAnimation", &GameNode::luaBeginAnimation);
    bindMethod(cls, "beginSimultaneousAnimation", &GameNode::luaBeginSimultaneous);
    bindMethod(cls, "endSimultaneousAnimation", &GameNode::luaEndSimultaneous);
    bindMethod(cls, "addSequentialAnimation", &GameNode::luaAddSequentialAnimation);
}

void GameTree::publishAsGlobal(LuaState* state)
{
    if (!state || !state->interpreter() || !getLuaObject().isTable())
        return;
    LuaVar& table = getLuaObject();
    // The global refers to the same table as the node's Lua object, so the functions added below
    // are reachable through gameTree.
    state->getGlobal("gameTree") = table;

    // Accepts the call and does nothing, so scripts that use logVisibleSprites run without an
    // error.
    pushWrapper(state, std::function<void(LuaVar)>([](LuaVar) {}));
    table["logVisibleSprites"].popAssign();

    // Called without the table, it reports the missing self like any bound method.
    pushWrapper(state, std::function<void(LuaVar)>([state](LuaVar self) {
                    if (!self.isTable())
                        LuaWrapperBase::reportError(state, -100, utf8string());
                }));
    table["logAll"].popAssign();
}

} // namespace Ovra
