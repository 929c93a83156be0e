// Tests of groups and delays: members side by side, the group's end and what it passes on,
// name searches, and delays counting down or waiting for another modifier.
#include "modifiers/ModifierGroup.h"

#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierRoot.h"
#include "testing/ModifierTesting.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using Testing::makeProbe;
using Log = std::vector<std::string>;

using ModifierGroupTest = Testing::ModifierFixture;

// Steps a tree of groups, delays and probes and reads from the probes' log which of them ran and
// with how much time. An entry such as "next:50" means that this probe received 50 ms in one
// update; the number given to makeProbe() is how long it lasts, and -1 lets it run on. Members
// join a group through add(), continuations through atEnd(), and the expected logs show when time
// passes from one to the other. Tests that set Lua globals clear them at their end.
TEST_F(ModifierGroupTest, GroupEndsWithItsLongestMemberAndPassesTheRestOn)
{
    auto group = m_tree->addGroup("pair");
    auto shortDelay = makeModifierDelay(100);
    auto longDelay = makeModifierDelay(300);
    group->add(shortDelay);
    group->add(longDelay);
    auto next = makeProbe("next", -1, &m_log);
    group->atEnd(next);

    std::vector<int> members;
    // In steps of 70 ms the delay of 100 ends in the second, at 140, while the delay of 300 still
    // has 20 ms to go after the fourth, at 280.
    for (int frame = 1; frame <= 4; ++frame) {
        step(70);
        members.push_back(group->getContents().size());
    }
    EXPECT_EQ(members, (std::vector<int>{2, 1, 1, 1})) << "the short delay went in the second step";
    EXPECT_TRUE(m_log.empty());
    // At 350 ms the long delay is 50 ms past its end, and the group passes these on in the same
    // step.
    step(70);
    EXPECT_EQ(m_log, (Log{"next:50"}));
    EXPECT_EQ(m_tree->getChild(0), next.get()) << "the ended group was purged";
}

TEST_F(ModifierGroupTest, EmptyGroupPassesTheWholeStepOn)
{
    auto group = m_tree->addGroup("empty");
    group->atEnd(makeProbe("next", -1, &m_log));
    // True although nobody called setDone(): for a group this depends on the member list alone.
    EXPECT_TRUE(group->isDone());
    EXPECT_FALSE(group->hasContents());
    step(16);
    EXPECT_EQ(m_log, (Log{"next:16"}));
}

TEST_F(ModifierGroupTest, MembersContinuationJoinsTheMembers)
{
    auto group = m_tree->addGroup("g");
    auto member = makeProbe("m", 20, &m_log);
    auto follow = makeProbe("k", 30, &m_log);
    group->add(member)->atEnd(follow);
    group->atEnd(makeProbe("next", -1, &m_log));
    // Two steps make 32 ms for a member lasting 20, so the 12 left go to its continuation within
    // the second step.
    step(16);
    step(16);
    EXPECT_EQ(m_log, (Log{"m:16", "m:16", "k:12"}));
    ASSERT_EQ(group->getContents().size(), 1);
    EXPECT_EQ(group->getContent(0), follow.get());
    EXPECT_EQ(follow->getParent(), group);
    // The continuation lasts 30 ms and has now had 12 + 16 + 16 = 44, so the group ends and 14 ms
    // are left for "next".
    step(16);
    step(16);
    EXPECT_EQ(m_log, (Log{"m:16", "m:16", "k:12", "k:16", "k:16", "next:14"}));
}

TEST_F(ModifierGroupTest, DoneGroupSkipsItsMembers)
{
    auto group = m_tree->addGroup("g");
    group->add(makeProbe("m", -1, &m_log));
    group->atEnd(makeProbe("next", -1, &m_log));
    // The member list is not empty, yet the flag makes updateChildren() pass over it, so "m" logs
    // nothing.
    group->setDone(true);
    step(16);
    EXPECT_EQ(m_log, (Log{"next:16"}));
    EXPECT_EQ(m_tree->getChildren().size(), 1);
}

