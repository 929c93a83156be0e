// The node tree: links and references, the walks, the purge, coordinates and the Lua side.
#include "scene/GameNode.h"

#include "core/Assert.h"
#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "lua/LuaHost.h"
#include "render/GraphicsSettings.h"
#include "render/Shader.h"
#include "scene/SceneHost.h"
#include "scene/TaskPurge.h"
#include "scene/iDrawContext.h"
#include "testing/ClassBridgeTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Log = std::vector<std::string>;

// A node that writes what happens to it into a shared log.
struct Probe : GameNode
{
    // The log is borrowed and must outlive the probe, since the destructor still writes to it.
    Probe(const char* name, Log* log) : GameNode(name), m_log(log) {}
    // A null log is accepted here, while tick and draw use the pointer unchecked. The body runs
    // before the GameNode destructor, so getName() still works and a node's own "~" entry comes
    // before those of children that die with it.
    ~Probe() override
    {
        if (m_log)
            m_log->push_back("~" + getName().bytes());
    }
    void tick(int ms) override { m_log->push_back(getName().bytes() + ":" + std::to_string(ms)); }
    void draw(Graphics*) override { m_log->push_back("draw " + getName().bytes()); }
    // Clearing the mark of an obsolete node is what writes "purge", which lets the tests see the
    // purge handle a node before it is destroyed. The old state has to be read before the base
    // call overwrites it. Setting the mark writes nothing.
    void setObsolete(bool obsolete) override
    {
        if (!obsolete && isObsolete())
            m_log->push_back("purge " + getName().bytes());
        GameNode::setObsolete(obsolete);
    }
    const std::shared_ptr<ClipShape>& getClipShape() override { return clip; }

    Log* m_log;
    std::shared_ptr<ClipShape> clip;
};

// A node with a 10 by 10 shape at its origin.
struct Box : GameNode
{
    // m maps the parent's space to the target, so the node's own offset is applied first, through
    // m * local. When getLocalToParentMatrix reports no offset worth applying, m is used alone.
    // With only translations in play, two opposite corners are enough: a box at (100, 0) gives
    // 100,0 to 110,10.
    CornerRect getTransformedBounds(const Matrix3x3& m) const override
    {
        CornerRect r;
        Matrix3x3 local;
        Matrix3x3 toTarget = m;
        if (getLocalToParentMatrix(local))
            toTarget = m * local;
        for (PointF corner : {PointF{0, 0}, PointF{10, 10}}) {
            const PointF p = toTarget.transformPoint(corner);
            // Each corner goes in as a rectangle of zero width and height, so the union must count
            // such a rectangle rather than drop it as empty.
            r.unite({p.x, p.y, p.x, p.y});
        }
        return r;
    }
};

// Records what the draw walk does to the context.
struct RecordingContext : iDrawContext
{
    explicit RecordingContext(Log* log) : m_log(log) {}
    // Null is enough because Probe::draw ignores its argument; a node that really draws could not
    // be used with this context.
    Graphics* getGraphics() override { return nullptr; }
    void pushClip(const ClipShape&) override { m_log->push_back("clip"); }
    void popClip() override { m_log->push_back("unclip"); }
    void pushTransform(const Matrix3x3& m) override
    {
        // The offsets are written in thousandths, cut to whole numbers, which keeps the tiny ones
        // readable: 0.002 becomes "push 2,0" and 5 becomes "push 5000,0". The rest of the matrix
        // is not recorded.
        m_log->push_back("push " + std::to_string(int(m.m2 * 1000)) + "," + std::to_string(int(m.m5 * 1000)));
    }
    void popTransform() override { m_log->push_back("pop"); }
    void pushAlpha(float a) override { m_log->push_back("alpha " + std::to_string(int(a * 100))); }
    void pushRGB(float r, float g, float b) override
    {
        m_log->push_back("rgb " + std::to_string(int(r * 100)) + "," + std::to_string(int(g * 100)) + "," +
                         std::to_string(int(b * 100)));
    }
    // Only alpha is written, in hundredths, so a wrong red, green or blue passed here would go
    // unnoticed by the tests.
    void pushColor(const Color& c) override { m_log->push_back("color " + std::to_string(int(c.a * 100))); }
    void popColor() override { m_log->push_back("uncolor"); }
    void pushShader(const std::shared_ptr<Shader>&) override { m_log->push_back("shader"); }
    void popShader() override { m_log->push_back("unshade"); }
    bool beginFrame() override { return true; }
    bool endFrame() override { return true; }
    Log* m_log;
};

// A probe with drawing settings; its position goes into its matrix.
struct Styled : Probe, GraphicsSettings
{
    using Probe::Probe;
    // The position comes from the node side, so what setLocation stores is what the draw walk
    // pushes for the children.
    float getX() const override { return Probe::getX(); }
    float getY() const override { return Probe::getY(); }
    // The draw walk reaches the settings through this call; without the override the node would be
    // drawn like a plain Probe.
    GraphicsSettings* getGraphicsSettings() override { return this; }
};

// Shared ground for the native tests: a root that writes nothing to the log, because it is a plain
// GameNode, and helpers to grow and read the tree below it.
class NodeTree : public ::testing::Test
{
protected:
    // Several tests pass null or ask for impossible links on purpose and then look at the result,
    // so asserts must not interrupt them. TearDown turns them back on before the fixture's
    // members, and with them the tree, are destroyed.
    void SetUp() override { setSuppressAssert(true); }
    void TearDown() override { setSuppressAssert(false); }

