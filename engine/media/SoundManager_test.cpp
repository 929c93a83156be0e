// SoundManager: start-up and volumes, the loop registry through the Lua globals, the music
// slots (start, same music, crossfade with a start delay, timed volume, pause and resume),
// silence by the window's messages, and music entries of zip files and packages.
#include "media/SoundManager.h"

#include "files/PackageFormat.h"
#include "input/InputMessages.h"
#include "media/ResourceSound.h"
#include "resources/ResourceSection.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Calls = std::vector<std::string>;

// Runs a SoundManager against a kit that records its calls and keeps the state of each channel and
// stream, so the tests can check both what was asked of the kit and what came of it. Time passes
// only through the frame lengths given to the manager's run(), while the fixture's run() executes
// Lua text. Many tests call takeCalls() first to empty the record, then act, then compare. Fades
// often last 1024 ms with frames of 128 or 256, which gives levels that are exact binary
// fractions.
class SoundManagerTest : public Testing::SoundFixture
{
protected:
    // The sound resource name in section "sfx", read from file.
    void addSoundResource(const char* name, const char* file)
    {
        // Made on first use, so tests without sound resources run without a resource manager.
        if (!m_resources)
            m_resources = std::make_unique<ResourceManager>(m_state.get());
        // The content matters only in not being empty, as an empty file would give no sample.
        m_folder.write(file, "RIFF");
        auto resource = std::make_shared<ResourceSound>();
        resource->setName(name);
        resource->setFile(file);
        m_resources->obtainSection("sfx")->add(resource);
    }

    // Music already playing in the current slot, with its channel.
    std::shared_ptr<SoundStream> playing(const std::string& file)
    {
        std::shared_ptr<SoundStream> stream = makeStream(file);
        // The current slot is expected to be empty here, so the stream starts at once and the fade
        // times of 1000 and 700 have no effect.
        m_manager->playMusic(1000, 1, 700, stream, 0);
        return stream;
    }

    // Steps the manager frame by frame.
    void frames(int count, int ms)
    {
        for (int i = 0; i < count; ++i)
            m_manager->run(ms);
    }
};

TEST_F(SoundManagerTest, StartsTheKitAndHoldsBothVolumesToTheirRange)
{
    // Built directly rather than through startManager(), so that the calls made during
    // construction can be compared.
    m_manager = std::make_unique<SoundManager>(m_state.get(), m_kit);
    EXPECT_TRUE(soundAvailable());
    EXPECT_EQ(SoundManager::current(), m_manager.get());
    EXPECT_EQ(m_kit->takeCalls(), (Calls{"init 44100 32", "setEffectsMasterVolume 255"}));
    struct Case
    {
        float volume;
        float stored;
        int master;
    };
    // Half volume gives 127.5 and is cut to 127, not rounded up. Values outside 0..1 are held to
    // the nearer end, and a value that is not a number becomes 0.
    const Case cases[] = {{0.5f, 0.5f, 127}, {2, 1, 255}, {-1, 0, 0}, {std::nanf(""), 0, 0}};
    for (const Case& c : cases) {
        m_manager->setSoundVolume(c.volume);
        m_manager->setMusicVolume(c.volume);
        EXPECT_FLOAT_EQ(m_manager->getSoundVolume(), c.stored) << c.volume;
        EXPECT_FLOAT_EQ(m_manager->getMusicVolume(), c.stored) << c.volume;
        // The music volume waits for the next frame.
        EXPECT_EQ(m_kit->takeCalls(), Calls{"setEffectsMasterVolume " + std::to_string(c.master)})
            << c.volume;
    }
    m_manager.reset();
    EXPECT_FALSE(soundAvailable());
    EXPECT_EQ(SoundManager::current(), nullptr);
    // The fixture still holds the kit, so null here shows that the manager withdrew it, not that
    // it was destroyed.
    EXPECT_EQ(SoundManager::runningKit(), nullptr);
}