TEST_F(ModifierGroupTest, AlsoBesideAMemberMakesAMember)
{
    auto group = m_tree->addGroup("g");
    auto first = makeProbe("a", -1, &m_log);
    group->add(first);
    group->add(makeProbe("c", -1, &m_log));
    // Placed right behind "a" and not at the end of the list, so it runs before "c".
    first->also(makeProbe("b", -1, &m_log));
    step(16);
    EXPECT_EQ(m_log, (Log{"a:16", "b:16", "c:16"}));
}

TEST_F(ModifierGroupTest, FindChildReachesGroupsThroughNestedGroupsButNotPlainModifiers)
{
    auto outer = m_tree->addGroup("outer");
    auto inner = outer->addGroup("inner");
    auto plain = makeProbe("plain", -1, &m_log);
    inner->add(plain);
    // A continuation of outer, found by the Modifier part of the search after the members gave no
    // match.
    auto after = outer->atEndGroup("after");
    EXPECT_EQ(m_tree->findChild("inner"), inner);
    EXPECT_EQ(m_tree->findChild("after"), after);
    EXPECT_FALSE(m_tree->findChild("plain"));
    EXPECT_FALSE(m_tree->findChild("Inner")) << "names compare exactly";
    outer->setDone(true);
    EXPECT_FALSE(m_tree->findChild("outer"));
    // Only the done group itself is passed over.
    EXPECT_EQ(m_tree->findChild("inner"), inner);
    EXPECT_EQ(m_tree->findChild("after"), after);
}

TEST_F(ModifierGroupTest, GroupLendsItsClientToMembersWithoutOne)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    auto outer = m_tree->addGroup("outer");
    outer->setClient(node);
    // Neither inner nor the member has a client, so the lookup has to climb two levels to reach
    // outer's.
    auto inner = outer->addGroup("inner");
    auto member = makeProbe("m", -1, &m_log);
    inner->add(member);
    step(16);
    EXPECT_EQ(member->getClient(), node);
}

TEST_F(ModifierGroupTest, NodeRemovalReachesMembers)
{
    SmartPtr<GameNode> node(new GameNode("n"));
    auto group = m_tree->addGroup("g");
    auto member = makeProbe("m", -1, &m_log);
    member->setClient(node);
    group->add(member);
    // The group has no client of its own, so only the member is marked done.
    m_tree->onNodeRemoved(node.get());
    EXPECT_TRUE(member->getDoneFlag());
    EXPECT_FALSE(group->getDoneFlag());
}

TEST_F(ModifierGroupTest, RemoveContentsEndsTheGroupAndKeepsItsContinuations)
{
    auto group = m_tree->addGroup("g");
    // Held weakly, so that the group is the owner and expired() can show that removeContents()
    // released the member.
    std::weak_ptr<Modifier> member = group->add(makeProbe("m", -1, &m_log));
    group->atEnd(makeProbe("next", -1, &m_log));
    step(16);
    m_state->getGlobal("g") = group->getLuaObject();
    run("g:removeContents()");
    EXPECT_TRUE(member.expired());
    EXPECT_FALSE(eval("g.hasContents").toBool());
    EXPECT_TRUE(group->isDone());
    // The emptied group hands the full 16 ms to its continuation and is purged, which makes "next"
    // the tree's first child.
    step(16);
    EXPECT_EQ(m_log, (Log{"m:16", "next:16"}));
    EXPECT_EQ(m_tree->getChild(0)->getName(), "next");
    run("g = nil");
}

TEST_F(ModifierGroupTest, LuaGroupMembers)
{
    // getContent() counts from 0, so 1 and -1 both lie outside this list of one member. The last
    // entry calls it on a plain table instead of a group and gets nil.
    run("g = tree:atEnd({ class = 'ModifierGroup', name = 'scripted' })\n"
        "first = g:add({ class = 'ModifierDelay', time = 50 })\n"
        "result = { g.isGroup, tree.isGroup, g:getContent(0) == first, g:getContent(1), g:getContent(-1),"
        "           g.hasContents, g.getContent({}, 0) }");
    EXPECT_TRUE(eval("result[1]").toBool());
    EXPECT_TRUE(eval("result[2] == nil").toBool());
    EXPECT_TRUE(eval("result[3]").toBool());
    EXPECT_TRUE(eval("result[4] == nil and result[5] == nil and result[7] == nil").toBool());
    EXPECT_TRUE(eval("result[6]").toBool());
    EXPECT_EQ(eval("g.name").toString(), "scripted");
    EXPECT_EQ(eval("tostring(g)").toString(), modifierAt("g")->toString());
    run("g = nil; first = nil; result = nil");
}

