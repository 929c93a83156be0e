// The level's music: the candidate chosen by mood and room, when it starts again, the pause,
// the mood switch and the volume fade, with the recording audio kit (and once over OpenAL).
#include "world/Level.h"

#include "media/ResourceStream.h"
#include "media/audio/AudioKitChoice.h"
#include "resources/ResourceSection.h"
#include "testing/LevelTesting.h"
#include "testing/PlayerTesting.h"
#include "testing/SoundFileFixtures.h"
#include "testing/SoundTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::utf8string;

// Each test writes its streams with addMusic, starts a sound manager, makes a level and then looks
// at two things: the stream the manager holds and the calls the audio kit recorded.
class LevelMusicTest : public Ovra::Testing::SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        Level::registerLuaClass(m_state.get());
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
    }
    void TearDown() override
    {
        // The level and the player application go before the base fixture is torn down, since they
        // were set up on top of it.
        Level::unloadCurrentLevel();
        level = nullptr;
        m_players.reset();
        SoundFixture::TearDown();
    }

    // Music streams in the section "music"; the level made afterwards indexes them.
    void addMusic(const std::vector<std::string>& names, const std::string& bytes = "OggS")
    {
        // The default bytes are just the marker an Ogg page begins with, which is enough for the
        // recording kit. The OpenAL test passes a whole tone file instead.
        for (const std::string& name : names) {
            m_folder.write(name + ".ogg", bytes);
            auto resource = std::make_shared<Ovra::ResourceStream>();
            resource->setName(name);
            resource->setFile(name + ".ogg");
            // The section name has to match the ":music" suffix that playMusic and stream() append
            // to the resource name.
            m_resources->obtainSection("music")->add(resource);
        }
    }
    Testing::TestLevel& makeLevel()
    {
        // Replaces the level of an earlier call, so a reference returned before must not be used
        // afterwards.
        level = Ovra::SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        return *level;
    }
    // A current player playing the room.
    void playInRoom(int room)
    {
        // Builds a fresh player application; one left from an earlier call is destroyed first.
        m_players.emplace();
        m_players->player->roomId = room;
        // The application took the window over; the sound manager looks at it.
        Ovra::sceneHost().window = [this] { return m_window.get(); };
    }
    std::shared_ptr<Ovra::SoundStream> stream(const std::string& name)
    {
        // The tests compare these pointers with playing(), so they rely on the resource manager
        // giving the same stream for the same name.
        return m_resources->getStream(name + ":music");
    }
    // The stream the manager plays or fades in.
    std::shared_ptr<Ovra::SoundStream> playing() const
    {
        // The incoming stream is asked first because during a crossfade the current one is still
        // the old music fading out.
        return m_manager->getIncomingStream() ? m_manager->getIncomingStream()
                                              : m_manager->getCurrentStream();
    }

    std::optional<Testing::ScopedPlayerApp> m_players;
    Ovra::SmartPtr<Testing::TestLevel> level;
};

// Each case starts from new resources, a new sound manager and a new level, so neither an earlier
// stream nor an earlier record can decide the outcome.
TEST_F(LevelMusicTest, TheFirstExistingCandidateByMoodAndRoomPlays)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> resources;
        const char* mood;
        int room;           // 0: no player
        const char* chosen; // null: nothing plays
    };
    // Each row leaves out the more specific names. "calm" in room 2 has neither a mood tune nor
    // EVENT_calm, so the room's MUSIC_R1_2 wins over the plain MUSIC_R1.
    const Case cases[] = {
        {"mood in room 2", {"MUSIC_R1", "MUSIC_R1_tense"}, "tense", 2, "MUSIC_R1_tense"},
        {"mood and room", {"MUSIC_R1", "MUSIC_R1_tense", "MUSIC_R1_tense_2"}, "tense", 2, "MUSIC_R1_tense_2"},
        {"the event's tune", {"MUSIC_R1", "EVENT_boss"}, "boss", 1, "EVENT_boss"},
        {"the room's tune", {"MUSIC_R1", "MUSIC_R1_2"}, "calm", 2, "MUSIC_R1_2"},
        {"no player, no room", {"MUSIC_R1", "MUSIC_R1_2"}, "", 0, "MUSIC_R1"},
        {"nothing exists", {"OTHER"}, "tense", 2, nullptr},
    };
    startManager();
    for (const Case& c : cases) {
        // A new resource manager forgets the names of the case before; otherwise MUSIC_R1_tense_2
        // would still be found in later rows.
        m_resources = std::make_unique<Ovra::ResourceManager>(m_state.get());
        addMusic(c.resources);
        m_players.reset();
        // Set here as well because a case with room 0 skips playInRoom, and startManager below
        // needs the window hook in place.
        Ovra::sceneHost().window = [this] { return m_window.get(); };
        if (c.room)
            playInRoom(c.room);
        startManager();
        Testing::TestLevel& l = makeLevel();
        l.setMusicMood(c.mood);
        l.playMusic();
        if (!c.chosen) {
            EXPECT_EQ(playing(), nullptr) << c.what;
            // An empty record differs from the level's music, which is what lets the next
            // playMusic choose again.
            EXPECT_EQ(l.getPlayingMusic(), utf8string()) << c.what << ": a later call tries again";
            continue;
        }
        ASSERT_NE(stream(c.chosen), nullptr) << c.what;
        EXPECT_EQ(playing(), stream(c.chosen)) << c.what;
        // The record holds the level's music word, "GAME" by default, and not the name of the
        // resource that was chosen.
        EXPECT_EQ(l.getPlayingMusic(), utf8string("GAME")) << c.what;
    }
}

