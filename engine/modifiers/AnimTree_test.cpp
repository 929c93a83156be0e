// Tests of the animation tree over whole frames: the purge, named animations from scripts,
// completion with its frame guard, and the builder of sequences and simultaneous blocks.
#include "modifiers/AnimTree.h"

#include "lua/ObjectFactory.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "scene/GameNode.h"
#include "testing/FrameRunner.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::makeProbe;
using Log = std::vector<std::string>;

// Moves its client's x to a target over a time; finishing writes the target at once.
struct Move : Modifier
{
    Move(int ms, float target) : duration(ms), to(target) {}
    int update(int dt) override
    {
        // The answer is -1 while time remains, else the part of the step not used. With a duration
        // of 20 and steps of 16 ms, the first update answers -1 and the second 32 - 20 = 12.
        elapsed += dt;
        if (elapsed < duration)
            return -1;
        finish();
        return elapsed - duration;
    }
    void finish() override
    {
        // A move whose client has gone still finishes, without writing a position.
        if (SmartPtr<GameNode> client = getClient())
            client->setX(to);
        Modifier::finish();
    }
    int duration;
    float to;
    int elapsed = 0;
};

class AnimTreeTest : public Testing::FrameFixture
{
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        tree = m_runner->animTree();
        node = new GameNode("n");
        // Linked into the scene so that something holds the node; the tree gives no client for a
        // node that nothing holds.
        GameNode::linkAsLastChild(node, &m_runner->root());
    }
    void TearDown() override
    {
        // The test's own hold on the tree is let go before the base fixture is taken down.
        tree.reset();
        FrameFixture::TearDown();
    }

    // A scene's root below the tree and a group in it, the place a sequence begins in.
    ModifierPtr sceneGroup()
    {
        auto root = std::make_shared<ModifierRoot>("scene");
        tree->atEnd(root);
        // The group has an empty name, so searches for the names used in the tests do not stop at
        // it.
        return root->addGroup("");
    }
    Modifier* modifierAt(const char* expression)
    {
        return dynamic_cast<Modifier*>(eval(expression).toCppObject());
    }

    std::shared_ptr<AnimTree> tree;
    GameNode* node = nullptr;
    Log log;
};

TEST_F(AnimTreeTest, TheUpdateAndPurgeTasksDriveTheTreeEveryFrame)
{
    EXPECT_EQ(tree->getName(), "Animation Tree");
    EXPECT_EQ(modifierAt("qvf.animTree"), tree.get());
    // Frames are 16 ms long. The delay of 20 has 4 ms left after the first, so the second ends it
    // and hands the other 12 ms to the probe.
    tree->atEnd(makeModifierDelay(20))->atEnd(makeProbe("next", -1, &log));
    m_runner->frames(2);
    EXPECT_EQ(tree->getFrameCounter(), 2);
    EXPECT_EQ(log, (Log{"next:12"}));
    ASSERT_EQ(tree->getChildren().size(), 1);
    EXPECT_EQ(tree->getChild(0)->getName(), "next") << "the ended delay's continuation took its place";
}

TEST_F(AnimTreeTest, PurgePutsContinuationsInTheEndedEntrysPlaceInsideGroupsToo)
{
    auto group = tree->atEndGroup("g");
    // At 10 ms this probe ends within the first frame, so that frame's purge replaces it, while
    // "x" keeps running behind it.
    auto first = makeProbe("a", 10, &log);
    group->add(first);
    group->add(makeProbe("x", -1, &log));
    first->atEnd(makeProbe("b1", -1, &log));
    first->atEnd(makeProbe("b2", -1, &log));
    m_runner->frame();
    std::string names;
    for (const ModifierPtr& member : group->getContents())
        names += member->getName().bytes() + " ";
    // Both continuations stand where "a" stood, in the order they were linked and ahead of "x".
    EXPECT_EQ(names, "b1 b2 x ");
    // The moved continuation now has the group as its parent, no longer the ended probe.
    EXPECT_EQ(group->getContent(0)->getParent(), group);
    EXPECT_FALSE(first->getParent());
}

