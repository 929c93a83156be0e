// GameNode: a node of the one tree of everything shown or updated, with its links (parent,
// next sibling, first child), its flags and its Lua table; the tree operations and the
// per-frame walks over it; GameTree, the application's root.
#pragma once

#include "core/CornerRect.h"
#include "core/Fans.h"
#include "core/Interface.h"
#include "core/Matrix3x3.h"
#include "core/Point.h"
#include "core/Rectangle.h"
#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "core/ToStringable.h"
#include "core/utf8string.h"
#include "input/iInputNode.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <functional>
#include <memory>
#include <typeinfo>

namespace Ovra {

class AnimTree;
class Graphics;
class GraphicsSettings;
class LuaState;
class Modifier;
class iDrawContext;

class GameNode : public BaseObject,
                 public ToStringable,
                 public iRefCountImpl,
                 public LuaObject,
                 public iInputNode
{
public:
    using _Factory = NodeFactory<GameNode>;

    explicit GameNode(const utf8string& name = utf8string());
    // A copy of the node's own state: no links, not obsolete, a Lua table of its own.
    GameNode(const GameNode& other);
    GameNode& operator=(const GameNode&) = delete;
    // Releases the children, last first, and tells the animation tree the node is gone.
    ~GameNode() override;

    // Back to the constructed state; links and modifiers stay.
    virtual void reset();
    // Writes the node's state into a description table (a new one when the value is none):
    // "class", then "name", "x", "y", "suspended", "visible" and "tag" where they differ from
    // a new node's. Reading it back with setup gives the same node state.
    virtual void writeSetup(LuaVar& desc);
    // The clip shape for the node and its subtree; a plain node has none.
    virtual const std::shared_ptr<ClipShape>& getClipShape();
    // Draws the node's own content; a plain node draws nothing.
    virtual void draw(Graphics* graphics);
    // The drawing settings of nodes that have them (sprites); a plain node has none and moves
    // its children by its position alone.
    virtual GraphicsSettings* getGraphicsSettings() { return nullptr; }

    virtual float getX() const;
    virtual void setX(float x);
    virtual float getY() const;
    virtual void setY(float y);
    virtual void setLocation(float x, float y);
    virtual PointF getLocation() const;
    virtual PointF getTopLeft() const;
    virtual PointF getCenter() const;
    virtual PointF getGlobalTopLeft() const;
    virtual PointF getGlobalCenter() const;
    virtual RectF getBounds() const;
    virtual PointF toLocal(float x, float y) const;
    // Multiply the node's own transform into a matrix the caller set to identity; false when
    // the node has none (a plain node within 0.001 of its parent's origin).
    virtual bool getParentToLocalMatrix(Matrix3x3& matrix) const;
    virtual PointF toGlobal(float x, float y) const;
    virtual bool getLocalToParentMatrix(Matrix3x3& matrix) const;
    // The node's own shape mapped by a matrix from its parent's space; empty for a plain node.
    virtual CornerRect getTransformedBounds(const Matrix3x3& parentToTarget) const;
    virtual bool isInside(float x, float y) const;
    virtual int getTag() const;
    virtual void setTag(int tag);
    // Link as the last child; a null node does nothing and answers null.
    virtual GameNode* addChild(const SmartPtr<GameNode>& child);
    virtual GameNode* adoptChild(GameNode* child);
    virtual void setObsolete(bool obsolete);
    virtual void setVisible(bool visible);
    virtual bool hasTooltip() const;
    virtual bool isInputListener() const;
    // A class that overrides resetInputState without being a listener answers true to
    // hasInputState as well: the input walk passes by subtrees where no node has either.
    virtual void resetInputState();
    // Whether the node takes part in the input walk: it listens, or it has an input state of its
    // own to reset. Asked once, when the node is first linked; the answer must not change.
    virtual bool hasInputState() const { return isInputListener(); }
    virtual void handleCommand(const utf8string& command, GameNode* sender);
    // The entry scripts set as the node's command handler; a plain node has none.
    virtual LuaTableRef getCommandCallback();
    // Turns the keys every node reads from an animation-step table into modifiers, each
    // attached through the tree's builder (beside the others of the step, or in the open
    // simultaneous block); answers the last one attached, empty when the step held none.
    // Subclasses with keys of their own call this first and answer their own last modifier
    // when they attached one. The modifiers live above the node tree, so the work is the
    // scene host's (empty without an animation tree).
    virtual std::shared_ptr<Modifier> addAnimationStep(AnimTree& animation, const LuaVar& step,
                                                       int durationMs);
    // The native per-frame step, run when the node has no script "onTick".
    virtual void tick(int elapsedMs);

    // After the object's own description (nested "setup", the class library's copy of the
    // other keys, "init"), applies "name", "x", "y", "suspended", "visible", "tag",
    // "children" and "onTick" in that order; a key of another Lua type is ignored without a
    // word. Children are created complete through the factory, then linked as last children
    // in the table's order.
    void setup(const LuaVar& desc) override;

    utf8string toString() const override;
    utf8string toShortString() const override;

    // The node as the input handler walks it: hidden and obsolete nodes are cut off, and a
    // node is a listener when isInputListener answers true.
    bool isCutOffFromInput() const override { return m_obsolete || !m_visible; }
    iInputListener* getInputListener() override;
    void cancelInputState() override { resetInputState(); }
    iInputNode* getFirstInputChild() const override { return m_firstChild; }
    iInputNode* getNextInputSibling() const override { return m_sibling; }
    // False when neither the node nor any node below it has an input state: a node not yet
    // linked anywhere (a root) is always walked.
    bool mayTakeInput() const override { return m_inputNodes > 0 || !m_inputSelfKnown; }

    // Links and flags.
    GameNode* getParent() const { return m_parent; }
    GameNode* getSibling() const { return m_sibling; }
    GameNode* getFirstChild() const { return m_firstChild; }
    GameNode* getLastChild() const { return m_lastChild; }
    const utf8string& getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }
    bool isObsolete() const { return m_obsolete; }
    bool isSuspended() const { return m_suspended; }
    void setSuspended(bool suspended) { m_suspended = suspended; }
    bool isVisible() const { return m_visible; }
    bool getProbeOnTick() const { return m_probeOnTick; }
    void setProbeOnTick(bool probe) { m_probeOnTick = probe; }