TEST_F(SoundManagerTest, LuaLoopsStopByNameAndUnknownNamesDoNothing)
{
    addSoundResource("RAIN", "rain.wav");
    addSoundResource("WIND", "wind.wav");
    SoundManager& manager = startManager();
    run("loopSound('RAIN:sfx') loopSound('RAIN:sfx') loopSound('WIND')");
    // A copy, because stopLoop erases the entry while the test still needs its channel numbers.
    const std::set<int> rain = manager.getLoops().at("RAIN:sfx");
    ASSERT_EQ(rain.size(), 2u);
    // Each also counts as a looped play of the sound itself.
    EXPECT_EQ(manager.getLoops().at("").size(), 3u);
    for (int channel : rain)
        EXPECT_TRUE(m_kit->isSampleLooped(m_kit->channel(channel).sample));

    m_kit->takeCalls();
    // Loops are found by the exact name they were started with: RAIN does not match RAIN:sfx, so
    // the rain plays on. THUNDER has no resource and leaves no entry behind.
    run("loopSound('THUNDER') stopLoop('THUNDER') stopLoop('RAIN')");
    EXPECT_TRUE(m_kit->takeCalls().empty());
    EXPECT_EQ(manager.getLoops().count("THUNDER"), 0u);

    run("stopLoop('RAIN:sfx')");
    for (int channel : rain)
        EXPECT_TRUE(m_kit->channel(channel).stopped) << channel;
    EXPECT_EQ(manager.getLoops().count("RAIN:sfx"), 0u);
    // Started without its section, so it is registered as plain WIND. It must survive the stop of
    // the other name.
    const int wind = *manager.getLoops().at("WIND").begin();
    EXPECT_FALSE(m_kit->channel(wind).stopped);

    manager.setLoopsPaused(true);
    EXPECT_TRUE(m_kit->channel(wind).paused);
    manager.setLoopsPaused(false);
    EXPECT_FALSE(m_kit->channel(wind).paused);

    // The empty name holds every looped play: stopping it stops the rest.
    run("stopLoop('')");
    EXPECT_TRUE(m_kit->channel(wind).stopped);
    // The WIND entry is still there, since stopping the empty name erased only that entry.
    run("stopAllLoops()");
    EXPECT_TRUE(manager.getLoops().empty());
}

TEST_F(SoundManagerTest, FirstMusicStartsAtOnceAtItsLevel)
{
    SoundManager& manager = startManager();
    manager.setMusicVolume(0.5f);
    m_kit->takeCalls();
    std::shared_ptr<SoundStream> stream = makeStream("music/a.ogg", 0.8f);
    // The values 0.3, 700 and 300 differ from the defaults so that using any of them would show.
    // The stream keeps its level of 1, and the kit gets 1 x 0.8 x 0.5 x 255 = 102.
    manager.playMusic(1000, 0.3f, 700, stream, 300);
    EXPECT_EQ(manager.getCurrentStream(), stream);
    EXPECT_FALSE(manager.isCrossfading());
    EXPECT_EQ(manager.getStartDelay(), 0);
    const iAudioKit::Stream handle = stream->getKitStream();
    const int channel = stream->getChannel();
    // Level 1 x stream 0.8 x music 0.5, absolute.
    EXPECT_EQ(m_kit->takeCalls(), (Calls{"openStream music/a.ogg", "playStream " + std::to_string(handle),
                                         "setVolumeAbsolute " + std::to_string(channel) + " 102"}));
    // A frame must leave the level alone, as no fade was set up.
    manager.run(100);
    EXPECT_FLOAT_EQ(stream->getFadeLevel(), 1.0f);
    EXPECT_EQ(m_kit->stream(handle).file, stream->getFile());
}