TEST_F(AnimTreeTest, GroupCancelledByNameMidFrameStopsItsMembersAndHandsOnTheWholeStep)
{
    // Earlier in the tree's list, a script cancels the group in the third frame.
    run("frames = 0\n"
        "qvf.animTree:atEnd(function(self, dt)\n"
        "    frames = frames + 1\n"
        "    if frames == 3 then qvf.cancelAnimation('fade') end\n"
        "end)");
    // Linked after the script function, so in the third frame the cancel comes before the group's
    // turn.
    auto group = tree->atEndGroup("fade");
    group->add(makeProbe("member", -1, &log));
    auto next = makeProbe("next", -1, &log);
    group->atEnd(next);

    m_runner->frames(3);
    // The member ran in frames one and two only. In the third the cancelled group used no time, so
    // its continuation got all 16 ms in that same frame.
    EXPECT_EQ(log, (Log{"member:16", "member:16", "next:16"}));
    EXPECT_FALSE(group->getParent()) << "the frame's purge unlinked the group";
    EXPECT_EQ(next->getParent(), tree);
    // The script function is still entry 0, and the continuation has taken the group's old place
    // at 1.
    EXPECT_EQ(tree->getChild(1), next.get());
    m_runner->frame();
    EXPECT_EQ(log.back(), "next:16");
}

TEST_F(AnimTreeTest, NamedAnimationsBelowDifferentRootsAreFoundDepthFirst)
{
    const auto groupIn = [this](const char* scene) {
        auto root = std::make_shared<ModifierRoot>(scene);
        tree->atEnd(root);
        return root->addGroup("walk");
    };
    auto first = groupIn("A");
    auto second = groupIn("B");
    // Scene A was linked first, so its group is reached before the one in B.
    EXPECT_EQ(modifierAt("qvf.anim.get('walk')"), first.get());
    EXPECT_TRUE(eval("qvf.anim.get('run') == nil").toBool());

    run("qvf.cancelAnimation('walk')");
    EXPECT_TRUE(first->getDoneFlag());
    EXPECT_FALSE(second->getDoneFlag());
    // The first group is still linked, since no frame has run, but being done it no longer answers
    // the search.
    EXPECT_EQ(modifierAt("qvf.anim.get('walk')"), second.get());

    // Made findable again, so that cancelling by name has two groups to go through.
    first->setDone(false);
    tree->cancelAllAnimationsNamed("walk");
    EXPECT_TRUE(first->getDoneFlag());
    EXPECT_TRUE(second->getDoneFlag());
    EXPECT_FALSE(tree->findAnimation("walk"));

    // Values that are neither a modifier nor a name do nothing.
    run("qvf.cancelAnimation(5); qvf.cancelAnimation({}); qvf.completeAnimation(true); "
        "qvf.pauseAnimation('none', true)");
}

TEST_F(AnimTreeTest, CompletingAGroupFinishesWhatIsInsideAndThePurgeThenEmptiesIt)
{
    auto group = tree->atEndGroup("g");
    // Far longer than one frame, so the move is still pending at 16 of its 500 ms when the
    // completion comes.
    auto move = std::make_shared<Move>(500, 100.0f);
    move->setClient(SmartPtr<GameNode>(node));
    group->add(move);
    int calls = 0;
    move->atEnd(makeModifierFunction([&calls] { ++calls; }));
    m_runner->frame();
    EXPECT_EQ(move->elapsed, 16);

    run("qvf.completeAnimation(qvf.anim.get('g'))");
    EXPECT_EQ(node->getX(), 100.0f) << "the end value, in the same call";
    EXPECT_EQ(calls, 1) << "the function after it, in the same call";
    EXPECT_FALSE(group->isFinished()) << "the group itself is not finished";
    // Completion finishes entries but unlinks nothing, so the ended move stays in the group until
    // a purge.
    EXPECT_EQ(group->getContents().size(), 1);

    m_runner->frame();
    // The function was already finished by the completion, so the update does not call it a second
    // time.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(group->hasContents());
    EXPECT_FALSE(group->getParent()) << "emptied, the group went in the same purge";
    EXPECT_TRUE(tree->getChildren().empty());
}