    // A new node linked as the last child of parent (the tree holds it).
    Probe* add(GameNode* parent, const char* name)
    {
        // A new node starts with a count of 0 and linking adds the one reference, so the returned
        // pointer is borrowed and dangles once the tree lets the node go.
        auto* node = new Probe(name, &log);
        GameNode::linkAsLastChild(node, parent);
        return node;
    }
    // Also checks the parent's cached last child against the list it names.
    static std::string childNames(const GameNode* parent)
    {
        std::string names;
        GameNode* last = nullptr;
        for (GameNode* c = parent->getFirstChild(); c; c = c->getSibling()) {
            names += c->getName().bytes();
            last = c;
        }
        // For an empty list last stays null, so this also requires that the cached pointer was
        // cleared when the last child left.
        EXPECT_EQ(parent->getLastChild(), last) << "after " << names;
        return names;
    }

    // Must stay declared before root: members are destroyed in reverse order, and the probes under
    // root write to the log as they die.
    Log log;
    SmartPtr<GameNode> root{new GameNode("root")};
};

TEST_F(NodeTree, LinkingTakesOneReferenceAndMovingKeepsIt)
{
    Probe* a = add(root.get(), "a");
    Probe* b = add(root.get(), "b");
    Probe* c = add(root.get(), "c");
    EXPECT_EQ(childNames(root.get()), "abc");
    EXPECT_EQ(a->getRefCount(), 1);

    GameNode::insertAsFirstChild(c, root.get());
    EXPECT_EQ(childNames(root.get()), "cab");
    // In front means later in the list, as later siblings are drawn over earlier ones. So c lands
    // directly after b, turning "cab" into "abc", and moveBehind puts it directly before its
    // target.
    GameNode::moveInFrontOf(c, b);
    EXPECT_EQ(childNames(root.get()), "abc");
    GameNode::moveBehind(c, a);
    EXPECT_EQ(childNames(root.get()), "cab");
    GameNode::moveBehind(c, a); // already directly behind
    EXPECT_EQ(childNames(root.get()), "cab");
    GameNode::moveInFrontOf(a, b); // to the end
    EXPECT_EQ(childNames(root.get()), "cba");
    // Linking under a new parent also takes the node out of the old list, and the reference moves
    // along: the counts below are still 1, not 2.
    GameNode::linkAsLastChild(a, b);
    EXPECT_EQ(childNames(root.get()), "cb");
    EXPECT_EQ(a->getParent(), b);
    for (GameNode* node : {static_cast<GameNode*>(a), static_cast<GameNode*>(b), static_cast<GameNode*>(c)})
        EXPECT_EQ(node->getRefCount(), 1) << node->getName().bytes();

    EXPECT_EQ(root->adoptChild(nullptr), nullptr);
    SmartPtr<GameNode> held(new Probe("d", &log));
    EXPECT_EQ(root->addChild(held), held.get());
    // One reference belongs to held and one to the tree, unlike the nodes made by add, which the
    // tree alone keeps.
    EXPECT_EQ(held->getRefCount(), 2);
}

TEST_F(NodeTree, CyclicLinksAreRefusedAndLeaveTheTreeIntact)
{
    Probe* a = add(root.get(), "a");
    Probe* b = add(a, "b");
    Probe* c = add(b, "c");
    add(root.get(), "d");

    // The chain is a, b, c, so each of the first seven calls would make a node its own ancestor.
    // The two sibling moves count too: next to c means under b, so a would end up below its own
    // child and b would become its own parent.
    GameNode::linkAsLastChild(a, c);
    GameNode::linkAsLastChild(a, a);
    GameNode::insertAsFirstChild(a, b);
    GameNode::becomeChildOf(a, c, false);
    GameNode::moveInFrontOf(a, c);
    GameNode::moveBehind(b, c);
    GameNode::moveBehind(a, a);
    // A refused adoption is reported by the null result; the root is an ancestor of a and cannot
    // go below it.
    EXPECT_EQ(a->adoptChild(root.get()), nullptr);
    GameNode detached("x");
    GameNode::moveInFrontOf(&detached, root.get()); // a sibling without a parent

    EXPECT_EQ(childNames(root.get()), "ad");
    EXPECT_EQ(childNames(a), "b");
    EXPECT_EQ(childNames(b), "c");
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(a->getRefCount(), 1);
    // No reference may be taken by a refused link. Here that matters doubly, as the node lives on
    // the stack.
    EXPECT_EQ(detached.getRefCount(), 0);
}

// Suspending s also silences s1, and marking o obsolete silences o1, though neither child carries
// a flag itself. The root is ticked as well but leaves no entry.
TEST_F(NodeTree, TicksInTreeOrderSkippingSuspendedAndObsoleteSubtrees)
{
    Probe* a = add(root.get(), "a");
    add(a, "a1");
    add(a, "a2");
    Probe* s = add(root.get(), "s");
    add(s, "s1");
    Probe* o = add(root.get(), "o");
    add(o, "o1");
    Probe* h = add(root.get(), "h");
    add(root.get(), "z");
    s->setSuspended(true);
    o->setObsolete(true);
    h->setVisible(false); // still updated

    GameNode::updateNodeTree(root.get(), 16);
    EXPECT_EQ(log, (Log{"a:16", "a1:16", "a2:16", "h:16", "z:16"}));
}