    // The first non-obsolete child of that name (same bytes), searched depth first in drawing
    // order when recursive; obsolete children are skipped with their subtrees.
    GameNode* findChild(const utf8string& name, bool recursive) const;
    // Whether this node is the node itself or one of its ancestors.
    bool isSelfOrAncestorOf(const GameNode* node) const;

    // Coordinates. Matrices map points of the start node's space (include self) or of its
    // parent's space into the ancestor's space (null: screen space), or back.
    bool getLocalToAncestorMatrix(Matrix3x3& matrix, const GameNode* ancestor, bool includeSelf) const;
    bool getAncestorToLocalMatrix(Matrix3x3& matrix, const GameNode* ancestor, bool includeSelf) const;
    float screenX() const;
    float screenY() const;
    PointF getScreenLocation() const;
    float parentX() const;
    float parentY() const;
    PointF toNodeGlobal(float x, float y) const;
    PointF toNodeLocal(float x, float y) const;
    // The bounds, in the ancestor's space, of the node's shape (include self) and of all its
    // non-obsolete descendants; empty when there is nothing to measure.
    CornerRect getSubtreeBounds(const GameNode* ancestor, bool includeSelf) const;

    // Tree operations. Linking a detached node takes one reference for the tree; moving a
    // linked node moves its reference with it. A call that would break the tree (a null node,
    // a cycle, a node placed relative to itself, a sibling without a parent) is reported and
    // refused.
    //
    // Clears the obsolete mark; a detached node is retained for the link that follows, a
    // linked node leaves its parent's list keeping its reference.
    static void unlink(GameNode* node);
    static void linkAsLastChild(GameNode* node, GameNode* parent);
    static void insertAsFirstChild(GameNode* node, GameNode* parent);
    // Directly after the sibling in its parent's list: drawn just in front of it.
    static void moveInFrontOf(GameNode* node, GameNode* sibling);
    // Directly before the sibling: drawn just behind it.
    static void moveBehind(GameNode* node, GameNode* sibling);
    // Keeps the node where it is on the screen while it moves under the new parent.
    static void becomeChildOf(GameNode* node, GameNode* newParent, bool first);
    // Releases every child, the last first; children held elsewhere survive detached.
    static void destroyChildren(GameNode* node);
    // Visitor results for findInSubtree.
    enum VisitResult
    {
        VisitContinue = 0,
        VisitStop = 1,
        VisitSkipChildren = 2,
    };
    // Pre-order walk of the root's subtree, the root first; the node the visitor stops at.
    static GameNode* findInSubtree(GameNode* root, const std::function<int(GameNode*)>& visitor);
    // The node after this one in pre-order, not leaving the bound's subtree; null at the end.
    static GameNode* next(GameNode* node, const GameNode* bound);
    static GameNode* findCommonAncestor(GameNode* first, GameNode* second);
    // Every modifier whose client is the node loses it and stops.
    static void removeAllModifiers(GameNode* node);

    // Per-frame operations of the tasks.
    // The node's own step: its script "onTick" when it has one, else its native tick.
    static void runTick(GameNode* node, int elapsedMs);
    // The node's step, then that of each child that is neither suspended nor obsolete.
    static void updateNodeTree(GameNode* node, int elapsedMs);
    // Draws the visible, non-obsolete subtree back to front.
    static void drawNodeTree(GameNode* node, iDrawContext& context);
    // Unlinks and releases every obsolete node below and including the root, children first.
    static void purgeObsolete(GameNode* root);

