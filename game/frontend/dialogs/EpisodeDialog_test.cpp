// The episode card on a fixture blueprint, stepped 10 ms at a time through the scene's
// animation root, with the sound kit, the particle trail and the music calls recorded.
#include "frontend/dialogs/EpisodeDialog.h"

#include "core/WeakRef.h"
#include "media/ParticleEffect.h"
#include "scene/Sprite.h"
#include "testing/SetPieceTesting.h"

#include <gtest/gtest.h>

#include <map>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// What one frame left behind.
struct Snapshot
{
    bool cardListed = false;
    float cardAlpha = 0.0f;
    float cardScale = 0.0f;
    float episodeAlpha = 0.0f;
    // Stays -1 when the title is missing or has no clip shape, so that case cannot be mistaken for
    // 0, the width of a title that is still fully covered.
    float clipWidth = -1.0f;
    bool emitting = false;
    float effectAlpha = 0.0f;
    float emitterX = 0.0f;
    float emitterY = 0.0f;
};

// Fixture for one episode card at a time. A test sets the player, calls open() to build and show
// the card, then calls record() to step time and look up what the card looked like at a given
// millisecond. open() resets the clock, so all times in the tests count from the opening.
class EpisodeDialogTest : public Testing::SetPieceFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the steps after it use its factory, manager and Lua
        // state.
        SetPieceFixture::SetUp();
        m_factory->registerFactory("EpisodeDialog", std::make_shared<EpisodeDialog::_Factory>(manager.get()));
        writeParticles("dot", {"bought", "fairy_trail"});
        addSound("sound_episode_start");
        addImage("gamescene", "episode_titles1", 2, 400, 100);
        addImage("gamescene", "episode_titles2", 2, 400, 100);
        addImage("gamescene", "episode_caption", 2, 200, 50);
        // The blueprint is a Lua function, so each test gets a fresh table with its own extra keys
        // merged over the defaults. The key 'without' names one component to leave out. That loop
        // runs from the last index down, because table.remove shifts the later entries and an
        // ascending loop would skip one. DIALOG_FADE_TIME is the 200 ms that the tests later
        // expect for the fade of the whole card.
        run("DIALOG_FADE_TIME = 200\n"
            "function episodeCard(extra)\n"
            "  local card = { class = 'EpisodeDialog', width = 1024, height = 768, autoEnlarge = false,\n"
            "    components = {\n"
            "      { class = 'Sprite', name = 'back', width = 1024, height = 768 },\n"
            "      { class = 'Sprite', name = 'episode', x = 412, y = 200, image = "
            "'episode_caption:gamescene' },\n"
            "      { class = 'Sprite', name = 'title', x = 312, y = 300, width = 400, height = 100 } } }\n"
            "  for key, value in pairs(extra or {}) do card[key] = value end\n"
            "  if card.without then\n"
            "    for i = #card.components, 1, -1 do\n"
            "      if card.components[i].name == card.without then table.remove(card.components, i) end\n"
            "    end\n"
            "  end\n"
            "  return card\n"
            "end\n"
            "dialogs.episode = episodeCard()");
    }
    // The strong pointers are dropped before the base fixture is torn down, so no sprite or effect
    // is kept alive by the test past that point. The card is held weakly and needs no reset.
    void TearDown() override
    {
        episode = nullptr;
        title = nullptr;
        trail = nullptr;
        run("DIALOG_FADE_TIME = nil; episodeCard = nil");
        SetPieceFixture::TearDown();
    }

    // The card of the blueprint with the extra keys (Lua), opened at time 0.
    void open(const char* extra = "nil")
    {
        // The blueprint is rebuilt on every call, so the extra keys of an earlier call in the same
        // test do not carry over.
        run((std::string("dialogs.episode = episodeCard(") + extra + ")").c_str());
        elapsed = 0;
        // Empties the recorded sound calls, so a later takeSounds() reports this card alone.
        kit->takeCalls();
        Ovra::Dialog* dialog = scene->createDialog("episode");
        // A failed assertion here returns from open() only; the calling test would go on with the
        // members as they were.
        ASSERT_NE(dialog, nullptr);
        // Weak on purpose: the card has to be able to vanish by itself, which is what the
        // end-of-timeline checks look for.
        card = Ovra::WeakRef<Ovra::Dialog>(dialog);
        scene->openDialog(SmartPtr<Ovra::Dialog>(dialog));
        episode = SmartPtr<Ovra::Sprite>(dynamic_cast<Ovra::Sprite*>(dialog->findChild("episode", true)));
        title = SmartPtr<Ovra::Sprite>(dynamic_cast<Ovra::Sprite*>(dialog->findChild("title", true)));
        // The trail is looked for as the last child of the scene, not inside the card. The cast
        // gives null when that child is no particle effect, and the test with the broken particle
        // file relies on this.
        trail = SmartPtr<Ovra::ParticleEffect>(dynamic_cast<Ovra::ParticleEffect*>(scene->getLastChild()));
    }
    // Once the card is destroyed the weak reference locks to null, which matches no dialog in the
    // list, so the answer is false.
    bool listed() const
    {
        for (const auto& each : scene->getDialogs())
            if (each.get() == card.lock().get())
                return true;
        return false;
    }
    Snapshot snapshot() const
    {
        Snapshot shot;
        shot.cardListed = listed();
        // With the card gone, alpha and scale keep their defaults of 0, so a reading of 0 can mean
        // either faded out or destroyed; cardListed tells whether it is still shown.
        if (const SmartPtr<Ovra::Dialog> dialog = card.lock()) {
            shot.cardAlpha = dialog->getAlpha();
            shot.cardScale = dialog->getScaleX();
        }
        if (episode)
            shot.episodeAlpha = episode->getAlpha();
        // The three checks go from title to clip to its rectangle, since each may be null without
        // the one before it being so.
        if (title && title->getClipShape() && title->getClipShape()->shape())
            shot.clipWidth = title->getClipShape()->shape()->width;
        if (trail) {
            shot.emitting = trail->isEmitting();
            shot.effectAlpha = trail->getAlpha();
            shot.emitterX = trail->getEmissionX();
            shot.emitterY = trail->getEmissionY();
        }
        return shot;
    }
    // Every frame's snapshot up to ms, by time.
    std::map<int, Snapshot> record(int ms)
    {
        // Keys are multiples of 10, starting with the state before any step. record(2000)
        // therefore holds 0, 10, up to 2000, and at() throws for a time in between or past the
        // end. It is meant to be called right after open(), as the first entry is filed under 0
        // whatever the clock says.
        std::map<int, Snapshot> shots{{0, snapshot()}};
        while (elapsed < ms) {
            advance(10);
            shots[elapsed] = snapshot();
        }
        return shots;
    }

    Ovra::WeakRef<Ovra::Dialog> card;
    // Held strongly, unlike the card, so their last values can still be read after the card has
    // been removed.
    SmartPtr<Ovra::Sprite> episode;
    SmartPtr<Ovra::Sprite> title;
    SmartPtr<Ovra::ParticleEffect> trail;
};