TEST_F(SoundManagerTest, SameMusicFadesToTheNewVolumeWithoutRestarting)
{
    SoundManager& manager = startManager();
    const std::shared_ptr<SoundStream> current = playing("music/a.ogg");
    // Another stream of the same entry is the same music.
    const std::shared_ptr<SoundStream> again = makeStream("music/a.ogg");
    m_kit->takeCalls();
    // From 1 to 0.5 over 1024 ms; half that time gives 0.75. The fade-in time and the delay belong
    // to crossfades and play no part.
    manager.playMusic(1024, 0.5f, 700, again, 300);
    EXPECT_EQ(manager.getCurrentStream(), current);
    EXPECT_FALSE(manager.isCrossfading());
    EXPECT_TRUE(m_kit->callsNamed("openStream").empty());
    manager.run(512);
    EXPECT_FLOAT_EQ(current->getFadeLevel(), 0.75f);
    EXPECT_FLOAT_EQ(current->getFadeTarget(), 0.5f);
}

TEST_F(SoundManagerTest, CrossfadeWaitsSilentRewindsFadesInAndSwapsWhenBothFadesEnd)
{
    SoundManager& manager = startManager();
    const std::shared_ptr<SoundStream> outgoing = playing("music/a.ogg");
    const iAudioKit::Stream outgoingHandle = outgoing->getKitStream();
    const std::shared_ptr<SoundStream> incoming = makeStream("music/b.ogg");
    // The outgoing music loses 0.125 per frame of 128 ms. The delay of 256 ms takes two frames,
    // and the second of them only rewinds, so the fade-in begins on the third.
    manager.playMusic(1024, 1, 1024, incoming, 256);
    ASSERT_TRUE(manager.isCrossfading());
    ASSERT_TRUE(incoming->hasKitStream());
    const iAudioKit::Stream handle = incoming->getKitStream();
    const int channel = incoming->getChannel();
    EXPECT_EQ(m_kit->channel(channel).absoluteVolume, 0);
    // Moves the stream away from 0, as if it had played silently, so that the rewind can be seen.
    m_kit->setStreamPosition(handle, 300);

    // Frames of 128 ms: the incoming music waits two frames silent and starts over, then
    // fades in over eight; the outgoing fades out over eight from the start.
    struct Frame
    {
        float outgoingLevel;
        float incomingLevel;
        int incomingVolume;
        bool swapped;
    };
    // Volumes are cut to whole numbers: 0.125 x 255 = 31.875 gives 31. The outgoing music reaches
    // 0 on the eighth frame, yet the slots swap on the tenth, when the incoming fade has ended
    // too.
    const Frame expected[] = {
        {0.875f, 0, 0, false},        {0.75f, 0, 0, false},
        {0.625f, 0.125f, 31, false},  {0.5f, 0.25f, 63, false},
        {0.375f, 0.375f, 95, false},  {0.25f, 0.5f, 127, false},
        {0.125f, 0.625f, 159, false}, {0, 0.75f, 191, false},
        {0, 0.875f, 223, false},      {0, 1, 255, true},
    };
    int number = 0;
    for (const Frame& f : expected) {
        ++number;
        manager.run(128);
        EXPECT_FLOAT_EQ(outgoing->getFadeLevel(), f.outgoingLevel) << number;
        EXPECT_FLOAT_EQ(incoming->getFadeLevel(), f.incomingLevel) << number;
        EXPECT_EQ(m_kit->channel(channel).absoluteVolume, f.incomingVolume) << number;
        EXPECT_EQ(manager.getCurrentStream() == incoming, f.swapped) << number;
        EXPECT_EQ(manager.isCrossfading(), !f.swapped) << number;
        if (number == 2) {
            // The delay ran out on this frame: the incoming music was rewound.
            EXPECT_EQ(m_kit->stream(handle).timeMs, 0);
            // One entry in the whole record: starting the music sets no position, and the rewind
            // happens once.
            EXPECT_EQ(m_kit->callsNamed("setStreamTime"), Calls{std::to_string(handle) + " 0"});
        }
    }
    // The outgoing music is stopped and closed and waits in the incoming slot.
    EXPECT_EQ(manager.getIncomingStream(), outgoing);
    EXPECT_FALSE(outgoing->hasKitStream());
    EXPECT_EQ(outgoing->getChannel(), -1);
    EXPECT_TRUE(m_kit->stream(outgoingHandle).closed);
    EXPECT_FALSE(m_kit->stream(handle).closed);
}