TEST_F(NodeTree, AChildThatUnlinksItselfWhileTickingLeavesItsSiblingsTicking)
{
    struct Leaver : Probe
    {
        using Probe::Probe;
        void tick(int ms) override
        {
            Probe::tick(ms);
            // Keeps the node alive until tick returns, as the release two lines down gives up the
            // reference the tree held.
            SmartPtr<GameNode> keep(this);
            GameNode::unlink(this);
            release(); // the parent's reference, which unlink hands to its caller
        }
    };
    // This outer reference outlasts the walk, so no "~leaver" can get into the log before it is
    // compared. The walk still has to reach "after", although the ticking node no longer has a
    // parent or a place in the list.
    SmartPtr<Leaver> leaver(new Leaver("leaver", &log));
    GameNode::linkAsLastChild(leaver.get(), root.get());
    add(root.get(), "after");
    GameNode::updateNodeTree(root.get(), 16);
    EXPECT_EQ(log, (Log{"leaver:16", "after:16"}));
}

TEST_F(NodeTree, ChildrenALeafMakesWhileTickingTickInTheSameFrame)
{
    struct Grower : Probe
    {
        using Probe::Probe;
        void tick(int ms) override
        {
            Probe::tick(ms);
            // Grows once; without the check each tick would add another child. The walk must look
            // for children after the tick, not before, or "sprout" would miss this frame.
            if (!getFirstChild())
                GameNode::linkAsLastChild(new Probe("sprout", m_log), this);
        }
    };
    auto* grower = new Grower("grower", &log);
    GameNode::linkAsLastChild(grower, root.get());
    add(root.get(), "after");
    GameNode::updateNodeTree(root.get(), 16);
    EXPECT_EQ(log, (Log{"grower:16", "sprout:16", "after:16"}));
}

TEST_F(NodeTree, DrawsVisibleNodesBackToFrontWithTranslationsAndClips)
{
    Probe* a = add(root.get(), "a");
    // Both offsets are below the limit, so no "push" surrounds a1. The 0.002 on b further down is
    // above it and does get one.
    a->setLocation(0.0005f, -0.0009f); // too close to the origin to move its children
    add(a, "a1");
    Probe* b = add(root.get(), "b");
    b->setLocation(0.002f, 0);
    // The clip encloses the node and its children, while the transform is pushed after the node's
    // own draw and encloses the children alone. That gives clip, draw b, push, draw b1, pop,
    // unclip.
    b->clip = std::make_shared<ClipShape>();
    add(b, "b1");
    Probe* s = add(root.get(), "s");
    s->setSuspended(true); // drawn all the same
    Probe* h = add(root.get(), "h");
    add(h, "h1");
    // Hiding h hides h1 with it, as neither appears in the expected log.
    h->setVisible(false);
    Probe* o = add(root.get(), "o");
    o->setObsolete(true);

    RecordingContext context(&log);
    GameNode::drawNodeTree(root.get(), context);
    EXPECT_EQ(log,
              (Log{"draw a", "draw a1", "clip", "draw b", "push 2,0", "draw b1", "pop", "unclip", "draw s"}));
}

