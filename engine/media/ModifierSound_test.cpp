// Tests of the sound modifier: playing once and passing the step on, waiting for the sound's
// end, loops that never end and are left to the sound manager, missing sounds, sound off, the
// makers' lookup, the sound node's length and the text form.
#include "media/ModifierSound.h"

#include "media/ResourceSound.h"
#include "media/SoundNode.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierLocationLine.h"
#include "resources/ResourceSection.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Calls = std::vector<std::string>;

// Plays through the sound fixture's test kit, which records calls instead of making noise, and
// lets a tree run the modifiers where their place in a sequence matters.
class ModifierSoundTest : public Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // 22050 samples at 44100 Hz: 500 ms.
        m_kit->sampleLength = 22050;
        m_tree = std::make_shared<AnimTree>();
        // The tree is connected for the length of a test and disconnected before it is released,
        // so nothing is left pointing at it.
        connectAnimTree(m_tree);
    }
    void TearDown() override
    {
        disconnectAnimTree(m_tree);
        m_tree.reset();
        SoundFixture::TearDown();
    }

    // Updates the tree by dt and then removes what has finished, as one frame would; the result is
    // the time left over, or -1 while something still runs.
    int step(int dt)
    {
        const int left = m_tree->updateChildren(dt, m_tree->nextFrame());
        m_tree->purge();
        return left;
    }
    // The plays the kit was asked for since the last call.
    int plays()
    {
        // Taking the calls empties the kit's record, so two counts in a row do not overlap. The
        // search at position 0 only accepts calls that begin with the name.
        int count = 0;
        for (const std::string& call : m_kit->takeCalls())
            count += call.rfind("playSample", 0) == 0;
        return count;
    }

    std::shared_ptr<AnimTree> m_tree;
};

TEST_F(ModifierSoundTest, SoundWithoutWaitingLetsTheNextStepRunInTheSameFrame)
{
    startManager();
    SmartPtr<GameNode> node(new GameNode());
    // Flags of 0 make the sound end in the update that starts it and pass on all 50 ms; the move
    // of 100 over 100 ms then gets half way.
    auto sound = makeModifierSound(makeSound(), 1.0f, 0.0f, 1.0f, 0);
    m_tree->atEnd(sound)->atEnd(makeModifierLocationLine(node, 100.0f, 0.0f, 100, false));
    step(50);
    EXPECT_EQ(plays(), 1);
    EXPECT_TRUE(sound->isFinished());
    EXPECT_FLOAT_EQ(node->getX(), 50.0f) << "the move started in the same frame";
}

TEST_F(ModifierSoundTest, WaitingSoundLastsItsLengthAndPassesOnWhatIsLeft)
{
    startManager();
    auto sound = makeModifierSound(makeSound(), 1.0f, 0.0f, 1.0f, ModifierSound::WaitForEnd);
    // Updated directly, without a tree, so the returned times can be read: 500 ms go down to 300,
    // then 100, and the third 200 ms overshoot by 100.
    EXPECT_EQ(sound->update(200), -1);
    EXPECT_EQ(sound->getTimeLeft(), 300);
    EXPECT_EQ(sound->update(200), -1);
    EXPECT_EQ(sound->update(200), 100);
    EXPECT_TRUE(sound->isFinished());
    // Three updates and the finish at the end all try to start the sound, but it is played once.
    EXPECT_EQ(plays(), 1);
}

TEST_F(ModifierSoundTest, LoopThatWaitsNeverEndsAndOutlivesItsModifier)
{
    SoundManager& manager = startManager();
    auto sound =
        makeModifierSound(makeSound(), 1.0f, 0.0f, 1.0f, ModifierSound::Loop | ModifierSound::WaitForEnd);
    m_tree->atEnd(sound);
    // Ten steps make 1000 ms, twice the length of the sound, so a modifier that counted down would
    // have ended by now.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(step(100), -1);
    EXPECT_FALSE(sound->isFinished());
    EXPECT_EQ(manager.getLoops().at(utf8string()).size(), 1u) << "the manager knows the loop";
    // The record is copied once, since asking for the calls a second time would give an empty
    // list.
    const Calls calls = m_kit->takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setSampleLooped 1 1"), calls.end());
    // Cancelling and finishing are both tried, because neither may stop the channel; the calls
    // were emptied above, so only what happens from here on is searched.
    m_tree->cancelAnimation(sound);
    sound->finish();
    step(100);
    for (const std::string& call : m_kit->takeCalls())
        EXPECT_EQ(call.rfind("stopChannel", 0), std::string::npos) << "the loop is the manager's to stop";
}

TEST_F(ModifierSoundTest, LoopWithoutWaitingEndsAtOnce)
{
    startManager();
    auto sound = makeModifierSound(makeSound(), 1.0f, 0.0f, 1.0f, ModifierSound::Loop);
    // The loop flag alone does not hold the sequence up: all 16 ms come back at once.
    EXPECT_EQ(sound->update(16), 16);
    EXPECT_TRUE(sound->isFinished());
}