    static void registerLuaClass(LuaState* state);
    // Lets compiled script code write x and y straight into nodes whose exact class is type
    // (LuaWrapperBase::allowNumberWrites): for classes whose setX and setY run no script.
    static void allowDirectPositionWrites(LuaState* state, const std::type_info& type);

private:
    // Appends to the child list without touching references or flags.
    void appendChild(GameNode* child);
    // Takes the node out of its parent's list and clears its links.
    static void detachFromParent(GameNode* node);
    // Whether linking node below parent keeps the tree intact; reports when it does not.
    static bool canLinkBelow(const GameNode* node, const GameNode* parent);
    static CornerRect measure(const GameNode* node, const Matrix3x3& parentToTarget, bool includeSelf);
    // runTick for a node whose script step is still to be looked up or called.
    static void runScriptTick(GameNode* node, int elapsedMs);
    // updateNodeTree's walk of the children.
    static void updateChildren(GameNode* node, int elapsedMs);
    // drawNodeTree's part for a node with children: its pushes, the children, its pops.
    static void drawChildren(GameNode* node, iDrawContext& context);
    // Unlinks and releases the obsolete nodes below the parent, children first.
    static void purgeObsoleteChildren(GameNode* parent);
    // The bookkeeping of a node just linked below its parent (its input count, and an obsolete
    // node it carries, for the purge), and of one about to leave it.
    static void noteLinked(GameNode* node);
    static void countInputOnUnlink(GameNode* node);
    // The purge must look below each ancestor of the node.
    static void markPurgeAbove(GameNode* node);

    // Creates a node from a description through the factory and links it as the last child;
    // the new child, or null when the factory made none.
    GameNode* addChildFrom(const LuaVar& desc);

    // The Lua faces of the node's script interface (GameNode_lua.cpp). Argument errors are
    // reported through the bridge and change nothing; the call then yields nil.
    LuaVar luaGetLocation() const;
    void luaSetLocation(const LuaVar& value);
    LuaVar luaGetScreenLocation() const;
    void luaSetOnTick(const LuaVar& value);
    // The node's own "onTick", else the one its Lua class chain defines (nil without one).
    LuaVar luaGetOnTick() const;
    GameNode* luaGetNext(GameNode* bound);
    void luaGetTooltip() const {}
    void luaRemoveFromParent() { setObsolete(true); }
    GameNode* luaNewChild(const LuaVar& desc);
    GameNode* luaAddChild(const LuaVar& value);
    void luaBecomeChildOf(GameNode* newParent);
    void luaBringToFront();
    void luaSendToBack();
    void luaMoveBehind(GameNode* sibling);
    void luaMoveInFrontOf(GameNode* sibling);
    void luaRemoveAllModifiers() { removeAllModifiers(this); }
    LuaVar luaToNodeLocal(float x, float y) const;
    LuaVar luaToLocal(float x, float y) const;
    LuaVar luaToNodeGlobal(float x, float y) const;
    LuaVar luaToGlobal(float x, float y) const;
    GameNode* luaChild(const LuaVar& value);
    // Whether a move next to the sibling keeps the tree intact; reports when it does not.
    bool canMoveNextTo(GameNode* sibling) const;
    // The animation methods do nothing at all without an animation tree, so they take self
    // as a plain parameter and check it after the tree.
    static void luaCancelAnimations(GameNode* self, const LuaVar& keyword);
    static LuaVar luaBeginAnimation(GameNode* self, const LuaVar& name);
    static void luaBeginSimultaneous(GameNode* self);
    static void luaEndSimultaneous(GameNode* self);
    static void luaAddSequentialAnimation(GameNode* self, int index, const LuaVar& step);

    GameNode* m_parent = nullptr;
    GameNode* m_sibling = nullptr;
    // Counted: the tree holds one reference for every linked child.
    GameNode* m_firstChild = nullptr;
    // Kept so appending to a wide node does not walk its whole list.
    GameNode* m_lastChild = nullptr;
    float m_x = 0;
    float m_y = 0;
    int m_tag = 0;
    bool m_obsolete = false;
    bool m_suspended = false;
    bool m_visible = true;
    utf8string m_name;
    bool m_probeOnTick = true;
    // The script "onTick" given to this node (by the property or a description). Kept out of
    // the node's Lua table: a raw field there would take every later assignment past the
    // property's setter, so assigning nil could no longer uncover the class's own "onTick".
    LuaVar m_onTick;
    // Whether hasInputState was asked (on the first link), and how many nodes of the subtree, the
    // node included, have an input state: kept up to date on every link and unlink.
    bool m_inputSelfKnown = false;
    int m_inputNodes = 0;
    // A node below may be obsolete: set on every ancestor of a node marked obsolete, cleared by
    // the purge that looks, so the purge walks only where something is to go.
    bool m_purgeBelow = false;
};

// The root of the application's node tree. With a Lua state its table becomes the global
// "gameTree".
class GameTree : public GameNode
{
public:
    explicit GameTree(LuaState* state);

private:
    // Stores the table as the global "gameTree" with its two logging entries.
    void publishAsGlobal(LuaState* state);
};

} // namespace Ovra