// Each case draws one Styled node with one child and compares everything the context was told. A
// push shows up only if its flag is set and the value would change something.
TEST_F(NodeTree, NodesWithSettingsHandTheirMatrixColourAndShaderToTheirChildren)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        Color color;
        bool shader;
        // What must be pushed between drawing the node and drawing its child, in that order; the
        // matching pops are worked out in the loop.
        Log pushes;
    };
    const uint32_t kDefault = GraphicsSettings::DefaultFlags;
    const uint32_t kColorAndAlpha = kDefault | GraphicsSettings::ColorChildren;
    const uint32_t kColorOnly = kColorAndAlpha & ~GraphicsSettings::AlphaChildren;
    // Color takes alpha first, so Color(0.5f, 1, 0, 0) is half transparent red and gives "alpha
    // 50". With both flags the whole colour goes through pushColor, unless it is white, which
    // changes nothing. With colour alone, alpha is ignored: Color(0.5f, 1, 0.5f, 1) gives "rgb
    // 100,50,100", and a colour that differs from white in alpha only gives no push.
    const Case cases[] = {
        {"defaults, opaque", kDefault, Color::Red, false, {"push 5000,0"}},
        {"defaults, half alpha", kDefault, Color(0.5f, 1, 0, 0), false, {"push 5000,0", "alpha 50"}},
        {"no alpha children",
         kDefault & ~GraphicsSettings::AlphaChildren,
         Color(0.5f, 1, 0, 0),
         false,
         {"push 5000,0"}},
        {"colour and alpha", kColorAndAlpha, Color(1, 1, 0.5f, 1), false, {"push 5000,0", "color 100"}},
        {"colour and alpha, white", kColorAndAlpha, Color::White, false, {"push 5000,0"}},
        {"colour only", kColorOnly, Color(0.5f, 1, 0.5f, 1), false, {"push 5000,0", "rgb 100,50,100"}},
        {"colour only, alpha differs", kColorOnly, Color(0.5f, 1, 1, 1), false, {"push 5000,0"}},
        {"no transform children", kDefault & ~GraphicsSettings::TransformChildren, Color::White, false, {}},
        {"shader for children",
         kDefault | GraphicsSettings::ShaderChildren,
         Color::White,
         true,
         {"push 5000,0", "shader"}},
        {"shader kept to itself", kDefault, Color::White, true, {"push 5000,0"}},
    };
    for (const Case& c : cases) {
        SmartPtr<GameNode> tree(new GameNode("tree"));
        auto* node = new Styled("n", &log);
        GameNode::linkAsLastChild(node, tree.get());
        node->setLocation(5, 0);
        node->setFlags(c.flags);
        node->setColor32(c.color);
        if (c.shader)
            node->setShader(std::make_shared<Shader>(nullptr));
        add(node, "child");
        log.clear();
        RecordingContext context(&log);
        GameNode::drawNodeTree(tree.get(), context);

        // Pushed around the child, popped colour first, then transform, then shader.
        Log expected{"draw n"};
        expected.insert(expected.end(), c.pushes.begin(), c.pushes.end());
        expected.push_back("draw child");
        // An entry that is neither a transform nor a shader is one of alpha, rgb or color, and all
        // three are undone by the same popColor. Calling rfind with position 0 tests for a prefix.
        for (auto it = c.pushes.rbegin(); it != c.pushes.rend(); ++it)
            if (it->rfind("push", 0) != 0 && *it != "shader")
                expected.push_back("uncolor");
        for (const std::string& push : c.pushes)
            if (push.rfind("push", 0) == 0)
                expected.push_back("pop");
        for (const std::string& push : c.pushes)
            if (push == "shader")
                expected.push_back("unshade");
        EXPECT_EQ(log, expected) << c.what;
        // The tree is destroyed inside the loop so that its "~" entries are written now and
        // cleared, rather than turning up in the next case.
        tree.reset();
        log.clear();
    }
}

TEST_F(NodeTree, PurgeRemovesChildrenBeforeParents)
{
    Probe* a = add(root.get(), "a");
    Probe* a1 = add(a, "a1");
    Probe* a2 = add(a, "a2");
    Probe* b = add(root.get(), "b");
    // Weak references watch the nodes without keeping them alive; a strong one would stop the very
    // destruction being tested.
    WeakRef<GameNode> weakA(a), weakA1(a1), weakA2(a2), weakB(b);
    a->setObsolete(true);
    a1->setObsolete(true);
    log.clear();

    GameNode::purgeObsolete(root.get());
    // a1 leaves a's list before a leaves the root's; a2 goes with a.
    EXPECT_EQ(log, (Log{"purge a1", "~a1", "purge a", "~a", "~a2"}));
    EXPECT_EQ(childNames(root.get()), "b");
    EXPECT_FALSE(weakA.lock());
    EXPECT_FALSE(weakA1.lock());
    EXPECT_FALSE(weakA2.lock());
    EXPECT_EQ(weakA.get(), nullptr);
    EXPECT_TRUE(weakB.lock());
}

TEST_F(NodeTree, PurgingManyObsoleteSiblingsKeepsTheOthersInOrder)
{
    // Pairs of obsolete siblings between kept ones, the list starting and ending with an
    // obsolete pair; each obsolete node holds an obsolete child.
    constexpr int kObsolete = 10000;
    // The kept nodes are plain GameNodes, so the log holds entries of obsolete ones alone.
    std::vector<GameNode*> kept;
    std::vector<WeakRef<GameNode>> gone;
    Log expected;
    GameNode* last = nullptr;
    // Linked in front of the previous one, so the cached last child follows moves too.
    auto append = [&](GameNode* node) {
        if (last)
            GameNode::moveInFrontOf(node, last);
        else
            GameNode::insertAsFirstChild(node, root.get());
        last = node;
    };
    for (int i = 0; i < kObsolete; ++i) {
        const std::string name = std::to_string(i);
        auto* obsolete = new Probe(("o" + name).c_str(), &log);
        append(obsolete);
        Probe* child = add(obsolete, ("c" + name).c_str());
        child->setObsolete(true);
        obsolete->setObsolete(true);
        gone.emplace_back(obsolete);
        gone.emplace_back(child);
        expected.insert(expected.end(), {"purge c" + name, "~c" + name, "purge o" + name, "~o" + name});
        // A kept node follows each odd i except the final one: o0 o1 1 o2 o3 3, and so on up to
        // o9998 o9999, which makes 4999 kept nodes. The purge therefore has to remove neighbours
        // in a row and both ends of the list.
        if (i % 2 == 1 && i + 1 < kObsolete) {
            kept.push_back(new GameNode(name));
            append(kept.back());
        }
    }

    // Runs the purge through its task instead of calling purgeObsolete directly; one run must
    // clear all the marked nodes.
    TaskPurge(root, nullptr, nullptr).run(16);

    EXPECT_EQ(log, expected) << "first to last, each child before its parent";
    std::vector<GameNode*> left;
    for (GameNode* child = root->getFirstChild(); child; child = child->getSibling())
        left.push_back(child);
    EXPECT_EQ(left, kept);
    // The old last child was obsolete, so the cached pointer has to step back to the last kept
    // node.
    EXPECT_EQ(root->getLastChild(), kept.back());
    for (GameNode* node : kept) {
        EXPECT_EQ(node->getParent(), root.get());
        EXPECT_EQ(node->getRefCount(), 1);
    }
    int alive = 0;
    for (const WeakRef<GameNode>& node : gone)
        alive += node.lock() ? 1 : 0;
    EXPECT_EQ(alive, 0);
}