TEST_F(EpisodeDialogTest, TitleAndCaptionShowTheEpisodeOfTheCurrentRoomAndShift)
{
    struct Case
    {
        int room, shift, frame;
        const char* image;
    };
    // The room picks the image and the shift picks the frame, two shifts to a frame: shifts 1 and
    // 2 give frame 0, shifts 3 and 4 give frame 1. The caption uses the same frame as the title.
    const Case cases[] = {
        {1, 1, 0, "episode_titles1:gamescene"}, {1, 2, 0, "episode_titles1:gamescene"},
        {1, 3, 1, "episode_titles1:gamescene"}, {1, 4, 1, "episode_titles1:gamescene"},
        {2, 1, 0, "episode_titles2:gamescene"}, {2, 4, 1, "episode_titles2:gamescene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + "/" + std::to_string(c.shift));
        player().roomId = c.room;
        player().shiftId = c.shift;
        open();
        EXPECT_EQ(title->getImage(), resources->getImage(c.image));
        EXPECT_EQ(title->getCurrentFrame(), c.frame);
        EXPECT_EQ(episode->getCurrentFrame(), c.frame);
        // No time passes in this test, so the card would never reach its own end; it is removed by
        // hand before the next case opens another.
        scene->removeAllDialogs();
    }
}

TEST_F(EpisodeDialogTest, WithoutAPlayerTheCardShowsTheFirstEpisodeOfTheFirstRoom)
{
    // Values that differ from the expected defaults are set before the player is dropped. Had the
    // card still read them, it would show episode_titles2 at frame 1 and the checks would fail.
    player().roomId = 2;
    player().shiftId = 3;
    players->dropPlayer();
    open();
    EXPECT_EQ(title->getImage(), resources->getImage("episode_titles1:gamescene"));
    EXPECT_EQ(title->getCurrentFrame(), 0);
    const auto shots = record(5000);
    EXPECT_FALSE(shots.at(5000).cardListed);
}

TEST_F(EpisodeDialogTest, TheTrailFliesAcrossTheScreenUncoveringTheTitleInStep)
{
    open();
    ASSERT_TRUE(trail);
    EXPECT_EQ(trail->getEmitterName(), Ovra::utf8string("fairy_trail"));
    // The title starts fully clipped; the clip reaches far above and below it.
    const Ovra::RectF start = *title->getClipShape()->shape();
    EXPECT_FLOAT_EQ(start.x, title->getLeft());
    // The clip starts 1000 above the title and is 3000 taller than it, so it reaches 2000 below
    // the bottom edge. Only its width hides anything.
    EXPECT_FLOAT_EQ(start.y, title->getTop() - 1000.0f);
    EXPECT_FLOAT_EQ(start.width, 0.0f);
    EXPECT_FLOAT_EQ(start.height, title->getHeight() + 3000.0f);
    const auto shots = record(2000);
    struct Point
    {
        int ms;
        float x, y, clipWidth;
    };
    // The flight lasts 1500 ms from 300 on, so 1050 is its middle: x is halfway between 160 and
    // 864, and half of the 400 wide title is uncovered. The height is not a straight line, going
    // from 440 through 400 to 410.
    const Point points[] = {{300, 160, 440, 0}, {1050, 512, 400, 200}, {1800, 864, 410, 400}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.ms);
        EXPECT_NEAR(shots.at(p.ms).emitterX, p.x, 0.5f);
        EXPECT_NEAR(shots.at(p.ms).emitterY, p.y, 0.5f);
        EXPECT_NEAR(shots.at(p.ms).clipWidth, p.clipWidth, 0.5f);
    }
    // Only the emitter moves: the effect stays where it was made.
    EXPECT_FLOAT_EQ(trail->getX(), 0.0f);
    EXPECT_FLOAT_EQ(trail->getY(), 0.0f);
    EXPECT_TRUE(trail->isPlaying());
    EXPECT_EQ(takeSounds(), std::vector<std::string>{"sound_episode_start"});
}