TEST_F(ModifierGroupTest, DelayCountsDownAndHandsOnWhatIsLeft)
{
    auto delay = makeModifierDelay(100);
    std::vector<int> results;
    // A negative result is the time still to wait: 100 - 30 gives -70, then -40 and -10, and the
    // fourth step goes 20 ms beyond the end.
    for (int i = 0; i < 4; ++i)
        results.push_back(delay->update(30));
    EXPECT_EQ(results, (std::vector<int>{-70, -40, -10, 20}));
    EXPECT_TRUE(delay->isFinished());

    // Nothing to wait for: the whole step comes back, and -5 adds nothing to it, so the answer is
    // 16 and not 21.
    for (int ms : {0, -5}) {
        auto instant = makeModifierDelay(ms);
        EXPECT_EQ(instant->update(16), 16) << ms;
        EXPECT_TRUE(instant->isFinished()) << ms;
    }
}

TEST_F(ModifierGroupTest, DelayWaitsForTheModifierItWatches)
{
    auto watched = makeProbe("watched", 40, &m_log);
    m_tree->atEnd(watched);
    m_state->getGlobal("w") = watched->getLuaObject();
    run("d = tree:atEnd({ class = 'ModifierDelay', modifier = w })");
    // Held here: the purge of the frame it ends in releases it from the tree.
    std::shared_ptr<ModifierDelay> delay = modifierAt("d")->sharedFromThisAs<ModifierDelay>();
    ASSERT_NE(delay, nullptr);
    delay->atEnd(makeProbe("next", -1, &m_log));
    // No time was given, so the delay depends on the watched modifier alone.
    EXPECT_EQ(delay->getTimeLeft(), -1);
    EXPECT_EQ(delay->toString(), delay->toShortString() + " for <" + watched->toShortString() + ">; ");
    step(16);
    step(16);
    EXPECT_FALSE(delay->isFinished());
    step(16); // the watched one ends in this frame, before the delay's turn
    EXPECT_TRUE(delay->isFinished());
    // The watched probe ends 8 ms into the excess, at 48 of its 40 ms, but the delay hands on its
    // own full step of 16.
    EXPECT_EQ(m_log, (Log{"watched:16", "watched:16", "watched:16", "next:16"}));
    run("w = nil; d = nil");
}

TEST_F(ModifierGroupTest, DelayWhoseWatchedModifierWentEndsAtItsNextUpdate)
{
    auto delay = std::make_shared<ModifierDelay>();
    {
        // Only this scope holds the probe; the delay's watching does not keep it alive, so it is
        // gone after the brace.
        auto watched = makeProbe("gone", -1, &m_log);
        delay->watch(watched);
        EXPECT_EQ(delay->update(16), -1);
    }
    EXPECT_EQ(delay->toString(), delay->toShortString() + " for <empty>; ");
    EXPECT_EQ(delay->update(16), 16);
    EXPECT_TRUE(delay->isFinished());
}

TEST_F(ModifierGroupTest, DelayDescriptionAndText)
{
    run("d = tree:atEnd({ class = 'ModifierDelay', name = 'pause', duration = 250.9,"
        "                 onTick = function() called = true end })");
    auto* delay = dynamic_cast<ModifierDelay*>(modifierAt("d"));
    ASSERT_NE(delay, nullptr);
    // The fraction of 250.9 is dropped.
    EXPECT_EQ(delay->getTimeLeft(), 250);
    EXPECT_EQ(delay->toString(), delay->toShortString() + " \"pause\"; for 250 ms to go; ");
    step(16);
    EXPECT_TRUE(eval("called == nil").toBool()) << "a delay never calls onTick";
    EXPECT_EQ(delay->getTimeLeft(), 234);
    run("e = tree:atEnd({ class = 'ModifierDelay', time = 30, modifier = d })");
    EXPECT_EQ(dynamic_cast<ModifierDelay*>(modifierAt("e"))->getTimeLeft(), 30)
        << "a time wins over a modifier";
    run("d = nil; e = nil");
}

} // namespace
} // namespace Ovra