TEST_F(SoundManagerTest, TimedVolumeDuringACrossfadeMovesTheIncomingMusicFromTheCurrentLevel)
{
    SoundManager& manager = startManager();
    const std::shared_ptr<SoundStream> outgoing = playing("music/a.ogg");
    const std::shared_ptr<SoundStream> incoming = makeStream("music/b.ogg");
    manager.playMusic(1024, 1, 1024, incoming, 0);
    // Leaves the current music at 0.75 and the incoming one at 0.25, so the two levels can be told
    // apart below.
    manager.run(256);
    ASSERT_FLOAT_EQ(outgoing->getFadeLevel(), 0.75f);
    // The fraction of the milliseconds is dropped on the way from Lua, which makes the step 0.25 /
    // 500. The incoming music takes over the level 0.75 and the outgoing one keeps fading to 0.
    run("setStreamVolumeTimed(0.5, 500.9)");
    EXPECT_FLOAT_EQ(incoming->getFadeLevel(), 0.75f);
    EXPECT_FLOAT_EQ(incoming->getFadeTarget(), 0.5f);
    EXPECT_FLOAT_EQ(incoming->getFadeStep(), 0.25f / 500);
    EXPECT_FLOAT_EQ(outgoing->getFadeTarget(), 0.0f);

    // Out of range volumes are held to 0..1, so every fade arrives.
    manager.setStreamVolumeTimed(3, 0);
    EXPECT_FLOAT_EQ(incoming->getFadeTarget(), 1.0f);
    // A fade of 0 ms is not applied at once but arrives with the next frame, however short.
    manager.run(1);
    EXPECT_FLOAT_EQ(incoming->getFadeLevel(), 1.0f);
}

TEST_F(SoundManagerTest, PauseFadesOutStopsAtTheSavedPositionAndResumesFromIt)
{
    SoundManager& manager = startManager();
    const std::shared_ptr<SoundStream> music = playing("music/a.ogg");
    const iAudioKit::Stream handle = music->getKitStream();
    m_kit->setStreamPosition(handle, 4321);

    // False means the pause has only been scheduled; until the fade ends even an immediate pause
    // is refused.
    EXPECT_FALSE(manager.pauseMusic(1024));
    EXPECT_TRUE(manager.isPausePending());
    EXPECT_FALSE(manager.pauseMusic(1024));
    EXPECT_FALSE(manager.pauseMusic(0));
    // Seven frames leave the level at 0.125. The eighth brings it to 0, and the pause completes
    // within that same frame.
    frames(7, 128);
    EXPECT_FALSE(manager.isPaused());
    manager.run(128);
    EXPECT_TRUE(manager.isPaused());
    EXPECT_FALSE(manager.isPausePending());
    EXPECT_EQ(music->getSavedPosition(), 4321);
    EXPECT_FALSE(m_kit->stream(handle).playing);
    // Still open, which lets the music resume on the same handle without another openStream.
    EXPECT_FALSE(m_kit->stream(handle).closed);
    EXPECT_FALSE(manager.pauseMusic(0));

    // The same music again resumes where it stopped, at the new volume.
    m_kit->takeCalls();
    // A new stream object for the same entry: the paused one stays in the slot and resumes at 4321
    // ms. Its level is 0 after the pause, so it fades in to 0.5 over the 1000 ms given first.
    manager.playMusic(1000, 0.5f, 700, makeStream("music/a.ogg"), 0);
    EXPECT_FALSE(manager.isPaused());
    EXPECT_TRUE(m_kit->stream(handle).playing);
    EXPECT_EQ(m_kit->stream(handle).timeMs, 4321);
    EXPECT_EQ(music->getSavedPosition(), 0);
    EXPECT_TRUE(m_kit->callsNamed("openStream").empty());
    EXPECT_FLOAT_EQ(music->getFadeTarget(), 0.5f);
}

