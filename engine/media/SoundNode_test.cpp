// SoundNode: sharing one instance between requesters, stop counting, forced restart and stop,
// the one-shot countdown, the channel adjustments with their own mappings, the screen-position
// pan, and the node made from a description.
#include "media/SoundNode.h"

#include "lua/ObjectFactory.h"
#include "media/ResourceSound.h"
#include "resources/ResourceSection.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ovra {
namespace {

using Calls = std::vector<std::string>;

// Drives SoundNode against a recording kit that turns calls into strings, so a test can check both
// the node's state and the exact integers sent. The manager has to be started before makeNode,
// since a sound loaded without it gets no sample. takeCalls empties the record, so calling it
// ahead of the measured step leaves out what loading and playing sent. Time moves only through
// tick, which makes the countdown exact to the millisecond.
class SoundNodeTest : public Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        SoundNode::registerLuaClass(m_state.get());
        // 1500 ms at the kit's rate.
        m_kit->sampleLength = 66150;
        // The base for pitch changes. The length does not depend on it: 66150 / 22050 would be
        // 3000 ms, not 1500.
        m_kit->sampleFrequency = 22050;
    }

    // A node on a sound of 1500 ms, with the keys of the description applied.
    SmartPtr<SoundNode> makeNode(const char* description = "{}")
    {
        // Own volume 0.8, pan 1 and pitch 1, so the volume is the only factor that alters what the
        // setters send.
        SmartPtr<SoundNode> node(new SoundNode(makeSound(0.8f, 1, 1)));
        node->setup(eval(description));
        return node;
    }
};

TEST_F(SoundNodeTest, OneShotsWithin200MsShareAndLaterOnesStartAnew)
{
    startManager();
    SmartPtr<SoundNode> node = makeNode();
    const int first = node->play(1, 0, 1, false);
    ASSERT_GE(first, 0);
    EXPECT_EQ(node->getRemainingTime(), 1500);
    // One user already meets the default maxUsers of 1, so whether the next play joins depends on
    // the elapsed time alone: 199 is below 200.
    node->tick(199);
    EXPECT_EQ(node->play(1, 0, 1, false), first);
    EXPECT_EQ(node->getUsers(), 2);
    EXPECT_EQ(m_kit->callsNamed("playSample").size(), 1u);

    // The countdown now stands at 1300, so 200 ms have passed and that is no longer below the
    // interval. The count still rises to 3, because a new instance does not reset it.
    node->tick(1);
    const int second = node->play(1, 0, 1, false);
    EXPECT_NE(second, first);
    EXPECT_EQ(node->getUsers(), 3);
    EXPECT_EQ(node->getRemainingTime(), 1500);
    // The earlier instance plays on.
    EXPECT_FALSE(m_kit->channel(first).stopped);
}

TEST_F(SoundNodeTest, LoopsAreSharedUntilTheLastRequesterStops)
{
    startManager();
    SmartPtr<SoundNode> node = makeNode();
    const int channel = node->play(1, 0, 1, true);
    // Runs the 1500 ms countdown far below zero. A one-shot would lose its requester here; the
    // loop keeps it.
    node->tick(5000);
    // Asked for without looping, yet it joins: the first play made the node looped, and loops skip
    // the interval check.
    EXPECT_EQ(node->play(1, 0, 1, false), channel);
    EXPECT_TRUE(node->isLooped());
    EXPECT_EQ(node->getUsers(), 2);

    EXPECT_FALSE(node->stop(false));
    EXPECT_FALSE(m_kit->channel(channel).stopped);
    EXPECT_TRUE(node->stop(false));
    EXPECT_TRUE(m_kit->channel(channel).stopped);
    EXPECT_EQ(node->getChannel(), -1);
    EXPECT_EQ(node->getUsers(), 0);
    // Nobody left: only a forced stop reaches the kit.
    m_kit->takeCalls();
    EXPECT_FALSE(node->stop(false));
    EXPECT_TRUE(m_kit->takeCalls().empty());
    // The forced stop gets past the empty count and asks for channel -1, which the kit refuses,
    // hence false.
    EXPECT_FALSE(node->stop(true));
    EXPECT_EQ(m_kit->takeCalls(), Calls{"stopChannel -1"});
}

TEST_F(SoundNodeTest, ForcedStopAndForcedRestartIgnoreTheUsers)
{
    startManager();
    // The description makes the plays loop although they pass false, so the second and third join
    // the first one's channel.
    SmartPtr<SoundNode> stopping = makeNode("{ forcedStop = true, looped = true }");
    const int channel = stopping->play(1, 0, 1, false);
    stopping->play(1, 0, 1, false);
    stopping->play(1, 0, 1, false);
    EXPECT_EQ(stopping->getUsers(), 3);
    // forcedStop turns this plain stop into a forced one: 3 requesters drop straight to 0.
    EXPECT_TRUE(stopping->stop(false));
    EXPECT_TRUE(m_kit->channel(channel).stopped);
    EXPECT_EQ(stopping->getUsers(), 0);

    // forcedRestart skips the sharing branch even at the user limit, so each play gets its own
    // channel while the count goes on growing.
    SmartPtr<SoundNode> restarting = makeNode("{ forcedRestart = true }");
    const int a = restarting->play(1, 0, 1, true);
    const int b = restarting->play(1, 0, 1, true);
    const int c = restarting->play(1, 0, 1, false);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(restarting->getUsers(), 3);
    // A looped play leaves the node looped: later plays loop too.
    EXPECT_TRUE(restarting->isLooped());
}

