// Tests of the modifier base: the frame update with its left-over time, the links, the
// cycle and relink guards, node removal, pausing and the text form.
#include "modifiers/Modifier.h"

#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "modifiers/ModifierRoot.h"
#include "scene/SceneHost.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::makeProbe;
using Log = std::vector<std::string>;

// Drives modifiers from C++ and checks which of them run in a frame, with how much time, and where
// they sit afterwards. Tests link probes below m_tree; step then walks the tree once and purges
// what is done, moving continuations into the freed place. Probes write "name:time" to m_log with
// the time they were handed, not the time they used, so "A:16" may come from a probe that needed
// only 10. A step answers the left-over time, or -1 while something still runs. Later tests cover
// links made or dropped in mid-walk, clients that die, and refused cycles.
class ModifierTest : public Testing::ModifierFixture
{
protected:
    // How many of the lists below the tree hold m: always one once it is linked.
    int listsHolding(const Modifier* m, const ModifierPtr& from) const
    {
        // Follows both ways down, continuations and group contents, and compares by pointer, so a
        // modifier linked twice counts twice. The recursion ends only because the links hold no
        // cycle.
        int count = 0;
        for (const ModifierPtr& child : from->getChildren())
            count += (child.get() == m) + listsHolding(m, child);
        if (auto group = std::dynamic_pointer_cast<ModifierGroup>(from)) {
            for (const ModifierPtr& member : group->getContents())
                count += (member.get() == m) + listsHolding(m, member);
        }
        return count;
    }
};

TEST_F(ModifierTest, ChainHandsLeftOverTimeOnWithinTheFrame)
{
    // A ends 10 ms into a 16 ms frame, B is a function and takes no time, C gets the rest.
    auto a = makeProbe("A", 10, &m_log);
    int calls = 0;
    auto b = makeModifierFunction([&calls] { ++calls; });
    auto c = makeProbe("C", 100, &m_log);
    m_tree->atEnd(a);
    a->atEnd(b);
    b->atEnd(c);

    // C is still running after its 6 ms, so there is no left-over to report.
    EXPECT_EQ(step(16), -1);
    EXPECT_EQ(m_log, (Log{"A:16", "C:6"}));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(c->elapsed, 6);
    // The purge put C where A was.
    ASSERT_EQ(m_tree->getChildren().size(), 1);
    EXPECT_EQ(m_tree->getChild(0), c.get());
    EXPECT_EQ(c->getParent(), m_tree);

    step(16);
    EXPECT_EQ(calls, 1);
    // 6 ms from the first frame and 16 from the second; the time in the frame before its turn is
    // not counted.
    EXPECT_EQ(c->elapsed, 22);
}

TEST_F(ModifierTest, SiblingsRunSideBySideAndTheListAnswersTheSmallestLeftOver)
{
    auto a = makeProbe("A", 4, &m_log);
    auto b = makeProbe("B", 10, &m_log);
    m_tree->atEnd(a);
    m_tree->atEnd(b);
    // A leaves 12 ms and B leaves 6. The smaller one counts, because the list as a whole is over
    // only when its last entry is.
    EXPECT_EQ(step(16), 6);
    EXPECT_EQ(m_log, (Log{"A:16", "B:16"}));
    EXPECT_EQ(step(16), 16) << "an empty list passes the whole step on";
}

TEST_F(ModifierTest, StartRunsOnceBeforeTheFirstUpdateAndFindsAClient)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    auto group = m_tree->addGroup("g");
    group->setClient(node);
    auto probe = makeProbe("p", -1, &m_log);
    group->add(probe);
    steps(3, 16);
    EXPECT_EQ(probe->starts, 1);
    // Masked, because the status may hold other bits beside Started.
    EXPECT_EQ(probe->getStatus() & Modifier::Started, Modifier::Started);
    // The client was set on the group alone, so the probe has to find it through its parent.
    EXPECT_EQ(probe->getClient(), node) << "a member takes the client of its group";
}