TEST_F(SoundManagerTest, PauseAtOnceDuringACrossfadePausesTheIncomingMusic)
{
    SoundManager& manager = startManager();
    const std::shared_ptr<SoundStream> outgoing = playing("music/a.ogg");
    const std::shared_ptr<SoundStream> incoming = makeStream("music/b.ogg");
    manager.playMusic(1000, 1, 1000, incoming, 0);
    m_kit->setStreamPosition(incoming->getKitStream(), 250);
    // True because no fade is asked for: the crossfade ends early, the outgoing music is closed
    // and the incoming one is paused at 250 ms in the current slot.
    EXPECT_TRUE(manager.pauseMusic(0));
    EXPECT_FALSE(manager.isCrossfading());
    EXPECT_EQ(manager.getCurrentStream(), incoming);
    EXPECT_EQ(incoming->getSavedPosition(), 250);
    EXPECT_FALSE(outgoing->hasKitStream());

    // Music fading in when a pause with a fade starts loses its start delay.
    manager.switchMusic(outgoing);
    manager.playMusic(1000, 1, 1000, makeStream("music/c.ogg"), 500);
    EXPECT_FALSE(manager.pauseMusic(100));
    EXPECT_EQ(manager.getStartDelay(), 0);
}

TEST_F(SoundManagerTest, MusicTheKitCannotOpenIsTriedAgainAtTheNextPlay)
{
    SoundManager& manager = startManager();
    m_kit->streamsOpen = false;
    const std::shared_ptr<SoundStream> stream = makeStream("music/broken.ogg");
    manager.playMusic(1000, 1, 700, stream, 0);
    // The slot is filled although nothing plays, and that is what lets a later start find the
    // stream again.
    EXPECT_EQ(manager.getCurrentStream(), stream);
    EXPECT_FALSE(stream->hasKitStream());
    // A frame without a kit stream must neither fail nor try to open the file; the count of
    // openStream calls below shows that it did not.
    manager.run(16);
    m_kit->streamsOpen = true;
    // Null stands for the current music, so this restarts the stream that failed before.
    EXPECT_TRUE(manager.switchMusic(nullptr));
    EXPECT_EQ(m_kit->callsNamed("openStream"), (Calls{"music/broken.ogg", "music/broken.ogg"}));
    EXPECT_TRUE(stream->hasKitStream());
}

TEST_F(SoundManagerTest, EachWindowMessageSilencesAndRestoresWithoutStoppingAnything)
{
    SoundManager& manager = startManager();
    manager.setSoundVolume(0.5f);
    manager.setMusicVolume(0.5f);
    const std::shared_ptr<SoundStream> music = playing("music/a.ogg");
    const int channel = music->getChannel();
    struct Case
    {
        // Each case has a message, a change that takes the window away and one that brings it
        // back. The lambdas capture nothing, so they convert to plain function pointers.
        int id;
        void (*leave)(FakeGameWindow&);
        void (*back)(FakeGameWindow&);
    };
    const Case cases[] = {
        {MsgActivationChanged, [](FakeGameWindow& w) { w.onActivation(false); },
         [](FakeGameWindow& w) { w.onActivation(true); }},
        {MsgMinimizedChanged, [](FakeGameWindow& w) { w.setMinimized(true); },
         [](FakeGameWindow& w) { w.setMinimized(false); }},
        // A display change finds the window minimised.
        {MsgFullscreenChanged, [](FakeGameWindow& w) { w.setMinimized(true); },
         [](FakeGameWindow& w) { w.setMinimized(false); }},
    };
    const std::string volume = "setVolumeAbsolute " + std::to_string(channel);
    for (const Case& c : cases) {
        m_kit->takeCalls();
        // Changing the window alone does not reach the manager; it looks when one of the three
        // messages or a frame arrives.
        c.leave(*m_window);
        // Other messages do not look.
        manager.onMessage(Message(MsgWindowRestored));
        EXPECT_FALSE(manager.isSilenced()) << c.id;
        manager.onMessage(Message(c.id));
        EXPECT_TRUE(manager.isSilenced()) << c.id;
        EXPECT_EQ(m_kit->takeCalls(), (Calls{"setEffectsMasterVolume 0", volume + " 0"})) << c.id;
        c.back(*m_window);
        manager.onMessage(Message(c.id));
        EXPECT_FALSE(manager.isSilenced()) << c.id;
        // Both volumes are 0.5, so effects and music each return at 127, in the same order as they
        // were silenced.
        EXPECT_EQ(m_kit->takeCalls(), (Calls{"setEffectsMasterVolume 127", volume + " 127"})) << c.id;
    }
    EXPECT_TRUE(m_kit->stream(music->getKitStream()).playing);

    // Each frame looks too: without a window there is nothing to be heard in.
    m_window.reset();
    // No message is sent here: the check made in every frame has to notice that the window is
    // gone.
    manager.run(16);
    EXPECT_TRUE(manager.isSilenced());
    EXPECT_EQ(m_kit->channel(channel).absoluteVolume, 0);
    // Silenced, an effects volume change waits for the restore.
    m_kit->takeCalls();
    manager.setSoundVolume(0.25f);
    EXPECT_TRUE(m_kit->takeCalls().empty());
}