TEST_F(SoundNodeTest, AOneShotStopsItselfOnTheFirstFrameAfterItsLength)
{
    startManager();
    SmartPtr<SoundNode> node = makeNode();
    const int channel = node->play(1, 0, 1, false);
    node->tick(1000);
    // 1499 of 1500 ms are gone, and the 1 ms left still holds the requester.
    node->tick(499);
    EXPECT_EQ(node->getUsers(), 1);
    EXPECT_EQ(node->getChannel(), channel);
    // 1 - 16 gives -15. The countdown may overshoot; reaching zero or less is what ends the play.
    node->tick(16);
    EXPECT_EQ(node->getUsers(), 0);
    EXPECT_EQ(node->getChannel(), -1);
    EXPECT_TRUE(m_kit->channel(channel).stopped);

    // A node without a sound plays nothing but counts its requester.
    SmartPtr<SoundNode> silent(new SoundNode());
    EXPECT_EQ(silent->play(1, 0, 1, false), -1);
    EXPECT_EQ(silent->getUsers(), 1);
}

TEST_F(SoundNodeTest, AdjustmentsUseTheirOwnMappingsAndClamps)
{
    startManager();
    // Uneven bounds show that each side is clamped by its own value.
    SmartPtr<SoundNode> node = makeNode("{ panMinValue = -0.5, panMaxValue = 0.75 }");
    const int channel = node->play(1, 0, 1, true);
    const std::string c = std::to_string(channel) + " ";
    m_kit->takeCalls();
    // One setter call: the value passed, the clamped value its getter must then answer, and the
    // single kit call it must cause.
    struct Case
    {
        void (SoundNode::*set)(float);
        float value;
        float stored;
        std::string call;
    };
    // Levels are truncated, not rounded: -0.5 x 127 + 128 is 64.5 and gives 64, and 0.75 gives
    // 223.25 and so 223. Pitch 0.0001 x 22050 is 2.205 Hz, which is raised to 100.
    const Case cases[] = {
        // Volume times the sound's own 0.8.
        {&SoundNode::setVolume, 0.5f, 0.5f, "setVolume " + c + "102"},
        {&SoundNode::setVolume, 3, 1, "setVolume " + c + "204"},
        // Pan x 127 + 128, held to the node's range.
        {&SoundNode::setPan, 0, 0, "setPan " + c + "128"},
        {&SoundNode::setPan, -1, -0.5f, "setPan " + c + "64"},
        {&SoundNode::setPan, 1, 0.75f, "setPan " + c + "223"},
        // Pitch 0 becomes 0.0001 and at least 100 Hz; 10000 becomes 7056 and at most 705600 Hz.
        {&SoundNode::setPitch, 0, 0.0001f, "setFrequency " + c + "100"},
        {&SoundNode::setPitch, 10000, 7056, "setFrequency " + c + "705600"},
        {&SoundNode::setPitch, 2, 2, "setFrequency " + c + "44100"},
    };
    for (const Case& k : cases) {
        (node.get()->*k.set)(k.value);
        EXPECT_EQ(m_kit->takeCalls(), Calls{k.call}) << k.call;
    }
    // The last row of each setter decides these: volume 3 held to 1, pan 1 held to 0.75, pitch 2
    // unchanged.
    EXPECT_FLOAT_EQ(node->getVolume(), 1);
    EXPECT_FLOAT_EQ(node->getPan(), 0.75f);
    EXPECT_FLOAT_EQ(node->getPitch(), 2);
    // The same cases again, now for the stored values. Each setter replaces its field outright, so
    // the values left by the first pass do not matter.
    for (const Case& k : cases) {
        (node.get()->*k.set)(k.value);
        const float stored = k.set == &SoundNode::setVolume ? node->getVolume()
                             : k.set == &SoundNode::setPan  ? node->getPan()
                                                            : node->getPitch();
        EXPECT_FLOAT_EQ(stored, k.stored) << k.call;
    }
}