TEST_F(ModifierSoundTest, MissingSoundFinishesSilentlyWhateverItsFlags)
{
    startManager();
    // The four numbers are all combinations of the two flags. Even 3, which never ends with a
    // sound, must finish here, as the check for a missing sound comes before the one for the loop.
    for (int flags : {0, 1, 2, 3}) {
        auto sound = std::make_shared<ModifierSound>("NOWHERE", 1.0f, 0.0f, 1.0f, flags);
        EXPECT_FALSE(sound->getSound());
        EXPECT_EQ(sound->update(40), 40) << flags;
        EXPECT_TRUE(sound->isFinished()) << flags;
    }
    EXPECT_TRUE(m_kit->takeCalls().empty());
}

TEST_F(ModifierSoundTest, WithoutSoundAWaitingModifierEndsOnItsFirstUpdate)
{
    // A sound made while the kit ran, played when no manager runs any more.
    startManager();
    auto sound = makeModifierSound(makeSound(), 1.0f, 0.0f, 1.0f, ModifierSound::WaitForEnd);
    // The modifier keeps its sound object, but without a manager the length is 0, so the first
    // update leaves -40 ms and hands back all 40.
    m_manager.reset();
    EXPECT_EQ(sound->update(40), 40);
    EXPECT_TRUE(sound->isFinished());
}

TEST_F(ModifierSoundTest, FinishedBeforeItsFirstUpdateStillPlaysOnce)
{
    startManager();
    auto sound = makeModifierSound(makeSound(), 0.5f, 0.0f, 1.0f, 0);
    m_tree->atEnd(sound);
    // The first call starts the sound although no update has run; the second finds the modifier
    // finished and does nothing, and the step afterwards must not play it either.
    sound->finish();
    sound->finish();
    step(16);
    EXPECT_EQ(plays(), 1);
    EXPECT_TRUE(sound->isStarted());
}

TEST_F(ModifierSoundTest, MakerLooksTheSoundUpByNameAndSectionWhenMade)
{
    m_resources = std::make_unique<ResourceManager>(m_state.get());
    m_folder.write("bell.wav", "RIFF");
    auto resource = std::make_shared<ResourceSound>();
    resource->setName("BELL");
    resource->setFile("bell.wav");
    // The resource lies in "sfx" only, so asking for it in "music" has to fail.
    m_resources->obtainSection("sfx")->add(resource);
    startManager();
    // The lookup happens in this call, so the resource has to be registered before it.
    auto sound = makeModifierSound("BELL", "sfx", 1.0f, 0.0f, 1.0f, 0);
    EXPECT_EQ(sound->getSound(), m_resources->getSound("BELL:sfx"));
    EXPECT_FALSE(makeModifierSound("BELL", "music", 1.0f, 0.0f, 1.0f, 0)->getSound());
    // An empty section gives the plain reference "BELL", which still finds the sound in "sfx" and
    // yields the same object.
    EXPECT_EQ(makeModifierSound("BELL", "", 1.0f, 0.0f, 1.0f, 0)->getSound(), sound->getSound());
}

TEST_F(ModifierSoundTest, SoundNodeLengthIsItsSoundsLength)
{
    startManager();
    // Covers a node with a sound, one without and no node at all; only the first has a length, the
    // 500 ms set up by the fixture.
    SmartPtr<SoundNode> node(new SoundNode(makeSound()));
    SmartPtr<SoundNode> silent(new SoundNode());
    EXPECT_EQ(ModifierSound::soundNodeLength(node.get()), 500);
    EXPECT_EQ(ModifierSound::soundNodeLength(silent.get()), 0);
    EXPECT_EQ(ModifierSound::soundNodeLength(nullptr), 0);
    // The node still has its sound, but the length is asked for anew each time and falls to 0 once
    // the manager is gone.
    m_manager.reset();
    EXPECT_EQ(ModifierSound::soundNodeLength(node.get()), 0) << "sound off";
}

TEST_F(ModifierSoundTest, TextNamesTheSoundUntilDone)
{
    startManager();
    auto sound = makeModifierSound(makeSound(), 1.0f, 0.0f, 1.0f, 0);
    // The expected ending is built from the sound itself, so the test does not depend on how a
    // sound writes its short text.
    const std::string tail = "Sound: <" + sound->getSound()->toShortString().bytes() + ">";
    std::string text = sound->toString().bytes();
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // With a null sound the text still has its bracketed part, whose 13 characters are compared.
    text = makeModifierSound(nullptr, 1.0f, 0.0f, 1.0f, 0)->toString().bytes();
    EXPECT_EQ(text.substr(text.size() - 13), "Sound: <NULL>") << text;
    // Once done, the text must equal that of the base class, which the qualified call below
    // reaches past the override.
    sound->setDone(true);
    EXPECT_EQ(sound->toString(), sound->Modifier::toString());
}

} // namespace
} // namespace Ovra