TEST_F(SoundManagerTest, MusicOfZipsAndPackagesReachesTheKitAsTheirArchiveFiles)
{
    testing::writeZip(m_folder / "music.zip", {{"music/zipped.ogg", "OggS zipped"}});
    PackageBuilder package;
    package.addFile("music/packed.ogg", "OggS packed");
    ASSERT_TRUE(package.writeTo(m_folder / "music.dat"));
    addArchive("zipped", m_folder / "music.zip", false);
    addArchive("packed", m_folder / "music.dat", false);
    SoundManager& manager = startManager();
    struct Case
    {
        const char* path;
        int kind;
    };
    const Case cases[] = {{"music/zipped.ogg", Archive::Zip}, {"music/packed.ogg", Archive::Package}};
    for (const Case& c : cases) {
        const std::shared_ptr<SoundStream> stream = makeStream(c.path);
        ASSERT_TRUE(stream->getFile()) << c.path;
        // Each switch closes the music before it, so the packed music is the current one after the
        // loop.
        manager.switchMusic(stream);
        ASSERT_TRUE(stream->hasKitStream()) << c.path;
        const std::shared_ptr<ArchiveFile> file = m_kit->stream(stream->getKitStream()).file;
        ASSERT_TRUE(file) << c.path;
        ASSERT_TRUE(file->getArchive()) << c.path;
        EXPECT_EQ(file->getArchive()->getKind(), c.kind) << c.path;
        EXPECT_EQ(file->getPath(), c.path);
    }

    // One path in two archives is two pieces of music.
    testing::writeZip(m_folder / "other.zip", {{"music/packed.ogg", "OggS other"}});
    addArchive("other", m_folder / "other.zip", false);
    auto fromOther = std::make_shared<SoundStream>();
    // Opened from the archive added last, because a lookup by path still finds the entry in the
    // earlier package, as makeStream shows below.
    fromOther->setFile(getArchives()[getArchives().size() - 1]->openFile("music/packed.ogg"));
    ASSERT_TRUE(fromOther->getFile());
    EXPECT_FALSE(fromOther->playsSameFileAs(*manager.getCurrentStream()));
    EXPECT_TRUE(makeStream("music/packed.ogg")->playsSameFileAs(*manager.getCurrentStream()));
    // Had the two been taken for the same music, this would only have faded the current one; a
    // crossfade shows that the archive counts as well as the path.
    manager.playMusic(1000, 1, 700, fromOther, 0);
    EXPECT_TRUE(manager.isCrossfading());
    EXPECT_EQ(manager.getIncomingStream(), fromOther);
}

} // namespace
} // namespace Ovra