TEST_F(AnimTreeTest, WhatAFinishLinksDuringCompletionRunsFromTheNextUpdate)
{
    // Finishing links a fresh copy of itself as its continuation: a chain without end, which
    // the completion would follow (up to a hundred links here) but for its frame guard.
    struct Relinker : Modifier
    {
        explicit Relinker(int* made) : m_made(made) {}
        void finish() override
        {
            Modifier::finish();
            // The limit gives the chain an end even if the guard fails, so the test would then
            // report a wrong count instead of running on.
            if (++*m_made < 100)
                atEnd(std::make_shared<Relinker>(m_made));
        }
        int* m_made;
    };
    int made = 0;
    auto first = std::make_shared<Relinker>(&made);
    tree->atEnd(first);
    run("qvf.completeAnimations()");
    EXPECT_EQ(made, 1) << "the relinked one was not finished by the same completion";
    Modifier* relinked = first->getChild(0);
    ASSERT_TRUE(relinked);
    EXPECT_FALSE(relinked->isFinished());
    // It carries the number the completion had just raised, which is what made completeList pass
    // it by.
    EXPECT_EQ(relinked->getFrameKey(), tree->getFrameCounter());
    m_runner->frame();
    EXPECT_EQ(tree->getChild(0), relinked) << "it runs, never ending, from the next update";
    EXPECT_EQ(made, 1);
}

TEST_F(AnimTreeTest, CompletionReachesBelowPausedEntriesAndPastDoneOnes)
{
    auto paused = tree->atEndGroup("paused");
    auto frozen = makeProbe("frozen", 1000, &log);
    paused->add(frozen);
    paused->setPaused(true);
    auto cancelled = makeProbe("cancelled", 1000, &log);
    auto after = makeProbe("after", 1000, &log);
    tree->atEnd(cancelled)->atEnd(after);
    // Marked done by hand, this probe is to be skipped while the continuation below it is still
    // reached.
    cancelled->setDone(true);

    const int before = tree->getFrameCounter();
    tree->completeAnimations();
    // One raise covers the whole walk, however many entries it finishes.
    EXPECT_EQ(tree->getFrameCounter(), before + 1);
    EXPECT_EQ(frozen->finishes, 1);
    // The done flag kept it from being finished, yet "after", which hangs below it, was.
    EXPECT_EQ(cancelled->finishes, 0);
    EXPECT_EQ(after->finishes, 1);
    EXPECT_TRUE(log.empty()) << "completion updates nothing";
}

TEST_F(AnimTreeTest, StepsOutsideABlockAllStartInTheSameFrame)
{
    tree->beginAnimation("seq", sceneGroup());
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(tree->addStep(node, makeProbe(name, 100, &log), 100));
    m_runner->frame();
    // The steps are members of the sequence's group, so each gets the whole first frame. The
    // durations of 100 passed along do not space them out.
    EXPECT_EQ(log, (Log{"a:16", "b:16", "c:16"}));
    EXPECT_EQ(tree->getSequenceTail()->getName(), "seq");
    // addStep gives the node to the steps, not to the group they are added to.
    EXPECT_FALSE(tree->getSequenceTail()->getClient());
}

TEST_F(AnimTreeTest, StepAfterABlockStartsWhenTheBlocksLongestStepEnds)
{
    tree->beginAnimation("seq", sceneGroup());
    tree->beginSimultaneous();
    auto shortStep = makeModifierDelay(300);
    // The step itself comes back, so a caller can go on linking to it.
    EXPECT_EQ(tree->addStep(node, shortStep, 300), shortStep);
    EXPECT_EQ(shortStep->getClient().get(), node);
    tree->addStep(node, makeModifierDelay(500), 500);
    tree->endSimultaneous(node);
    auto marker = std::dynamic_pointer_cast<ModifierDelay>(tree->getSequenceTail());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->getName(), "endSimultaneousAnimation");
    // The longer of 300 and 500, as no frame has run yet to use any of it.
    EXPECT_EQ(marker->getTimeLeft(), 500);
    // The duration is 0 because it counts only inside a block, and this one is closed.
    tree->addStep(node, makeProbe("after", -1, &log), 0);

    // The limit of 100 frames ends the loop should the step never start.
    while (log.empty() && m_runner->getFrameCount() < 100)
        m_runner->frame();
    // 31 frames are 496 ms: the 32nd ends the block 4 ms in and gives the step the rest.
    EXPECT_EQ(m_runner->getFrameCount(), 32);
    EXPECT_EQ(log, (Log{"after:12"}));
}