// Linking clears the obsolete mark, even under the same parent. If it did not, the purge would
// destroy a and the last check would read a dead node.
TEST_F(NodeTree, RelinkingAnObsoleteNodeBeforeThePurgeKeepsIt)
{
    Probe* a = add(root.get(), "a");
    add(root.get(), "b");
    a->setObsolete(true);                         // removeFromParent
    GameNode::linkAsLastChild(a, a->getParent()); // bringToFront
    GameNode::purgeObsolete(root.get());
    EXPECT_EQ(childNames(root.get()), "ba");
    EXPECT_FALSE(a->isObsolete());
}

// The purge looks only below nodes an obsolete node marked; the marks follow the node as its
// subtree moves, and a node made obsolete while a purge runs is gone after the next one.
TEST_F(NodeTree, PurgeFindsObsoleteNodesWhereverTheirSubtreeWent)
{
    struct Case
    {
        const char* what;
        // Moves the subtree of a (whose child a1 is obsolete) somewhere below b.
        void (*move)(GameNode* a, GameNode* b, GameNode* b1);
    };
    const Case cases[] = {
        {"linked as last child",
         [](GameNode* a, GameNode*, GameNode* b1) { GameNode::linkAsLastChild(a, b1); }},
        {"inserted as first child",
         [](GameNode* a, GameNode*, GameNode* b1) { GameNode::insertAsFirstChild(a, b1); }},
        {"moved in front of a sibling",
         [](GameNode* a, GameNode*, GameNode* b1) { GameNode::moveInFrontOf(a, b1); }},
        {"moved behind a sibling", [](GameNode* a, GameNode*, GameNode* b1) { GameNode::moveBehind(a, b1); }},
        {"unlinked, then linked again",
         [](GameNode* a, GameNode* b, GameNode*) {
             GameNode::unlink(a); // retained: a's reference is the caller's now
             GameNode::linkAsLastChild(a, b);
             // Linking added the tree's own reference, so the count goes from 2 back to 1.
             // Releasing before the link would destroy a.
             a->release();
         }},
    };
    for (const Case& c : cases) {
        root = SmartPtr<GameNode>(new GameNode("root"));
        Probe* a = add(root.get(), "a");
        Probe* a1 = add(a, "a1");
        Probe* b = add(root.get(), "b");
        Probe* b1 = add(b, "b1");
        // A full purge runs before a1 is marked, so the next one has to find a1 through marks made
        // after this point.
        GameNode::purgeObsolete(root.get());
        a1->setObsolete(true);
        // The path to a1 changes here, from root, a to one through b. Marks left along the old
        // path would not lead the purge to it, so the move has to mark the new ancestors.
        c.move(a, b, b1);
        log.clear();
        GameNode::purgeObsolete(root.get());
        EXPECT_EQ(log, (Log{"purge a1", "~a1"})) << c.what;
        EXPECT_EQ(a->getFirstChild(), nullptr) << c.what;
        root.reset();
        log.clear();
    }
}

// Marks another node obsolete when it goes.
struct MarkingProbe : Probe
{
    // The victim is a plain pointer and must still be alive when this node is destroyed.
    MarkingProbe(const char* name, Log* log, GameNode* victim) : Probe(name, log), m_victim(victim) {}
    ~MarkingProbe() override { m_victim->setObsolete(true); }
    GameNode* m_victim;
};

// The purge handles a first and finds nothing there. Then b dies and marks a1, behind the point
// the walk has reached. That mark must outlive the running purge, or the second one would pass a1
// by.
TEST_F(NodeTree, NodeMadeObsoleteDuringAPurgeGoesWithTheNext)
{
    Probe* a = add(root.get(), "a");
    Probe* a1 = add(a, "a1");
    auto* b = new MarkingProbe("b", &log, a1);
    GameNode::linkAsLastChild(b, root.get());
    b->setObsolete(true);
    GameNode::purgeObsolete(root.get());
    EXPECT_EQ(childNames(a), "a1") << "marked after the purge had passed a";
    EXPECT_TRUE(a1->isObsolete());
    log.clear();
    GameNode::purgeObsolete(root.get());
    EXPECT_EQ(log, (Log{"purge a1", "~a1"}));
}

// The root has no parent whose reference could be dropped, so the purge just clears its mark and
// leaves the count at 1.
TEST_F(NodeTree, PurgingAnObsoleteRootKeepsItsOwnersReference)
{
    root->setObsolete(true);
    GameNode::purgeObsolete(root.get());
    EXPECT_EQ(root->getRefCount(), 1);
    EXPECT_FALSE(root->isObsolete());
}