TEST_F(SoundNodeTest, ScreenPositionPanFollowsTheParentOverTheDesignWidth)
{
    startManager();
    SmartPtr<GameNode> parent(new GameNode());
    parent->setX(512);
    SmartPtr<SoundNode> node = makeNode("{ screenPosPanning = true, panning = -0.25 }");
    // Detached, the node keeps its pan.
    node->tick(16);
    EXPECT_FLOAT_EQ(node->getPan(), -0.25f);
    GameNode::linkAsLastChild(node.get(), parent.get());
    const int channel = node->play(1, 0, 1, true);
    m_kit->takeCalls();
    node->tick(16);
    EXPECT_FLOAT_EQ(node->getPan(), 0.5f);
    // x 512 over a design width of 1024 is 0.5, and 0.5 x 127 + 128 is 191.5, cut to 191.
    EXPECT_EQ(m_kit->takeCalls(), Calls{"setPan " + std::to_string(channel) + " 191"});
    // No window, no screen: the pan stays.
    m_window.reset();
    // With a window this would pan to 0, so the 0.5 below shows that setPan was not reached.
    parent->setX(0);
    node->tick(16);
    EXPECT_FLOAT_EQ(node->getPan(), 0.5f);
}

TEST_F(SoundNodeTest, DescriptionsNameTheSoundByResourceAndSection)
{
    m_resources = std::make_unique<ResourceManager>(m_state.get());
    m_folder.write("bell.wav", "RIFF");
    auto resource = std::make_shared<ResourceSound>();
    resource->setName("BELL");
    resource->setFile("bell.wav");
    m_resources->obtainSection("sfx")->add(resource);
    startManager();
    ObjectFactory factory(m_state.get());
    factory.registerFactory("SoundNode", std::make_shared<SoundNode::_Factory>());
    factory.registerFactory("GameNode", std::make_shared<GameNode::_Factory>());

    SmartPtr<SoundNode> node = factory.createAs<SoundNode>(
        eval("{ class = 'SoundNode', sound = 'BELL', section = 'sfx', looped = true,"
             "  volume = 0.5, panning = 0.25, pitch = 2, screenPosPanning = true,"
             "  panMinX = 10, panMaxX = 20.7, panMinValue = -0.5, panMaxValue = 0.5,"
             "  forcedRestart = true, forcedStop = true, maxUsers = 3,"
             "  minStartInterval = 50, children = { { class = 'GameNode' } } }"));
    ASSERT_TRUE(node);
    // Compares pointers: setup joins the two keys into BELL:sfx, and both lookups must give the
    // same Sound.
    EXPECT_EQ(node->getSound(), m_resources->getSound("BELL:sfx"));
    EXPECT_TRUE(node->isLooped());
    EXPECT_FLOAT_EQ(node->getVolume(), 0.5f);
    EXPECT_FLOAT_EQ(node->getPan(), 0.25f);
    EXPECT_FLOAT_EQ(node->getPitch(), 2);
    EXPECT_TRUE(node->hasScreenPosPanning());
    EXPECT_EQ(node->getPanMinX(), 10);
    // The 20.7 of the description is cut to 20.
    EXPECT_EQ(node->getPanMaxX(), 20);
    EXPECT_FLOAT_EQ(node->getPanMinValue(), -0.5f);
    EXPECT_FLOAT_EQ(node->getPanMaxValue(), 0.5f);
    EXPECT_TRUE(node->isForcedRestart());
    EXPECT_TRUE(node->isForcedStop());
    EXPECT_EQ(node->getMaxUsers(), 3);
    EXPECT_EQ(node->getMinStartInterval(), 50);
    // Only the sound node's own keys are read: the node's, such as "children", are not (keys
    // with a property, such as "name", still reach it through the class library's copy).
    EXPECT_FALSE(node->getFirstChild());
    EXPECT_TRUE(LuaVar(node->getLuaObject()["getPan"]).isNil());

    // A value that is no sound leaves it; a name without a resource leaves none.
    node->setup(eval("{ sound = 12, section = 'sfx' }"));
    // A number is neither a name nor an object, so the sound from the first description stays,
    // section key or not.
    EXPECT_TRUE(node->getSound());
    node->setup(eval("{ sound = {} }"));
    EXPECT_TRUE(node->getSound());
    node->setup(eval("{ sound = 'BELL', section = '' }"));
    // An empty section is not appended, so the bare name is looked up without a trailing colon.
    EXPECT_EQ(node->getSound(), m_resources->getSound("BELL"));
    node->setup(eval("{ sound = 'GONG' }"));
    EXPECT_FALSE(node->getSound());
}

TEST_F(SoundNodeTest, WithoutSoundNothingPlaysStopsOrChanges)
{
    // The manager starts but no kit runs, so soundAvailable answers false and each method leaves
    // early.
    m_kit->initWorks = false;
    startManager();
    SmartPtr<SoundNode> node = makeNode("{ screenPosPanning = true }");
    EXPECT_EQ(node->play(1, 0, 1, false), -1);
    EXPECT_EQ(node->getUsers(), 0);
    EXPECT_FALSE(node->stop(true));
    node->setVolume(0.5f);
    node->setPan(0.5f);
    node->setPitch(2);
    node->tick(16);
    // The setters return before they store anything, so the default stays instead of 0.5.
    EXPECT_FLOAT_EQ(node->getVolume(), 1);
    EXPECT_TRUE(m_kit->takeCalls().empty());
}

} // namespace
} // namespace Ovra