TEST_F(ModifierTest, ModifierLinkedDuringTheFrameFirstRunsInTheNext)
{
    // Links a probe below A before A ends in the same frame: without the frame stamp the walk
    // over A's continuations would run it at once with A's left-over time.
    struct Linker : Modifier
    {
        int update(int dt) override
        {
            // A has not run yet in this frame. It will end with 16 - 5 = 11 ms left, which "late"
            // would receive at once if its stamp did not hold it back.
            target->atEnd(late);
            finish();
            return dt;
        }
        ModifierPtr target;
        ModifierPtr late;
    };
    auto a = makeProbe("A", 5, &m_log);
    auto linker = std::make_shared<Linker>();
    linker->target = a;
    linker->late = makeProbe("late", -1, &m_log);
    // The linker has to come before A in the list, or A would have ended before the new link is
    // made.
    m_tree->atEnd(linker);
    m_tree->atEnd(a);

    step(16);
    EXPECT_EQ(m_log, (Log{"A:16"}));
    step(16);
    // A was purged after the first frame, so "late" now stands in its place and gets a whole step.
    EXPECT_EQ(m_log, (Log{"A:16", "late:16"}));
}

// The walk runs over the list as it was when the walk began: what a list lets go of during
// the frame is still walked this frame and dies when the walk is over, not under it.
TEST_F(ModifierTest, EntriesDroppedDuringTheWalkLiveUntilItEnds)
{
    struct Dropper : Modifier
    {
        int update(int) override
        {
            // Does its work in the first frame only; the pointers are empty from then on.
            if (victim) {
                victim->unlink();
                group->removeContents();
                // Gives up the dropper's own references, so that the walk is the last owner of the
                // victim and expired() below really tests when the walk lets go.
                victim.reset();
                group.reset();
            }
            return -1;
        }
        ModifierPtr victim;
        std::shared_ptr<ModifierGroup> group;
    };
    auto dropper = std::make_shared<Dropper>();
    m_tree->atEnd(dropper);
    std::weak_ptr<Modifier> victim = m_tree->atEnd(makeProbe("victim", -1, &m_log));
    auto group = m_tree->addGroup("g");
    std::weak_ptr<Modifier> member = group->add(makeProbe("member", -1, &m_log));
    dropper->victim = victim.lock();
    dropper->group = group;
    // The local pointer would otherwise hold the group for the rest of the test.
    group.reset();

    step(16);
    // The victim was in the list when the tree's walk began and still runs. The group's own walk
    // had not begun, so it starts on an empty list and the member is not run.
    EXPECT_EQ(m_log, (Log{"victim:16"})) << "the group's members were dropped before its turn";
    EXPECT_TRUE(victim.expired());
    EXPECT_TRUE(member.expired());
    step(16);
    EXPECT_EQ(m_log, (Log{"victim:16"}));
}

// A step that changes the very list being walked (and then empties it) leaves the walk as it
// began: every entry that was there runs once, in order, and what was added waits a frame.
TEST_F(ModifierTest, ChangesToTheWalkedListLeaveTheWalkAsItBegan)
{
    struct Changer : Modifier
    {
        int update(int) override
        {
            if (group) {
                // Index 2 is "removed", one place after the changer at index 1, so the walk has
                // yet to reach it.
                group->getContent(2)->unlink();
                group->add(makeProbe("added", -1, log));
                also(makeProbe("beside", -1, log));
                // Also drops "added" and "beside", so they do not run in a later frame either.
                group->removeContents();
                group.reset();
            }
            return -1;
        }
        std::shared_ptr<ModifierGroup> group;
        Log* log = nullptr;
    };
    auto group = m_tree->addGroup("g");
    group->add(makeProbe("before", -1, &m_log));
    auto changer = std::make_shared<Changer>();
    group->add(changer);
    std::weak_ptr<Modifier> removed = group->add(makeProbe("removed", -1, &m_log));
    group->add(makeProbe("after", -1, &m_log));
    // From here the group and the changer own each other; update breaks the ring by emptying the
    // group and letting go of its pointer.
    changer->group = group;
    changer->log = &m_log;

    step(16);
    // The changer is the second entry, so "removed" and "after" run although the group's list is
    // already empty by then.
    EXPECT_EQ(m_log, (Log{"before:16", "removed:16", "after:16"}));
    EXPECT_TRUE(removed.expired()) << "dropped once the walk was over";
    EXPECT_EQ(group->getContents().size(), 0);
    step(16);
    EXPECT_EQ(m_log.size(), 3u) << "the emptied group runs nothing more";
}