TEST_F(NodeTree, DestroyingChildrenReleasesThemLastFirstAndSparesHeldOnes)
{
    add(root.get(), "a");
    Probe* b = add(root.get(), "b");
    add(root.get(), "c");
    // Raises the count of b to 2, so destroyChildren detaches b but does not destroy it, which is
    // why the log goes from "~c" straight to "~a".
    SmartPtr<GameNode> keep(b);
    GameNode::destroyChildren(root.get());
    EXPECT_EQ(log, (Log{"~c", "~a"}));
    EXPECT_EQ(childNames(root.get()), "");
    EXPECT_EQ(keep->getParent(), nullptr);
    EXPECT_EQ(keep->getRefCount(), 1);

    // Linking the survivor again shows that it kept no stale sibling or parent link: the list must
    // read "bd" and end at d.
    GameNode::linkAsLastChild(keep.get(), root.get());
    add(root.get(), "d");
    EXPECT_EQ(childNames(root.get()), "bd");
}

TEST_F(NodeTree, ANodeDestroyedWhileLinkedLeavesItsParentsList)
{
    add(root.get(), "a");
    {
        Probe local("local", &log);
        // The node sits between a and b when it dies, so its destructor has to join both
        // neighbours. The tree must not release it later, as the memory belongs to the stack.
        GameNode::linkAsLastChild(&local, root.get());
        add(root.get(), "b");
    } // dies with the tree's reference still counted

    EXPECT_EQ(childNames(root.get()), "ab");
}

TEST_F(NodeTree, DestructionTellsTheAnimationTree)
{
    std::vector<GameNode*> removed;
    // The hook is shared state and captures a local vector by reference, so it has to be cleared
    // before the test ends; nodes destroyed later would otherwise write into a dead vector.
    sceneHost().removeModifiersOf = [&](GameNode* node) { removed.push_back(node); };
    GameNode* a = add(root.get(), "a");
    root.reset();
    sceneHost().removeModifiersOf = nullptr;
    ASSERT_EQ(removed.size(), 2u);
    // The child is reported before the root. The pointer is merely compared, as a no longer
    // exists.
    EXPECT_EQ(removed[0], a);
}

TEST_F(NodeTree, FindsChildrenByNameDepthFirstInDrawingOrder)
{
    Probe* a = add(root.get(), "a");
    Probe* target = add(a, "t");
    Probe* second = add(root.get(), "t");
    Probe* o = add(root.get(), "o");
    Probe* hidden = add(o, "deep");
    o->setObsolete(true);

    // The deep search goes down into a before moving on to its sibling, so the nested "t" wins;
    // without depth only direct children count and the second one is found.
    EXPECT_EQ(root->findChild("t", true), target);
    EXPECT_EQ(root->findChild("t", false), second);
    EXPECT_EQ(root->findChild("deep", true), nullptr);
    EXPECT_EQ(root->findChild("o", false), nullptr);
    // An obsolete node hides itself and its subtree from a search that starts above it, but the
    // mark on the starting node itself does not matter.
    EXPECT_EQ(o->findChild("deep", false), hidden);
    EXPECT_EQ(root->findChild("T", true), nullptr);
    // An empty name matches nothing, not even unnamed nodes.
    EXPECT_EQ(root->findChild("", true), nullptr);
}

TEST_F(NodeTree, WalksInPreOrderWithinBounds)
{
    Probe* a = add(root.get(), "a");
    Probe* a1 = add(a, "a1");
    Probe* a2 = add(a, "a2");
    Probe* a21 = add(a2, "a21");
    Probe* b = add(root.get(), "b");

    std::string order;
    for (GameNode* n = root.get(); n; n = GameNode::next(n, nullptr))
        order += n->getName().bytes() + " ";
    EXPECT_EQ(order, "root a a1 a2 a21 b ");
    // The second argument bounds the walk: a21 is the last node within a2, so the result is null
    // although b would follow in the whole tree. With null as the bound, the walk runs to the end
    // of the tree.
    EXPECT_EQ(GameNode::next(a21, a2), nullptr);
    EXPECT_EQ(GameNode::next(a1, a), a2);
    EXPECT_EQ(GameNode::next(b, b), nullptr);

    order.clear();
    // The callback steers the walk through its result: continue, skip the children, or stop.
    // Skipping at a2 leaves out a21, and since nothing asks to stop, the call returns null.
    GameNode* stop = GameNode::findInSubtree(a, [&](GameNode* n) {
        order += n->getName().bytes() + " ";
        return n == a2 ? GameNode::VisitSkipChildren : GameNode::VisitContinue;
    });
    EXPECT_EQ(stop, nullptr);
    EXPECT_EQ(order, "a a1 a2 "); // never leaves a's subtree
    // A result of 1 stops the walk and makes the current node the return value, while 0 goes on.
    EXPECT_EQ(GameNode::findInSubtree(root.get(), [&](GameNode* n) { return n == a21 ? 1 : 0; }), a21);
    EXPECT_EQ(GameNode::findInSubtree(nullptr, [](GameNode*) { return 1; }), nullptr);
    EXPECT_EQ(GameNode::findInSubtree(root.get(), nullptr), nullptr);

    EXPECT_EQ(GameNode::findCommonAncestor(a21, a1), a);
    EXPECT_EQ(GameNode::findCommonAncestor(a21, b), root.get());
    // A node counts as its own ancestor here, so a pair of parent and child gives the parent.
    EXPECT_EQ(GameNode::findCommonAncestor(a2, a21), a2);
    GameNode other("other");
    EXPECT_EQ(GameNode::findCommonAncestor(a, &other), nullptr);
}

