// The node: its state, its default operations, the tree operations and coordinates.
#include "scene/GameNode.h"

#include "core/Assert.h"
#include "input/iInputListener.h"
#include "render/GraphicsSettings.h"
#include "scene/SceneHost.h"
#include "scene/iDrawContext.h"

#include <cmath>

namespace Ovra {

namespace {

// Positions closer than this to the parent's origin contribute no translation.
constexpr float kPositionEpsilon = 0.001f;

// The description keys setup reads with their own types.
const char* const NodeKeys[] = {"name", "suspended", "x", "y", "visible", "tag", "children", "onTick"};

} // namespace

GameNode::GameNode(const utf8string& name) : m_name(name)
{
    setLuaClass("GameNode");
}

// The copy takes the position, tag, name and the suspended and visible flags. The list names no
// parent, sibling or child, so the copy does not join the original's tree, and the original's
// m_onTick is not taken over either.
GameNode::GameNode(const GameNode& other)
    : BaseObject(), ToStringable(other), iRefCountImpl(other), LuaObject(other), m_x(other.m_x),
      m_y(other.m_y), m_tag(other.m_tag), m_suspended(other.m_suspended), m_visible(other.m_visible),
      m_name(other.m_name)
{
    setLuaClass("GameNode");
}

GameNode::~GameNode()
{
    // Only a node that was never counted can die while linked (one on the stack, say); its
    // parent must not keep a pointer to it.
    if (m_parent)
        detachFromParent(this);
    // Releasing the children walks up their parent chain to correct the input counts, so it has to
    // happen while this node's members are still intact.
    destroyChildren(this);
    removeAllModifiers(this);
}

// Puts the node's own state back but keeps its place: parent, siblings, children and input count
// are not touched. The callback is cleared both in m_onTick and as a raw field of the Lua table,
// since runScriptTick looks at both. The probe is switched on again, so the next tick looks for an
// onTick of the class.
void GameNode::reset()
{
    m_name = utf8string();
    m_x = 0;
    m_y = 0;
    m_visible = true;
    m_probeOnTick = true;
    m_obsolete = false;
    m_suspended = false;
    m_tag = 0;
    m_onTick = LuaVar();
    if (getLuaObject().isTable())
        getLuaObject().rawSet("onTick", LuaVar(getLuaObject().getState()));
}

// Writes only values that differ from those reset gives, so a plain node yields little more than
// its class. Children and onTick are not written. A desc without a Lua state borrows the node's;
// if it still does not become a table, nothing is written.
void GameNode::writeSetup(LuaVar& desc)
{
    if (!desc.getState())
        desc.setState(getLuaObject().getState());
    desc.ensureTable();
    if (!desc.isTable())
        return;
    const LuaVar& table = getLuaObject();
    if (table.toBool()) {
        // The class a script gave the table under "class", else the class it is an instance
        // of; written under the name the class library registered it by.
        LuaVar cls = LuaTableRef(table, "class").toLuaVar();
        if (!cls.isTable())
            cls = table.getMetatable();
        if (cls.isTable()) {
            // className is tried first and the raw __name second. A class with neither as a string
            // leaves desc without a class entry.
            LuaVar name = LuaTableRef(cls, "className").toLuaVar();
            if (!name.isString())
                name = cls.rawGet("__name");
            if (name.isString())
                desc["class"] = name;
        }
    }
    if (!m_name.empty())
        desc["name"] = m_name;
    if (getX() != 0)
        desc["x"] = getX();
    if (getY() != 0)
        desc["y"] = getY();
    if (m_suspended)
        desc["suspended"] = true;
    if (!m_visible)
        desc["visible"] = false;
    if (getTag() != 0)
        desc["tag"] = getTag();
}

// Of the keys in NodeKeys, those missing or of an unfit type leave the node as it was, so setup
// can run again on a live node. Each run adds the listed children to the ones already there.
void GameNode::setup(const LuaVar& desc)
{
    {
        const OwnSetupKeys own(*this, NodeKeys);
        LuaObject::setup(desc);
    }
    if (!desc.isTable())
        return;
    desc.readString("name", m_name);
    float number = 0;
    if (desc.readFloat("x", number))
        setX(number);
    if (desc.readFloat("y", number))
        setY(number);
    desc.readBool("suspended", m_suspended);
    bool flag = false;
    if (desc.readBool("visible", flag))
        setVisible(flag);
    int tag = 0;
    if (desc.readInt("tag", tag))
        setTag(tag);
    const LuaVar children = LuaTableRef(desc, "children").toLuaVar();
    if (children.isTable()) {
        for (const LuaVarIterator& entry : children)
            if (entry.value().isTable())
                addChildFrom(entry.value());
    }
    const LuaVar onTick = LuaTableRef(desc, "onTick").toLuaVar();
    // The probe has to be on as well, or runTick would go straight to the native tick and the
    // stored callback would not be called.
    if (onTick.isCallable()) {
        m_onTick = onTick;
        m_probeOnTick = true;
    }
}

GameNode* GameNode::addChildFrom(const LuaVar& desc)
{
    ObjectFactory* factory = hostObjectFactory();
    if (!factory)
        return nullptr;
    // The factory's reference goes when this returns; the tree keeps its own.
    const SmartPtr<GameNode> child = factory->createAs<GameNode>(desc);
    return child ? addChild(child) : nullptr;
}

const std::shared_ptr<ClipShape>& GameNode::getClipShape()
{
    // The function returns a reference, so the null pointer has to outlive the call. Nodes that
    // use this default share the one static.
    static const std::shared_ptr<ClipShape> none;
    return none;
}

void GameNode::draw(Graphics*)
{}

float GameNode::getX() const
{
    return m_x;
}

void GameNode::setX(float x)
{
    m_x = x;
}

float GameNode::getY() const
{
    return m_y;
}

void GameNode::setY(float y)
{
    m_y = y;
}

void GameNode::setLocation(float x, float y)
{
    setX(x);
    setY(y);
}

PointF GameNode::getLocation() const
{
    return {getX(), getY()};
}

PointF GameNode::getTopLeft() const
{
    return getLocation();
}

PointF GameNode::getCenter() const
{
    return getLocation();
}

PointF GameNode::getGlobalTopLeft() const
{
    return getScreenLocation();
}

PointF GameNode::getGlobalCenter() const
{
    return getScreenLocation();
}

RectF GameNode::getBounds() const
{
    RectF bounds;
    bounds.x = getX();
    bounds.y = getY();
    return bounds;
}

PointF GameNode::toLocal(float x, float y) const
{
    return toNodeLocal(x, y);
}

// Gives the translation from the parent's space into this node's, the inverse of
// getLocalToParentMatrix. At (12, 34) it stores -12 and -34, so the parent's point (20, 40)
// becomes (8, 6). Only m2 and m5 are written, so the caller has to pass an identity matrix. False
// means the node adds nothing and the matrix is unchanged.
bool GameNode::getParentToLocalMatrix(Matrix3x3& matrix) const
{
    const float x = getX();
    const float y = getY();
    if (std::fabs(x) <= kPositionEpsilon && std::fabs(y) <= kPositionEpsilon)
        return false;
    matrix.m2 = -x;
    matrix.m5 = -y;
    return true;
}

PointF GameNode::toGlobal(float x, float y) const
{
    return toNodeGlobal(x, y);
}

bool GameNode::getLocalToParentMatrix(Matrix3x3& matrix) const
{
    const float x = getX();
    const float y = getY();
    // Both coordinates must be near zero to skip the matrix; a node at x = 0, y = 5 still needs
    // one.
    if (std::fabs(x) <= kPositionEpsilon && std::fabs(y) <= kPositionEpsilon)
        return false;
    matrix.m2 = x;
    matrix.m5 = y;
    return true;
}

CornerRect GameNode::getTransformedBounds(const Matrix3x3&) const
{
    return CornerRect::empty();
}

bool GameNode::isInside(float, float) const
{
    return false;
}

int GameNode::getTag() const
{
    return m_tag;
}

void GameNode::setTag(int tag)
{
    m_tag = tag;
}

GameNode* GameNode::addChild(const SmartPtr<GameNode>& child)
{
    return adoptChild(child.get());
}

// A null child returns null quietly. The link check is made here as well as in linkAsLastChild,
// because that one returns nothing and the caller has to learn of a refusal through the null
// result. The returned pointer carries no reference for the caller; the tree holds its own.
GameNode* GameNode::adoptChild(GameNode* child)
{
    if (!child)
        return nullptr;
    if (!canLinkBelow(child, this))
        return nullptr;
    linkAsLastChild(child, this);
    return child;
}

// Marking does not remove the node; it leaves when purgeObsolete next reaches it, led down by the
// marks on its ancestors. Clearing the flag leaves those marks standing, which costs one walk that
// finds nothing.
void GameNode::setObsolete(bool obsolete)
{
    m_obsolete = obsolete;
    if (obsolete)
        markPurgeAbove(this);
}

void GameNode::setVisible(bool visible)
{
    m_visible = visible;
}

bool GameNode::hasTooltip() const
{
    return false;
}

bool GameNode::isInputListener() const
{
    return false;
}

void GameNode::resetInputState()
{}

iInputListener* GameNode::getInputListener()
{
    // Only the answer counts: a listener class that answers false takes no input.
    return isInputListener() ? dynamic_cast<iInputListener*>(this) : nullptr;
}

void GameNode::handleCommand(const utf8string&, GameNode*)
{}

LuaTableRef GameNode::getCommandCallback()
{
    return LuaTableRef(LuaVar(), "");
}

// The work is done by a hook of the scene host. Without that hook the answer is a null modifier,
// so callers have to allow for one.
std::shared_ptr<Modifier> GameNode::addAnimationStep(AnimTree& animation, const LuaVar& step, int durationMs)
{
    const SceneHost& host = sceneHost();
    return host.addNodeAnimationStep ? host.addNodeAnimationStep(*this, animation, step, durationMs)
                                     : nullptr;
}

void GameNode::tick(int)
{}

utf8string GameNode::toString() const
{
    if (m_name.empty())
        return ToStringable::toString();
    return ToStringable::toString() + "\"" + m_name + "\" ";
}

utf8string GameNode::toShortString() const
{
    if (m_name.empty())
        return ToStringable::toShortString();
    return ToStringable::toShortString() + " \"" + m_name + "\"";
}

// Searches depth first, so with recursive set a match deep below the first child wins over a
// direct child further along the list. An obsolete child is passed over with all that hangs below
// it, as if the purge had already taken it. The node itself is not compared.
GameNode* GameNode::findChild(const utf8string& name, bool recursive) const
{
    for (GameNode* child = m_firstChild; child; child = child->m_sibling) {
        if (child->m_obsolete)
            continue;
        if (child->m_name.bytes() == name.bytes())
            return child;
        if (recursive) {
            if (GameNode* found = child->findChild(name, true))
                return found;
        }
    }
    return nullptr;
}

bool GameNode::isSelfOrAncestorOf(const GameNode* node) const
{
    for (; node; node = node->m_parent)
        if (node == this)
            return true;
    return false;
}

// ----- Coordinates ---------------------------------------------------------------------------

bool GameNode::getLocalToAncestorMatrix(Matrix3x3& matrix, const GameNode* ancestor, bool includeSelf) const
{
    // The result maps into the space of ancestor, whose own transform is left out. A null
    // ancestor, or one that is not above this node, carries the walk to the root.
    bool changed = false;
    for (const GameNode* node = includeSelf ? this : m_parent; node && node != ancestor;
         node = node->m_parent) {
        Matrix3x3 local;
        if (node->getLocalToParentMatrix(local)) {
            // Each step up multiplies on the left, so the node's own transform acts on a point
            // first and the outermost one last. The caller's matrix is extended, not replaced.
            matrix = local * matrix;
            changed = true;
        }
    }
    return changed;
}

bool GameNode::getAncestorToLocalMatrix(Matrix3x3& matrix, const GameNode* ancestor, bool includeSelf) const
{
    bool changed = false;
    for (const GameNode* node = includeSelf ? this : m_parent; node && node != ancestor;
         node = node->m_parent) {
        Matrix3x3 inverse;
        if (node->getParentToLocalMatrix(inverse)) {
            // Here each step up multiplies on the right. For a node N below R this gives
            // inverse(N) * inverse(R), so a point from outside passes through R's inverse first.
            matrix = matrix * inverse;
            changed = true;
        }
    }
    return changed;
}

float GameNode::screenX() const
{
    return getScreenLocation().x;
}

float GameNode::screenY() const
{
    return getScreenLocation().y;
}

// The node's origin (0, 0) maps to the translation part of the matrix, so no point needs
// transforming. A plain node at (400, 300) below a plain parent at (12, 34) gives (412, 334).
PointF GameNode::getScreenLocation() const
{
    Matrix3x3 matrix;
    getLocalToAncestorMatrix(matrix, nullptr, true);
    return {matrix.m2, matrix.m5};
}

float GameNode::parentX() const
{
    return m_parent ? m_parent->screenX() : 0.0f;
}

float GameNode::parentY() const
{
    return m_parent ? m_parent->screenY() : 0.0f;
}

PointF GameNode::toNodeGlobal(float x, float y) const
{
    Matrix3x3 matrix;
    if (getLocalToAncestorMatrix(matrix, nullptr, true))
        matrix.transformPoint(x, y);
    return {x, y};
}

PointF GameNode::toNodeLocal(float x, float y) const
{
    Matrix3x3 matrix;
    if (getAncestorToLocalMatrix(matrix, nullptr, true))
        matrix.transformPoint(x, y);
    return {x, y};
}

CornerRect GameNode::getSubtreeBounds(const GameNode* ancestor, bool includeSelf) const
{
    Matrix3x3 parentToTarget;
    if (!(ancestor == this && !includeSelf) && m_parent)
        m_parent->getLocalToAncestorMatrix(parentToTarget, ancestor, true);
    return measure(this, parentToTarget, includeSelf);
}

// includeSelf matters for the top node only; the recursion passes true for each child.
// getTransformedBounds is handed the matrix of the parent's space, whereas the children need the
// node's own transform on top, made once for all of them. Obsolete children are left out, but
// visibility is not tested here.
CornerRect GameNode::measure(const GameNode* node, const Matrix3x3& parentToTarget, bool includeSelf)
{
    CornerRect bounds;
    if (includeSelf)
        bounds.unite(node->getTransformedBounds(parentToTarget));
    if (!node->m_firstChild)
        return bounds;
    Matrix3x3 toTarget = parentToTarget;
    Matrix3x3 local;
    if (node->getLocalToParentMatrix(local))
        toTarget = parentToTarget * local;
    for (const GameNode* child = node->m_firstChild; child; child = child->m_sibling)
        if (!child->m_obsolete)
            bounds.unite(measure(child, toTarget, true));
    return bounds;
}

// ----- Tree operations -----------------------------------------------------------------------

bool GameNode::canLinkBelow(const GameNode* node, const GameNode* parent)
{
    OVRA_ASSERT_OR_RETURN(node && parent, "a node and a parent are needed to link", false);
    // A loop in the parent chain would make the walks that climb to the root run forever, so a
    // parent that is the node itself or lies below it is refused.
    OVRA_ASSERT_OR_RETURN(!node->isSelfOrAncestorOf(parent),
                          "a node cannot be linked below itself or its descendants", false);
    return true;
}

// Needs a child whose m_sibling is null, as unlink leaves it, because the child becomes the end of
// the list. m_lastChild spares a walk along the siblings. Setting m_parent and updating the counts
// is left to the caller.
void GameNode::appendChild(GameNode* child)
{
    if (!m_firstChild)
        m_firstChild = child;
    else
        m_lastChild->m_sibling = child;
    m_lastChild = child;
}

void GameNode::noteLinked(GameNode* node)
{
    // unlink has cleared the node's own mark, but descendants may still be obsolete. The new
    // ancestors then need the mark, or a purge from the root would stop above them.
    if (node->m_obsolete || node->m_purgeBelow)
        markPurgeAbove(node);
    // hasInputState is asked once, at the first link, and the node counts itself then. Later moves
    // carry the stored count along.
    if (!node->m_inputSelfKnown) {
        node->m_inputSelfKnown = true;
        if (node->hasInputState())
            ++node->m_inputNodes;
    }
    // The count covers the node and its subtree: linking a branch with 3 input nodes adds 3 to
    // each new ancestor. m_parent has to be set before this runs.
    if (const int count = node->m_inputNodes)
        for (GameNode* above = node->m_parent; above; above = above->m_parent)
            above->m_inputNodes += count;
}

void GameNode::markPurgeAbove(GameNode* node)
{
    // A marked node's ancestors are marked already, unless a purge is under way above it: it
    // clears a node's mark before it looks below, so the rest of the chain is marked again.
    for (GameNode* above = node->m_parent; above && !above->m_purgeBelow; above = above->m_parent)
        above->m_purgeBelow = true;
}

// Has to run while m_parent still leads to the old ancestors. The node keeps its own count, so
// noteLinked can add the same number elsewhere.
void GameNode::countInputOnUnlink(GameNode* node)
{
    if (const int count = node->m_inputNodes)
        for (GameNode* above = node->m_parent; above; above = above->m_parent)
            above->m_inputNodes -= count;
}

// Takes a node that has a parent out of the sibling list without touching its reference count: the
// reference the tree held passes to the caller.
void GameNode::detachFromParent(GameNode* node)
{
    countInputOnUnlink(node);
    GameNode* parent = node->m_parent;
    GameNode* before = nullptr;
    if (parent->m_firstChild == node) {
        parent->m_firstChild = node->m_sibling;
    } else {
        before = parent->m_firstChild;
        while (before && before->m_sibling != node)
            before = before->m_sibling;
        if (before)
            before->m_sibling = node->m_sibling;
    }
    // before is still null when the node was the first child, so removing an only child leaves
    // both ends of the list null.
    if (parent->m_lastChild == node)
        parent->m_lastChild = before;
    node->m_parent = nullptr;
    node->m_sibling = nullptr;
}

// On return the caller owns one reference in either case: a linked node hands over the tree's, and
// a parentless one is retained. The link functions pass it on to the new parent, so a move within
// the tree leaves the count as it was. Whoever unlinks without linking again has to release it.
void GameNode::unlink(GameNode* node)
{
    OVRA_ASSERT_OR_RETURN(node, "no node to unlink");
    node->setObsolete(false);
    if (!node->m_parent) {
        node->retain();
        return;
    }
    detachFromParent(node);
}

// The check comes before unlink, so a refused node stays where it was. Linking to the present
// parent moves the node to the end: with children a, b, c, linking a gives b, c, a.
void GameNode::linkAsLastChild(GameNode* node, GameNode* parent)
{
    if (!canLinkBelow(node, parent))
        return;
    unlink(node);
    node->m_parent = parent;
    parent->appendChild(node);
    noteLinked(node);
    node->setObsolete(false);
}

void GameNode::insertAsFirstChild(GameNode* node, GameNode* parent)
{
    if (!canLinkBelow(node, parent))
        return;
    // Has to come before m_firstChild is read. A node that is already the first child would
    // otherwise become its own sibling, and the list would not end.
    unlink(node);
    node->m_parent = parent;
    node->m_sibling = parent->m_firstChild;
    parent->m_firstChild = node;
    if (!parent->m_lastChild)
        parent->m_lastChild = node;
    noteLinked(node);
    node->setObsolete(false);
}

// In front means directly after the sibling in the list, so the node is drawn later and on top of
// it. From a, b, c, moving a in front of c gives b, c, a. A null sibling or a node already in
// place changes nothing and raises no assertion.
void GameNode::moveInFrontOf(GameNode* node, GameNode* sibling)
{
    if (!sibling || (node && sibling->m_sibling == node))
        return;
    OVRA_ASSERT_OR_RETURN(node != sibling, "a node cannot be moved in front of itself");
    OVRA_ASSERT_OR_RETURN(sibling->m_parent, "the sibling to move in front of has no parent");
    if (!canLinkBelow(node, sibling->m_parent))
        return;
    unlink(node);
    node->m_parent = sibling->m_parent;
    node->m_sibling = sibling->m_sibling;
    sibling->m_sibling = node;
    // If the sibling was last, the node now ends the list. Without this update the next
    // appendChild would overwrite the sibling's link and cut the node off.
    if (node->m_parent->m_lastChild == sibling)
        node->m_parent->m_lastChild = node;
    noteLinked(node);
    node->setObsolete(false);
}

// Behind means directly before the sibling, so the node is drawn first. From a, b, c, moving c
// behind a gives c, a, b.
void GameNode::moveBehind(GameNode* node, GameNode* sibling)
{
    OVRA_ASSERT_OR_RETURN(node && sibling, "a node and a sibling are needed to move behind");
    if (node->m_sibling == sibling)
        return;
    OVRA_ASSERT_OR_RETURN(node != sibling, "a node cannot be moved behind itself");
    OVRA_ASSERT_OR_RETURN(sibling->m_parent, "the sibling to move behind has no parent");
    if (!canLinkBelow(node, sibling->m_parent))
        return;
    unlink(node);
    GameNode* parent = sibling->m_parent;
    node->m_parent = parent;
    node->m_sibling = sibling;
    if (parent->m_firstChild == sibling) {
        parent->m_firstChild = node;
    } else {
        GameNode* before = parent->m_firstChild;
        // The loop needs no null test: the sibling is linked and is not the first child, so some
        // child comes before it. m_lastChild needs no update either, as the sibling still follows
        // the node.
        while (before->m_sibling != sibling)
            before = before->m_sibling;
        before->m_sibling = node;
    }
    noteLinked(node);
    node->setObsolete(false);
}

// Keeps the node's place on the screen under the new parent: at (412, 334) and moved below a
// parent at (12, 34), it gets the position (400, 300). The difference of the two origins is the
// local position where the parent chain only translates. Both locations are read before the links
// change.
void GameNode::becomeChildOf(GameNode* node, GameNode* newParent, bool first)
{
    if (!canLinkBelow(node, newParent))
        return;
    const PointF own = node->getScreenLocation();
    const PointF parent = newParent->getScreenLocation();
    node->setX(own.x - parent.x);
    node->setY(own.y - parent.y);
    if (first)
        insertAsFirstChild(node, newParent);
    else
        linkAsLastChild(node, newParent);
}

void GameNode::destroyChildren(GameNode* node)
{
    OVRA_ASSERT_OR_RETURN(node, "no node to release the children of");
    // Children go last first. Turning the list round once lets each leave from the front,
    // so a wide node is released in linear time; the ones still waiting stay linked.
    GameNode* reversed = nullptr;
    GameNode* child = node->m_firstChild;
    // The present first child ends the list once it is turned round.
    node->m_lastChild = child;
    while (child) {
        GameNode* following = child->m_sibling;
        child->m_sibling = reversed;
        reversed = child;
        child = following;
    }
    node->m_firstChild = reversed;
    // The first child is read afresh for each step and fully detached before its release. The
    // release may destroy it, and its destructor, finding no parent, does not try to detach it
    // again.
    while (GameNode* first = node->m_firstChild) {
        node->m_firstChild = first->m_sibling;
        if (!node->m_firstChild)
            node->m_lastChild = nullptr;
        countInputOnUnlink(first);
        first->m_parent = nullptr;
        first->m_sibling = nullptr;
        first->release();
    }
}

// Visits parents before children without recursion; the parent and sibling links lead the way
// back. The result is the node at which the visitor stopped, or null. The visitor has to leave its
// node linked, because the walk goes on from there. If a holds a1 and is followed by b, skipping
// the children of a leads straight to b.
GameNode* GameNode::findInSubtree(GameNode* root, const std::function<int(GameNode*)>& visitor)
{
    OVRA_ASSERT_OR_RETURN(visitor, "findInSubtree needs a visitor", nullptr);
    GameNode* node = root;
    while (node) {
        const int result = visitor(node);
        if (result == VisitStop)
            return node;
        if (result != VisitSkipChildren && node->m_firstChild) {
            node = node->m_firstChild;
            continue;
        }
        // Up to the nearest node with a next sibling, never past the root.
        while (node) {
            if (node == root)
                return nullptr;
            if (node->m_sibling) {
                node = node->m_sibling;
                break;
            }
            node = node->m_parent;
        }
    }
    return nullptr;
}

// Gives the following node in parent-first order. bound is tested before the sibling, so the walk
// ends inside its subtree and does not run on into its siblings. A null bound walks to the end of
// the tree.
GameNode* GameNode::next(GameNode* node, const GameNode* bound)
{
    if (!node)
        return nullptr;
    if (node->m_firstChild)
        return node->m_firstChild;
    for (GameNode* current = node; current; current = current->m_parent) {
        if (current == bound)
            return nullptr;
        if (current->m_sibling)
            return current->m_sibling;
    }
    return nullptr;
}

// Climbs from first and returns the nearest node that also contains second. A node counts as its
// own ancestor, so if first is above second, first itself comes back. Separate trees or a null
// node give null.
GameNode* GameNode::findCommonAncestor(GameNode* first, GameNode* second)
{
    for (GameNode* a = first; a; a = a->m_parent)
        if (a->isSelfOrAncestorOf(second))
            return a;
    return nullptr;
}

void GameNode::removeAllModifiers(GameNode* node)
{
    if (node && sceneHost().removeModifiersOf)
        sceneHost().removeModifiersOf(node);
}

// ----- Per-frame walks -----------------------------------------------------------------------

void GameNode::runTick(GameNode* node, int elapsedMs)
{
    // With the probe off, a node without a script step is spared the Lua lookup in each frame.
    if (!node->m_probeOnTick) {
        node->tick(elapsedMs);
        return;
    }
    runScriptTick(node, elapsedMs);
}

// A callback kept in m_onTick goes before the onTick field of the table. If the node has no table,
// or no onTick is found, the probe is switched off and later ticks go straight to the native step
// until, for example, setup or reset switches it on again.
void GameNode::runScriptTick(GameNode* node, int elapsedMs)
{
    const LuaVar& table = node->getLuaObject();
    if (!table.toBool()) {
        node->m_probeOnTick = false;
    } else if (!node->m_onTick.isNil()) {
        // A copy: the call may replace the node's onTick.
        const LuaVar onTick = node->m_onTick;
        onTick.call(table, static_cast<double>(elapsedMs));
    } else {
        // A field the script set raw, else the class's own through the property's getter.
        LuaTableRef onTick(table, "onTick");
        if (onTick.isNil())
            node->m_probeOnTick = false;
        else
            onTick.callMethod(static_cast<double>(elapsedMs));
    }
    // A script step replaces the native one; the call may have cleared the probe.
    if (!node->m_probeOnTick)
        node->tick(elapsedMs);
}

// The suspended and obsolete flags of this node are not tested here, only those of its children in
// updateChildren; the caller decides about the top node.
void GameNode::updateNodeTree(GameNode* node, int elapsedMs)
{
    runTick(node, elapsedMs);
    if (node->m_firstChild)
        updateChildren(node, elapsedMs);
}

void GameNode::updateChildren(GameNode* node, int elapsedMs)
{
    // Each child and the one after it are held while it runs, so a child that unlinks or
    // releases itself neither pulls the list from under the walk nor cuts its later siblings off.
    SmartPtr<GameNode> child(node->m_firstChild);
    while (child) {
        SmartPtr<GameNode> next(child->m_sibling);
        // Skipping a child leaves out its whole subtree, so one suspended node pauses everything
        // below it.
        if (!child->m_suspended && !child->m_obsolete) {
            // updateNodeTree without a call of its own: most nodes are leaves.
            runTick(child.get(), elapsedMs);
            // Read after the tick, so children the node added during its own step are updated in
            // the same pass.
            if (child->m_firstChild)
                updateChildren(child.get(), elapsedMs);
        }
        child = std::move(next);
    }
}

namespace {

// The colour entry a node with drawing settings hands to its children, if any.
bool pushChildrenColor(const GraphicsSettings& settings, iDrawContext& context)
{
    // True tells drawChildren that one entry was pushed and needs one popColor. A value that would
    // change nothing is not pushed: alpha 1 on its own, white for both, or full red, green and
    // blue when alpha is not handed on. A node at alpha 0.5 with just AlphaChildren pushes 0.5.
    const Color& color = settings.getColor();
    const bool colorChildren = settings.hasFlag(GraphicsSettings::ColorChildren);
    const bool alphaChildren = settings.hasFlag(GraphicsSettings::AlphaChildren);
    if (!colorChildren) {
        if (!alphaChildren || color.a == 1.0f)
            return false;
        context.pushAlpha(color.a);
    } else if (alphaChildren) {
        if (color == Color::White)
            return false;
        context.pushColor(color);
    } else {
        if (color.r == 1.0f && color.g == 1.0f && color.b == 1.0f)
            return false;
        context.pushRGB(color.r, color.g, color.b);
    }
    return true;
}

} // namespace

// The node draws before its children, so they appear above it. A hidden or obsolete node takes its
// subtree out of the picture. The clip encloses the node's own drawing as well as its children's.
void GameNode::drawNodeTree(GameNode* node, iDrawContext& context)
{
    if (!node->m_visible || node->m_obsolete)
        return;
    const std::shared_ptr<ClipShape>& clip = node->getClipShape();
    if (clip)
        context.pushClip(*clip);
    node->draw(context.getGraphics());
    if (node->m_firstChild)
        drawChildren(node, context);
    if (clip)
        context.popClip();
}

void GameNode::drawChildren(GameNode* node, iDrawContext& context)
{
    // These record which pushes took place, so that each is matched by one pop whatever mix of
    // settings the node has. The pushes come after the node's own draw and therefore act on the
    // children alone.
    bool transformed = false;
    bool shaded = false;
    bool colored = false;
    // A node with drawing settings hands its transform on only under TransformChildren; the plain
    // translation below is not a fallback for it.
    if (GraphicsSettings* settings = node->getGraphicsSettings()) {
        if (settings->hasFlag(GraphicsSettings::TransformChildren) && settings->hasTransform()) {
            context.pushTransform(settings->getLocalToParent());
            transformed = true;
        }
        if (settings->hasFlag(GraphicsSettings::ShaderChildren) && settings->getShader()) {
            context.pushShader(settings->getShader());
            shaded = true;
        }
        colored = pushChildrenColor(*settings, context);
    } else {
        // A plain node moves its children by its position.
        const float x = node->getX();
        const float y = node->getY();
        if (std::fabs(x) > kPositionEpsilon || std::fabs(y) > kPositionEpsilon) {
            Matrix3x3 translation;
            translation.m2 = x;
            translation.m5 = y;
            context.pushTransform(translation);
            transformed = true;
        }
    }
    for (GameNode* child = node->m_firstChild; child; child = child->m_sibling)
        if (child->m_visible && !child->m_obsolete)
            drawNodeTree(child, context);
    if (colored)
        context.popColor();
    if (transformed)
        context.popTransform();
    if (shaded)
        context.popShader();
}

void GameNode::purgeObsoleteChildren(GameNode* parent)
{
    // One pass over the list that keeps the last child staying, so a child leaves without a
    // search for the one before it and many obsolete siblings cost no more than one each.
    // Cleared first: a node marked obsolete while this runs (by a destructor, say) marks the
    // chain above it again and is purged next time.
    parent->m_purgeBelow = false;
    // With children a, b, c, d where b and d are obsolete, kept is a when b leaves, so a is joined
    // to c. Then kept is c when d leaves, so c ends the list and becomes m_lastChild.
    GameNode* kept = nullptr;
    GameNode* child = parent->m_firstChild;
    while (child) {
        // Only marked branches are entered, and before the child itself is judged, so obsolete
        // nodes deeper down leave ahead of it.
        if (child->m_purgeBelow)
            purgeObsoleteChildren(child);
        GameNode* following = child->m_sibling;
        if (!child->m_obsolete) {
            kept = child;
            child = following;
            continue;
        }
        child->setObsolete(false);
        if (kept)
            kept->m_sibling = following;
        else
            parent->m_firstChild = following;
        if (parent->m_lastChild == child)
            parent->m_lastChild = kept;
        countInputOnUnlink(child);
        child->m_parent = nullptr;
        child->m_sibling = nullptr;
        // Released last, after the links are gone, because this may destroy the child; following
        // was read beforehand for that reason.
        child->release();
        child = following;
    }
}

// Purges below the root first, then the root itself if it is marked. A linked root may no longer
// exist on return, so a caller that goes on using it needs a reference of its own.
void GameNode::purgeObsolete(GameNode* root)
{
    if (root->m_purgeBelow)
        purgeObsoleteChildren(root);
    if (!root->m_obsolete)
        return;
    root->setObsolete(false);
    // Only a linked node carries a reference of the tree; the owner of a parentless root
    // keeps its own.
    if (!root->m_parent)
        return;
    detachFromParent(root);
    root->release();
}

// ----- GameTree --------------------------------------------------------------------------------

GameTree::GameTree(LuaState* state) : GameNode(utf8string())
{
    publishAsGlobal(state);
}

} // namespace Ovra