TEST_F(ModifierTest, DoneStepDoesNoMoreWorkAndItsContinuationsGetTheWholeStep)
{
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    m_tree->atEnd(a)->atEnd(b);
    step(16);
    a->setDone(true);
    step(16);
    // One entry for A: the second frame does not update it but hands all 16 ms to B, and the purge
    // then puts B in its place.
    EXPECT_EQ(m_log, (Log{"A:16", "B:16"}));
    ASSERT_EQ(m_tree->getChildren().size(), 1);
    EXPECT_EQ(m_tree->getChild(0), b.get());
}

TEST_F(ModifierTest, PausedModifierAndItsSubtreeStandStill)
{
    auto a = makeProbe("A", 20, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    m_tree->atEnd(a)->atEnd(b);
    a->setPaused(true);
    EXPECT_EQ(step(16), -1) << "a paused entry counts as running";
    steps(2, 16);
    EXPECT_TRUE(m_log.empty());
    // Pausing holds back the start as well, so it first happens after the modifier is resumed.
    EXPECT_EQ(a->starts, 0);

    a->setPaused(false);
    step(16);
    step(16);
    // A needs 20 ms: 16 in the first frame and 4 in the second, which leaves 12 for B. The paused
    // frames do not count towards it.
    EXPECT_EQ(m_log, (Log{"A:16", "A:16", "B:12"}));
}

TEST_F(ModifierTest, DestroyedClientEndsItsModifiersWhileOtherClientsGoOn)
{
    SmartPtr<GameNode> gone(new GameNode("gone"));
    SmartPtr<GameNode> kept(new GameNode("kept"));
    // This hook turns the death of a node into onNodeRemoved on the tree, so it has to be in place
    // before gone is reset.
    sceneHost().removeModifiersOf = [this](GameNode* node) { m_tree->onNodeRemoved(node); };
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    auto c = makeProbe("C", -1, &m_log);
    a->setClient(gone);
    b->setClient(kept);
    c->setClient(kept);
    m_tree->atEnd(a)->atEnd(b);
    m_tree->atEnd(c);
    step(16);

    gone.reset();
    // The hook captures the fixture, and without it the death of kept at the end of the test marks
    // nothing.
    sceneHost().removeModifiersOf = nullptr;
    EXPECT_TRUE(a->getDoneFlag());
    EXPECT_FALSE(a->getClient());
    EXPECT_FALSE(b->getDoneFlag());
    step(16);
    // In the first frame B waits behind A. In the second A is done and passes on the whole step,
    // so B runs ahead of C, which stands later in the list.
    EXPECT_EQ(m_log, (Log{"A:16", "C:16", "B:16", "C:16"}));
    EXPECT_EQ(b->getClient(), kept);
}

TEST_F(ModifierTest, NodeRemovalComparesByIdentityEvenAfterTheNodeDied)
{
    auto a = makeProbe("A", -1, &m_log);
    GameNode* address = nullptr;
    {
        SmartPtr<GameNode> node(new GameNode("n"));
        // Kept only as an identity to compare with. The node dies at the end of this block, so the
        // pointer must not be followed.
        address = node.get();
        a->setClient(node);
    }
    EXPECT_FALSE(a->getClient());
    m_tree->atEnd(a);
    // The client already reads as null here, so matching a null node against getClient would
    // wrongly end this modifier.
    m_tree->onNodeRemoved(nullptr);
    EXPECT_FALSE(a->getDoneFlag()) << "no node matches nothing";
    // Matches although getClient is empty, which means the modifier remembers which node it had
    // apart from the live reference.
    m_tree->onNodeRemoved(address);
    EXPECT_TRUE(a->getDoneFlag());
}

TEST_F(ModifierTest, RemovingARootCancelsEverythingBelowIt)
{
    auto root = std::make_shared<ModifierRoot>("scene");
    m_tree->atEnd(root);
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    root->atEnd(a)->atEnd(b);
    root->setDone(true);
    // Marked at once by setDone on the root, before a step; on an ordinary modifier the
    // continuations would be left to run.
    EXPECT_TRUE(a->getDoneFlag());
    EXPECT_TRUE(b->getDoneFlag());
    EXPECT_TRUE(root->isFinished());
    step(16);
    EXPECT_TRUE(m_log.empty());
    EXPECT_TRUE(m_tree->getChildren().empty()) << "a done root is purged";
}

TEST_F(ModifierTest, RootCountsAsEndedButIsNeverPurgedForIt)
{
    auto root = std::make_shared<ModifierRoot>("scene");
    // The two answers differ on purpose: isFinished lets the entries below a root run from the
    // first frame, while isDone is what the purge goes by.
    EXPECT_TRUE(root->isFinished());
    EXPECT_FALSE(root->isDone());
    m_tree->atEnd(root);
    auto a = makeProbe("A", 5, &m_log);
    root->atEnd(a);
    step(16);
    EXPECT_EQ(m_log, (Log{"A:16"}));
    ASSERT_EQ(m_tree->getChildren().size(), 1);
    // The purge reaches below the root and takes out A, yet leaves the root itself linked, ready
    // for new entries.
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_EQ(m_tree->findChild("scene"), root);
    // The search includes the modifier it is called on, so the tree finds itself by its own name.
    EXPECT_EQ(m_tree->findChild("Animation Tree"), m_tree);
    root->setDone(true);
    EXPECT_FALSE(m_tree->findChild("scene")) << "a done root answers no search";
}

TEST_F(ModifierTest, FinishedBitSetFromOutsideSkipsFinish)
{
    auto a = makeProbe("A", 100, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    m_tree->atEnd(a)->atEnd(b);
    step(16);
    a->setStatus(Modifier::Finished);
    step(16);
    EXPECT_EQ(m_log, (Log{"A:16", "B:16"}));
    // The bit ends the modifier at 16 of 100 ms without a call to finish, so code that relies on
    // finish for its clean-up is not run this way.
    EXPECT_EQ(a->finishes, 0);
}

TEST_F(ModifierTest, ClearedFinishedBitRunsTheModifierAgainWithoutASecondStart)
{
    // Driven without a purge, so the finished modifier stays linked.
    auto root = std::make_shared<ModifierRoot>();
    auto a = makeProbe("A", 10, &m_log);
    root->atEnd(a);
    // The frame number is given by hand and must differ from the one stamped on the link, as an
    // entry linked in the same frame is passed over.
    root->updateChildren(16, 1);
    // Clears Finished and leaves Started set, which is why the second run makes no second start.
    a->clearStatus(Modifier::Finished);
    root->updateChildren(16, 2);
    EXPECT_EQ(a->starts, 1);
    EXPECT_EQ(m_log, (Log{"A:16", "A:16"}));
}

TEST_F(ModifierTest, AlsoPlacesBesideAndWithoutAParentLinksNowhere)
{
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    auto c = makeProbe("C", -1, &m_log);
    m_tree->atEnd(a);
    m_tree->atEnd(c);
    EXPECT_EQ(a->also(b), b);
    ASSERT_EQ(m_tree->getChildren().size(), 3);
    // b goes directly behind a and not to the end of the list, so c moves on to index 2.
    EXPECT_EQ(m_tree->getChild(1), b.get());
    EXPECT_EQ(b->getParent(), m_tree);

    auto loose = makeProbe("loose", -1, &m_log);
    auto other = makeProbe("other", -1, &m_log);
    // The argument is returned even though it was linked nowhere, so a result that is not null
    // does not prove a link.
    EXPECT_EQ(loose->also(other), other);
    EXPECT_FALSE(other->getParent());
    // b is taken out of its old list before the missing parent matters, so the tree is down to a
    // and c.
    EXPECT_FALSE(m_tree->also(b)->getParent()) << "b left its list and is in none";
    EXPECT_EQ(m_tree->getChildren().size(), 2);
}

TEST_F(ModifierTest, AddAndAdvanceBuildsASequence)
{
    ModifierPtr cursor = m_tree;
    auto a = makeProbe("A", 5, &m_log);
    auto b = makeProbe("B", 5, &m_log);
    Modifier::addAndAdvance(cursor, a);
    Modifier::addAndAdvance(cursor, b);
    // The cursor is passed by reference and moves to what was just linked, so the next call
    // continues from there and b ends up below a, not beside it.
    EXPECT_EQ(cursor, b);
    EXPECT_EQ(a->getChild(0), b.get());
    step(16);
    EXPECT_EQ(m_log, (Log{"A:16", "B:11"}));
}

TEST_F(ModifierTest, LinkingSharesTheTreeAndStampsItsFrame)
{
    steps(3, 16);
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    a->atEnd(b);
    EXPECT_EQ(b->getFrameKey(), 3) << "the application's tree stamps a link off the tree";
    m_tree->atEnd(a);
    // Linking a hands the tree on to the chain already below it, so b shares it too.
    EXPECT_EQ(a->getAnimTree(), m_tree);
    EXPECT_EQ(b->getAnimTree(), m_tree);
    modifierHost().animTree.reset();
    auto loose = makeProbe("loose", -1, &m_log);
    auto next = makeProbe("next", -1, &m_log);
    loose->atEnd(next);
    // Three cases differ: with a tree the link takes its frame, without one it takes 0, and a
    // modifier not yet linked has -1.
    EXPECT_EQ(next->getFrameKey(), 0) << "no tree anywhere";
    EXPECT_EQ(makeProbe("new", -1, &m_log)->getFrameKey(), -1);
}

// A link that would put a modifier below itself would make the update recurse without end:
// it is reported, refused and changes nothing.
TEST_F(ModifierTest, LinkThatWouldMakeACycleIsRefused)
{
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    auto c = makeProbe("C", -1, &m_log);
    m_tree->atEnd(a)->atEnd(b)->atEnd(c);
    auto group = m_tree->addGroup("g");
    auto member = makeProbe("member", -1, &m_log);
    group->add(member);

    struct Case
    {
        const char* what;
        std::function<ModifierPtr()> link;
    };
    const Case cases[] = {
        {"itself", [&] { return a->atEnd(a); }},
        {"below its continuation", [&] { return c->atEnd(a); }},
        {"beside its continuation", [&] { return c->also(a); }},
        {"beside itself", [&] { return b->also(b); }},
        {"a group into itself", [&] { return group->add(group); }},
        {"a group below its member", [&] { return member->atEnd(group); }},
        {"the tree below its entry", [&] { return b->atEnd(m_tree); }},
        {"nothing", [&] { return a->atEnd(nullptr); }},
    };
    for (const Case& row : cases) {
        // Counted anew for each row, so every refused link must add exactly one report of its own.
        const int reported = m_platform->getShownAssertions().size();
        EXPECT_FALSE(row.link()) << row.what;
        EXPECT_EQ(m_platform->getShownAssertions().size(), reported + 1) << row.what;
    }
    EXPECT_EQ(m_tree->getChild(0), a.get());
    EXPECT_EQ(a->getChild(0), b.get());
    EXPECT_EQ(b->getChild(0), c.get());
    EXPECT_TRUE(c->getChildren().empty());
    EXPECT_EQ(group->getContent(0), member.get());
    step(16);
    // The walk ends, which it would not with a cycle, and B and C still wait behind the unfinished
    // A.
    EXPECT_EQ(m_log, (Log{"A:16", "member:16"}));
}

// A modifier that moves leaves its continuations in its old place and brings none along, so
// every modifier stays in exactly one list.
TEST_F(ModifierTest, RelinkedModifierLeavesItsContinuationsBehind)
{
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    auto c = makeProbe("C", -1, &m_log);
    auto d = makeProbe("D", -1, &m_log);
    auto e = makeProbe("E", -1, &m_log);
    m_tree->atEnd(a);
    a->atEnd(b);
    a->atEnd(c);
    m_tree->atEnd(d);

    // a is in a list already, so this is a move: b and c take its place ahead of d, and a arrives
    // under d without them.
    d->atEnd(a);
    ASSERT_EQ(m_tree->getChildren().size(), 3);
    EXPECT_EQ(m_tree->getChild(0), b.get());
    EXPECT_EQ(m_tree->getChild(1), c.get());
    EXPECT_EQ(m_tree->getChild(2), d.get());
    EXPECT_EQ(b->getParent(), m_tree);
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_EQ(a->getParent(), d);

    // Beside another entry, and into a group, the same holds.
    a->atEnd(e);
    // a leaves d in turn, and its continuation e closes the gap there.
    b->also(a);
    EXPECT_EQ(d->getChild(0), e.get());
    auto group = m_tree->addGroup("g");
    group->add(e);
    // At the end b, a, c, d and the group stand in the tree, and e is inside the group.
    for (const Modifier* m : {a.get(), b.get(), c.get(), d.get(), e.get()})
        EXPECT_EQ(listsHolding(m, m_tree), 1) << m->getName().bytes();
}

TEST_F(ModifierTest, FreshChainLinkedWholeKeepsItsContinuations)
{
    auto a = makeProbe("A", 5, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    a->atEnd(b);
    // a was in no list before, so there is no old place to leave b in, and the chain goes in as
    // one piece.
    m_tree->atEnd(a);
    EXPECT_EQ(a->getChild(0), b.get());
    step(16);
    EXPECT_EQ(m_log, (Log{"A:16", "B:11"}));
}

TEST_F(ModifierTest, UnlinkPutsTheContinuationsInPlace)
{
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    auto c = makeProbe("C", -1, &m_log);
    auto z = makeProbe("Z", -1, &m_log);
    m_tree->atEnd(a);
    m_tree->atEnd(z);
    a->atEnd(b);
    a->atEnd(c);
    a->unlink();
    ASSERT_EQ(m_tree->getChildren().size(), 3);
    // b and c go in at the index a had, in their own order and ahead of Z; appending them would
    // change the order in which siblings run.
    EXPECT_EQ(m_tree->getChild(0), b.get());
    EXPECT_EQ(m_tree->getChild(1), c.get());
    EXPECT_EQ(m_tree->getChild(2), z.get());
    EXPECT_FALSE(a->getParent());
    EXPECT_TRUE(a->getChildren().empty());
    EXPECT_FALSE(m_tree->removeChild(a.get()));
    // Both calls answer false when the modifier they look for is not in the list; here a is no
    // longer there to insert behind.
    EXPECT_FALSE(m_tree->insertAfter(a.get(), b));
}

TEST_F(ModifierTest, DestroyingAModifierReleasesItsContinuations)
{
    std::weak_ptr<Modifier> child;
    {
        auto a = makeProbe("A", -1, &m_log);
        auto b = makeProbe("B", -1, &m_log);
        a->atEnd(b);
        // Only a's list owns b once the block ends. The link from b to its parent must not own in
        // turn, or the two would keep each other alive.
        child = b;
    }
    EXPECT_TRUE(child.expired());
}

TEST_F(ModifierTest, TextFormShowsTheNameAndTheLiveClient)
{
    auto m = std::make_shared<Modifier>();
    const utf8string bare = m->toString();
    // Taken before a name or client is set, so the later checks need to spell out only what is
    // added to it.
    EXPECT_EQ(bare, m->toShortString() + " ");
    m->setName("fade");
    SmartPtr<GameNode> node(new GameNode("n"));
    m->setClient(node);
    EXPECT_EQ(m->toString(), bare + "\"fade\"; Client: <" + node->toShortString() + "> ");
    // setClient does not keep the node alive, so the client part of the text goes with the node.
    node.reset();
    EXPECT_EQ(m->toString(), bare + "\"fade\"; ");
}

TEST_F(ModifierTest, SetDescendantsDoneCancelsTheWholeChainButNotItself)
{
    auto a = makeProbe("A", -1, &m_log);
    auto b = makeProbe("B", -1, &m_log);
    auto c = makeProbe("C", -1, &m_log);
    auto d = makeProbe("D", -1, &m_log);
    a->atEnd(b)->atEnd(c);
    // A second continuation beside b shows that all branches are followed and not just the first;
    // no tree is needed for it.
    a->atEnd(d);
    a->setDescendantsDone();
    EXPECT_FALSE(a->getDoneFlag());
    for (const auto& m : {b, c, d})
        EXPECT_TRUE(m->getDoneFlag()) << m->getName().bytes();
}

} // namespace
} // namespace Ovra