TEST_F(AnimTreeTest, EmptyBlockLeavesAZeroMarkerBesideTheTail)
{
    tree->beginAnimation("seq", sceneGroup());
    // Kept now, because endSimultaneous makes the marker the tail.
    const ModifierPtr sequence = tree->getSequenceTail();
    tree->beginSimultaneous();
    tree->endSimultaneous(node);
    const ModifierPtr marker = tree->getSequenceTail();
    EXPECT_EQ(marker->getParent(), sequence->getParent()) << "beside the sequence's group";
    tree->addStep(node, makeProbe("after", -1, &log), 0);
    m_runner->frame();
    // The marker of 0 ms uses none of the frame, so the step after it gets all 16 ms at once.
    EXPECT_EQ(log, (Log{"after:16"}));
}

TEST_F(AnimTreeTest, StepWithoutASequenceIsRefused)
{
    auto step = makeProbe("lost", -1, &log);
    EXPECT_FALSE(tree->addStep(node, step, 100));
    tree->beginSimultaneous();
    // An open block does not help: without an earlier step there is no anchor, and there is still
    // no tail.
    EXPECT_FALSE(tree->addStep(node, step, 100));
    EXPECT_FALSE(step->getParent());
    // The refusal comes before the client is set, so the step is left as it was made.
    EXPECT_FALSE(step->getClient());
    EXPECT_EQ(countLogged("no sequence begun"), 2);
}

TEST_F(AnimTreeTest, PausingTheTreeByNameFreezesEveryModifier)
{
    tree->atEnd(makeProbe("p", -1, &log));
    // The search by name reaches the tree itself, so scripts can pause everything through its
    // name.
    run("qvf.pauseAnimation('Animation Tree', true)");
    m_runner->frames(2);
    EXPECT_TRUE(log.empty());
    // No update is driven while the tree is paused, so the counter is not raised either.
    EXPECT_EQ(tree->getFrameCounter(), 0);
    run("qvf.pauseAnimation('Animation Tree', false)");
    m_runner->frame();
    EXPECT_EQ(log, (Log{"p:16"}));
}

TEST_F(AnimTreeTest, ANodeThatGoesStopsItsModifiersAndTheirContinuationsCarryOn)
{
    auto own = makeProbe("own", -1, &log);
    own->setClient(SmartPtr<GameNode>(node));
    tree->atEnd(own)->atEnd(makeProbe("next", -1, &log));
    auto other = makeProbe("other", -1, &log);
    tree->atEnd(other);
    // The node is only marked here; it goes in the purge of the next frame, after that frame's
    // update.
    node->setObsolete(true);
    m_runner->frame(); // the node is purged, then its modifiers
    EXPECT_TRUE(own->getDoneFlag());
    EXPECT_FALSE(own->getClient());
    EXPECT_FALSE(own->getParent());
    m_runner->frame();
    // In the first frame "own" still runs, because the update precedes the purge. Its continuation
    // then takes its place in the list, so in the second frame "next" runs ahead of "other".
    EXPECT_EQ(log, (Log{"own:16", "other:16", "next:16", "other:16"}));
}

TEST_F(AnimTreeTest, TheClassAndTheEngineTableComeWithTheFactory)
{
    const auto made =
        std::dynamic_pointer_cast<AnimTree>(m_factory->createShared(eval("{ class = 'AnimTree' }")));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getName(), "Animation Tree");
    EXPECT_TRUE(
        eval("getClass('AnimTree') ~= nil and isKindOf(getClass('AnimTree'), 'ModifierRoot')").toBool());
    // With the engine table gone, the registration has to build it and its "anim" table anew.
    run("qvf = nil");
    AnimTree::registerLuaFunctions(m_state.get());
    EXPECT_TRUE(
        eval("type(qvf.anim.get) == 'function' and type(qvf.completeAnimations) == 'function'").toBool());
}

} // namespace
} // namespace Ovra