TEST_F(NodeTree, ScreenPositionsCountEveryAncestorIncludingTheRoot)
{
    root->setLocation(10, 20);
    Probe* child = add(root.get(), "c");
    child->setLocation(5, 5);
    EXPECT_FLOAT_EQ(child->screenX(), 15);
    EXPECT_FLOAT_EQ(child->screenY(), 25);
    // Sums the ancestors without the node's own offset, so it is 10 for the child and 0 for the
    // root, which has none.
    EXPECT_FLOAT_EQ(child->parentX(), 10);
    EXPECT_FLOAT_EQ(root->parentX(), 0);
    EXPECT_EQ(child->toNodeGlobal(1, 1), (PointF{16, 26}));
    EXPECT_EQ(child->toNodeLocal(16, 26), (PointF{1, 1}));
    // A plain node has no size, so its centre is simply its screen position.
    EXPECT_EQ(child->getGlobalCenter(), (PointF{15, 25}));

    Matrix3x3 m;
    GameNode near("near");
    near.setLocation(0.0005f, -0.0009f);
    // The result says whether there is an offset worth applying, and the matrix must be the
    // identity when there is not. One coordinate above the limit is enough: after setX(0.002f), y
    // is still below it.
    EXPECT_FALSE(near.getLocalToParentMatrix(m));
    EXPECT_EQ(m, Matrix3x3::Identity);
    near.setX(0.002f);
    EXPECT_TRUE(near.getLocalToParentMatrix(m));
    EXPECT_FLOAT_EQ(m.m2, 0.002f);

    // Moving under another parent keeps the place on the screen.
    Probe* other = add(root.get(), "o");
    other->setLocation(100, 0);
    add(other, "first");
    GameNode::becomeChildOf(child, other, true);
    EXPECT_EQ(childNames(other), "cfirst");
    // The new parent's origin is at 10 + 100 = 110 on the screen, so staying at 15 takes a local x
    // of 15 - 110 = -95.
    EXPECT_FLOAT_EQ(child->getX(), -95);
    EXPECT_FLOAT_EQ(child->screenX(), 15);
    EXPECT_FLOAT_EQ(child->screenY(), 25);
}

// In the root's space panel covers 100,0 to 110,10 and inner 105,5 to 115,15, which unite to 100,0
// to 115,15. The obsolete box would stretch this to 610,510 if it were counted.
TEST_F(NodeTree, SubtreeBoundsUniteNonObsoleteDescendantsInTheAncestorsSpace)
{
    root->setLocation(1000, 0);
    auto* panel = new Box;
    panel->setLocation(100, 0);
    GameNode::linkAsLastChild(panel, root.get());
    auto* inner = new Box;
    inner->setLocation(5, 5);
    GameNode::linkAsLastChild(inner, panel);
    auto* gone = new Box;
    gone->setLocation(500, 500);
    GameNode::linkAsLastChild(gone, panel);
    gone->setObsolete(true);

    EXPECT_EQ(panel->getSubtreeBounds(root.get(), true), (CornerRect{100, 0, 115, 15}));
    // The second argument decides whether the node's own box takes part; without it just inner
    // remains.
    EXPECT_EQ(panel->getSubtreeBounds(root.get(), false), (CornerRect{105, 5, 115, 15}));
    // With null the bounds are in screen space, so the root's own offset of 1000 is added as well.
    EXPECT_EQ(panel->getSubtreeBounds(nullptr, true), (CornerRect{1100, 0, 1115, 15}));
    const CornerRect none = inner->getSubtreeBounds(nullptr, false);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none, CornerRect::empty());
}

TEST_F(NodeTree, TextFormAddsTheName)
{
    GameNode plain;
    GameNode named("door");
    // The qualified call gets the base text without the name. The long form puts the space after
    // the name and the short form before it, and an unnamed node adds nothing, not even empty
    // quotes.
    EXPECT_EQ(named.toString(), named.ToStringable::toString() + "\"door\" ");
    EXPECT_EQ(named.toShortString(), named.ToStringable::toShortString() + " \"door\"");
    EXPECT_EQ(plain.toString(), plain.ToStringable::toString());
}

TEST_F(NodeTree, CopyKeepsOwnStateButNoLinks)
{
    Probe* a = add(root.get(), "a");
    a->setLocation(3, 4);
    a->setTag(7);
    a->setSuspended(true);
    add(a, "child");
    a->setObsolete(true);
    // Copies the GameNode part of a Probe, so the copy writes nothing to the log. The obsolete
    // mark is left behind along with the links, as it concerns the original's place in its tree.
    GameNode copy(*a);
    EXPECT_EQ(copy.getName(), "a");
    EXPECT_EQ(copy.getLocation(), (PointF{3, 4}));
    EXPECT_EQ(copy.getTag(), 7);
    EXPECT_TRUE(copy.isSuspended());
    EXPECT_FALSE(copy.isObsolete());
    EXPECT_EQ(copy.getParent(), nullptr);
    EXPECT_EQ(copy.getFirstChild(), nullptr);
    EXPECT_EQ(copy.getRefCount(), 0);
}