TEST_F(LevelMusicTest, OnlyAChangedMusicOrMoodChoosesAgain)
{
    addMusic({"MUSIC_R1", "MUSIC_R1_tense"});
    startManager();
    Testing::TestLevel& l = makeLevel();
    l.playMusic();
    // takeCalls also empties the recording, so each later check sees just the calls made since the
    // one before.
    EXPECT_FALSE(m_kit->takeCalls().empty());
    l.playMusic();
    EXPECT_TRUE(m_kit->takeCalls().empty()) << "nothing changed";
    l.setQuickFade(true);
    l.playMusic();
    EXPECT_TRUE(m_kit->takeCalls().empty()) << "the fade speed alone does not choose again";
    // The fade times are read from the globals at the moment music starts, so they have to be set
    // before playMusic. The quick names apply because the flag was set above.
    run("musicFadeOut_quick = 300; musicFadeIn_quick = 200; musicFadeDelay_quick = 250");
    l.setMusicMood("tense");
    l.playMusic();
    EXPECT_EQ(playing(), stream("MUSIC_R1_tense"));
    // MUSIC_R1 was still playing when the mood changed, so the new stream comes in beside it.
    EXPECT_TRUE(m_manager->isCrossfading());
    EXPECT_EQ(m_manager->getStartDelay(), 250) << "the quick delay global";
    // Clears the globals so that the fade times go back to 0.
    run("musicFadeOut_quick = nil; musicFadeIn_quick = nil; musicFadeDelay_quick = nil");
}

TEST_F(LevelMusicTest, PausingFadesOutOnceAndResumingStartsTheChoiceAgain)
{
    addMusic({"MUSIC_R1"});
    startManager();
    Testing::TestLevel& l = makeLevel();
    l.playMusic();
    ASSERT_EQ(playing(), stream("MUSIC_R1"));
    l.pauseMusic(true);
    EXPECT_TRUE(m_manager->isPausePending() || m_manager->isPaused());
    // Drops what the first pause recorded, so that the second one can be shown to add nothing.
    m_kit->takeCalls();
    l.pauseMusic(true);
    EXPECT_TRUE(m_kit->takeCalls().empty()) << "already fading out";
    // Runs for 2000 ms, longer than the 1000 ms pause fade, so the pending pause becomes a
    // finished one.
    m_manager->run(2000);
    ASSERT_TRUE(m_manager->isPaused());
    l.pauseMusic(false);
    EXPECT_FALSE(m_manager->isPaused());
    EXPECT_EQ(l.getPlayingMusic(), utf8string("GAME"));
    EXPECT_FALSE(m_kit->takeCalls().empty()) << "the same music starts again";
    // The music is no longer stopped, so pauseMusic returns before it clears the record and
    // nothing restarts.
    l.pauseMusic(false);
    EXPECT_TRUE(m_kit->takeCalls().empty()) << "it was not paused";
}

TEST_F(LevelMusicTest, MusicAndMoodComeFromATextOrATable)
{
    struct Case
    {
        const char* value;
        const char* music;
        const char* mood;
        bool quickFade;
    };
    // The fourth row shows named fields winning over 'X', 'y' and false at the positions. { 7, 8,
    // 9 } has no text or boolean, and 5 is neither a text nor a table, so both change nothing.
    const Case cases[] = {
        {"'calm'", "GAME", "calm", false},
        {"{ nil, true }", "GAME", "old", true},
        {"{ 'SHOP', 'busy', true }", "SHOP", "busy", true},
        {"{ music = 'SHOP', mood = 'busy', quickFade = true, 'X', 'y', false }", "SHOP", "busy", true},
        {"{ 7, 8, 9 }", "GAME", "old", false},
        {"5", "GAME", "old", false},
    };
    for (const Case& c : cases) {
        // A new level brings back "GAME" and the slow fade, and the mood "old" shows whether the
        // value replaced it.
        Testing::TestLevel& l = makeLevel();
        l.setMusicMood("old");
        l.setMusicAndMood(eval(c.value));
        EXPECT_EQ(l.getMusic(), utf8string(c.music)) << c.value;
        EXPECT_EQ(l.getMusicMood(), utf8string(c.mood)) << c.value;
        EXPECT_EQ(l.getQuickFade(), c.quickFade) << c.value;
        EXPECT_EQ(l.getPlayingMusic(), utf8string()) << c.value << ": nothing starts";
    }
}