TEST_F(EpisodeDialogTest, TheDurationsOfTheDescriptionSetTheTimeline)
{
    struct Case
    {
        const char* extra;
        // How the columns follow from the description: trailEnd is 300 + trailDuration, holdEnd is
        // 300 + dialogDuration, and zoomMs is dialogDuration + 2000. effectFade is holdEnd + 500,
        // or trailEnd if that is later.
        int trailEnd, effectFade, holdEnd, zoomMs;
    };
    // The defaults behave as 1500 and 2400, giving 1800, 3200, 2700 and 4400. In the fourth row
    // 1000.9 counts as 1000, while the string '3000' is not taken as a number and the default hold
    // of 2400 stays. In the last row the flight ends at 3300, after the usual 3200, so the effect
    // fades from 3300.
    const Case cases[] = {
        {"nil", 1800, 3200, 2700, 4400},
        {"{ trailDuration = 1000 }", 1300, 3200, 2700, 4400},
        {"{ dialogDuration = 3000 }", 1800, 3800, 3300, 5000},
        {"{ trailDuration = 1000.9, dialogDuration = '3000' }", 1300, 3200, 2700, 4400},
        {"{ trailDuration = '1500', dialogDuration = 2400 }", 1800, 3200, 2700, 4400},
        // No wait before the effect's fade: it starts as the flight ends.
        {"{ trailDuration = 3000 }", 3300, 3300, 2700, 4400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // All cases share one Lua state, so the recorded volume calls are emptied before each
        // card.
        run("volumeCalls = {}");
        open(c.extra);
        const auto shots = record(6000);
        // With the defaults the card starts to fade at 2700 + 1250 = 3950 and is gone at 4150. The
        // longest case ends at 3300 + 1250 + 200 = 4750, well inside the 6000 ms recorded.
        const int fadeOut = c.holdEnd + 1250;
        // Emission and wipe end with the flight.
        EXPECT_TRUE(shots.at(c.trailEnd - 10).emitting);
        // One step before the end of a 1500 ms flight the clip is 1490 / 1500 of 400, about 397
        // wide.
        EXPECT_LT(shots.at(c.trailEnd - 10).clipWidth, 400.0f);
        EXPECT_FALSE(shots.at(c.trailEnd).emitting);
        EXPECT_FLOAT_EQ(shots.at(c.trailEnd).clipWidth, 400.0f);
        EXPECT_FLOAT_EQ(shots.at(c.effectFade).effectAlpha, 1.0f);
        // The effect fades over 400 ms, so it is at half after 200. Its alpha can be read to the
        // end because the test holds the effect itself.
        EXPECT_NEAR(shots.at(c.effectFade + 200).effectAlpha, 0.5f, 1e-3);
        EXPECT_FLOAT_EQ(shots.at(c.effectFade + 400).effectAlpha, 0.0f);
        // The caption fades after the hold; the card 1250 ms later, then it is gone.
        EXPECT_FLOAT_EQ(shots.at(c.holdEnd).episodeAlpha, 1.0f);
        EXPECT_NEAR(shots.at(c.holdEnd + 200).episodeAlpha, 0.5f, 1e-3);
        EXPECT_FLOAT_EQ(shots.at(fadeOut).cardAlpha, 1.0f);
        // The card fades over the 200 ms of DIALOG_FADE_TIME: half at 100, still listed at 190,
        // removed at 200.
        EXPECT_NEAR(shots.at(fadeOut + 100).cardAlpha, 0.5f, 1e-3);
        EXPECT_TRUE(shots.at(fadeOut + 190).cardListed);
        EXPECT_FALSE(shots.at(fadeOut + 200).cardListed);
        // The zoom eases out towards 1.1: three quarters of the way at half its time.
        EXPECT_NEAR(shots.at(300 + c.zoomMs / 2).cardScale, 1.075f, 1e-3);
        // The music dips to half, never to silence, and returns from the end of the hold.
        EXPECT_EQ(volumeCalls(),
                  (std::vector<std::string>{"0.5/200@300", "1/1500@" + std::to_string(c.holdEnd)}));
        EXPECT_EQ(takeSounds(), std::vector<std::string>{"sound_episode_start"});
    }
}

TEST_F(EpisodeDialogTest, TheCardZoomsAboutItsCentreAndTakesInputWhileItRuns)
{
    open();
    const SmartPtr<Ovra::Dialog> dialog = card.lock();
    EXPECT_TRUE(dialog->selfInputActive);
    EXPECT_TRUE(dialog->childrenInputActive);
    const Ovra::PointF centre = dialog->toGlobal(512, 384);
    const Ovra::PointF corner = dialog->toGlobal(0, 0);
    advance(2500);
    // At 2500 the zoom has run 2200 of its 4400 ms and the scale is near 1.075. The corner lies
    // 512 units left of the centre, so at unit scale it moves about 512 * 0.075 = 38 units
    // outwards, far over the 10 asked for, while the centre must stay put.
    EXPECT_GT(dialog->getScaleX(), 1.05f);
    EXPECT_NEAR(dialog->toGlobal(512, 384).x, centre.x, 1e-2);
    EXPECT_NEAR(dialog->toGlobal(512, 384).y, centre.y, 1e-2);
    EXPECT_LT(dialog->toGlobal(0, 0).x, corner.x - 10.0f);
    EXPECT_TRUE(dialog->selfInputActive);
}

TEST_F(EpisodeDialogTest, WithoutTheTrailsParticlesTheTitleStaysHidden)
{
    // Written before open(), since the card looks for its trail while it opens.
    folder.write("dot.particles.particles", "not a particle file (");
    open();
    EXPECT_FALSE(trail);
    const auto shots = record(4500);
    // With no trail to fly, nothing widens the clip: at 2000, past the usual end of the flight at
    // 1800, it still has its starting width of 0. The caption's fade, the music and the removal
    // keep their usual times.
    EXPECT_FLOAT_EQ(shots.at(2000).clipWidth, 0.0f);
    EXPECT_NEAR(shots.at(2900).episodeAlpha, 0.5f, 1e-3);
    EXPECT_FALSE(shots.at(4500).cardListed);
    EXPECT_EQ(volumeCalls(), (std::vector<std::string>{"0.5/200@300", "1/1500@2700"}));
}

TEST_F(EpisodeDialogTest, ACardMissingItsCaptionOrTitleStillEndsAndRemovesItself)
{
    for (const char* extra : {"{ without = 'episode' }", "{ without = 'title' }", "{ without = 'back' }"}) {
        SCOPED_TRACE(extra);
        run("volumeCalls = {}");
        open(extra);
        const auto shots = record(4500);
        // 4000 lies within the card's fade from 3950 to 4150, so the card must still be listed
        // there whichever sprite is left out.
        EXPECT_TRUE(shots.at(4000).cardListed);
        EXPECT_FALSE(shots.at(4500).cardListed);
        EXPECT_EQ(volumeCalls(), (std::vector<std::string>{"0.5/200@300", "1/1500@2700"}));
    }
}

} // namespace
} // namespace Cuv