// ----- The Lua side ------------------------------------------------------------------------------

class NodeLua : public Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        // The base class has to run first, since m_state is needed for registering the class.
        ClassBridgeFixture::SetUp();
        GameNode::registerLuaClass(m_state.get());
    }
};

// Records the native steps, so an empty list after runTick shows that a script step took their
// place.
struct Ticker : GameNode
{
    void tick(int ms) override { ticks.push_back(ms); }
    std::vector<int> ticks;
};

TEST_F(NodeLua, ScriptOnTickReplacesTheNativeStepUntilItIsGone)
{
    {
        // The inner scope ends the node's life while the Lua state is still open.
        Ticker node;
        run("calls = {}");
        LuaVar& table = node.getLuaObject();
        m_state->getGlobal("node") = table;
        run("node.onTick = function(self, ms) calls[#calls + 1] = ms; assert(self == node) end");
        GameNode::runTick(&node, 16);
        EXPECT_TRUE(node.ticks.empty());
        EXPECT_EQ(eval("calls[1]").toNumber(), 16);

        // A failing script step counts as run.
        run("node.onTick = function() error('broken') end");
        // The error neither escapes runTick nor falls back to the native step, so 17 is missing
        // from ticks.
        GameNode::runTick(&node, 17);
        EXPECT_TRUE(node.ticks.empty());

        run("node.onTick = nil");
        GameNode::runTick(&node, 18);
        // With no onTick left, the node stops looking for one, and later ticks go straight to the
        // native step.
        EXPECT_FALSE(node.getProbeOnTick());
        // Stored around the property, a function is not probed for: the native step runs.
        run("rawset(node, 'onTick', function() end)");
        GameNode::runTick(&node, 19);
        EXPECT_EQ(node.ticks, (std::vector<int>{18, 19}));
        // Through the property (the key absent from the table) it is looked for again.
        run("rawset(node, 'onTick', nil); node.onTick = function() end");
        EXPECT_TRUE(node.getProbeOnTick());
        GameNode::runTick(&node, 20);
        EXPECT_EQ(node.ticks, (std::vector<int>{18, 19}));

        // Resetting removes the script's function from the table and turns probing back on, as for
        // a new node.
        node.reset();
        EXPECT_TRUE(node.getProbeOnTick());
        EXPECT_TRUE(LuaTableRef(table, "onTick").isNil());
        run("node = nil");
    }
}

TEST_F(NodeLua, ClassDefinedOnTickCountsAndANodeWithoutTableTicksNatively)
{
    {
        Ticker node;
        // The function sits on the class, not on the node's table, so runTick has to find it by
        // inheritance.
        run("getClass('GameNode').onTick = function(self, ms) seen = ms end");
        GameNode::runTick(&node, 5);
        EXPECT_EQ(eval("seen").toNumber(), 5);
        EXPECT_TRUE(node.ticks.empty());
        run("getClass('GameNode').onTick = nil");
    }
    // Without a Lua state the node can have no table, and runTick must cope by running the native
    // step. The state is put back before the fixture is torn down.
    luaHost().luaState = nullptr;
    Ticker bare;
    GameNode::runTick(&bare, 4);
    EXPECT_EQ(bare.ticks, (std::vector<int>{4}));
    luaHost().luaState = m_state.get();
}

TEST_F(NodeLua, TheFactoryMakesPlainNodesFromDescriptions)
{
    ObjectFactory factory(m_state.get());
    factory.registerFactory("GameNode", std::make_shared<GameNode::_Factory>());
    // Fields of the description that the class does not know, such as note, stay readable through
    // the node's Lua object.
    SmartPtr<GameNode> node = factory.createAs<GameNode>(eval("{ class = 'GameNode', note = 'kept' }"));
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->getName().empty());
    EXPECT_EQ(LuaTableRef(node->getLuaObject(), "note").toString(), "kept");
    EXPECT_TRUE(node->getCommandCallback().isNil());
    EXPECT_FALSE(node->getClipShape());
    EXPECT_FALSE(node->isInside(0, 0));
    EXPECT_TRUE(node->getTransformedBounds(Matrix3x3()).isEmpty());
}

TEST_F(NodeLua, GameTreeIsTheGlobalGameTree)
{
    {
        // Constructing the tree is what makes the global gameTree available to scripts.
        GameTree tree(m_state.get());
        EXPECT_TRUE(tree.getName().empty());
        run("assert(gameTree.__cpp ~= nil)");
        std::vector<std::string> log;
        // The sink captures a local vector, so it is removed again before the scope ends.
        setDebugLogSink([&](const utf8string& entry) { log.push_back(entry.bytes()); });
        // With self the two log functions stay quiet; logAll without self reports it (-100).
        run("gameTree:logVisibleSprites(); gameTree:logAll()");
        EXPECT_TRUE(log.empty());
        // The dot instead of the colon passes no self, which is the error to be reported; only the
        // start of the message is compared.
        run("gameTree.logAll()");
        setDebugLogSink({});
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].rfind("'self' was not provided.", 0), 0u) << log[0];
        EXPECT_EQ(eval("tostring(gameTree)").toString(), tree.toString());
        run("gameTree = nil");
    }
}

} // namespace
} // namespace Ovra