TEST_F(LevelMusicTest, ScriptsFadeTheActiveMusicAndPause)
{
    addMusic({"MUSIC_R1"});
    startManager();
    Testing::TestLevel& l = makeLevel();
    m_state->getGlobal("lv") = l.getLuaObject();
    // The positional form. No stream is current or incoming yet, so fadeMusic returns before it
    // reaches the manager.
    run("lv:fadeMusic{ 0.5, 100 }");
    EXPECT_TRUE(m_kit->takeCalls().empty()) << "no music yet";
    // No resource is named after the mood "x", so playMusic below falls back to MUSIC_R1.
    run("lv:setMusicAndMood('x')");
    EXPECT_EQ(l.getMusicMood(), utf8string("x"));
    l.playMusic();
    ASSERT_EQ(playing(), stream("MUSIC_R1"));
    m_manager->run(10);
    // Throws away the calls made while the music started, so that a "Volume" call found later
    // belongs to the fade.
    m_kit->takeCalls();
    // The named form of the same call; positions 1 and 2 are empty, so the fields are used.
    run("lv:fadeMusic{ volume = 0.25, duration = 100 }");
    m_manager->run(100);
    const std::vector<std::string> calls = m_kit->takeCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
        return call.find("Volume") != std::string::npos;
    })) << "the fade reaches the music";
    // A name ending in a bare colon is accepted like one with its section, while an unknown
    // section is refused.
    EXPECT_TRUE(eval("lv:hasResource('MUSIC_R1:music') and lv:hasResource('MUSIC_R1:') and "
                     "not lv:hasResource('MUSIC_R1:nosuch')")
                    .toBool());
    // Two steps up and one down leave the counter at 1, so pauses are counted and not just
    // switched.
    run("lv:incPaused(); lv:incPaused(); lv:decPaused()");
    EXPECT_EQ(l.getPauseCounter(), 1);
    // Story mode is entered, left and entered again, so the check below finds the level in it.
    run("lv:addScore(40, true); lv:startStory(); lv:endStory(); lv:startStory()");
    EXPECT_EQ(l.getScore().displayed, 40);
    EXPECT_TRUE(
        eval("lv.inStoryMode and lv.music == 'GAME' and lv.musicMood == 'x' and lv.levelDuration == 0")
            .toBool());
    // The other direction: values assigned in Lua have to arrive in the C++ getters.
    run("lv.timerActive = false; lv.music = 'SHOP'; lv.quickFade = true; lv.isGamePlayLevel = false");
    EXPECT_FALSE(l.isTimerActive());
    EXPECT_EQ(l.getMusic(), utf8string("SHOP"));
    EXPECT_TRUE(l.getQuickFade());
    EXPECT_FALSE(eval("lv.isGamePlayLevel").toBool());
    run("lv:pauseMusic(true)");
    // No time has run since the call, so the 1000 ms fade is still under way.
    EXPECT_TRUE(m_manager->isPausePending());
    // Drops the script's reference to the level before the fixture is torn down.
    run("lv = nil");
}

TEST_F(LevelMusicTest, TheChosenMusicPlaysThroughOpenAl)
{
    Ovra::Testing::ToneSpec tone;
    tone.format = Ovra::Testing::SoundFormat::Ogg;
    tone.rate = 22050;
    // This kit gets a real tone to play, in place of the marker bytes the other tests use.
    addMusic({"MUSIC_R1"}, Ovra::Testing::makeToneFile(tone));
    const std::shared_ptr<Ovra::iAudioKit> kit = Ovra::createAudioKit();
    ASSERT_NE(kit, nullptr);
    startManager(kit);
    ASSERT_NE(Ovra::SoundManager::current(), nullptr) << "OpenAL's null driver did not start";
    Testing::TestLevel& l = makeLevel();
    l.playMusic();
    EXPECT_EQ(playing(), stream("MUSIC_R1"));
    EXPECT_EQ(l.getPlayingMusic(), utf8string("GAME"));
    m_manager->run(50);
    l.pauseMusic(true);
    // Either state will do, since the test is about the pause reaching the real kit and not about
    // its timing.
    EXPECT_TRUE(m_manager->isPausePending() || m_manager->isPaused());
}

} // namespace
} // namespace Cuv
