// The calendar over fixture blueprints and a fixture profile: the day states for the unlock
// cases, the selected day, stars and mice, the "played before" question, the music and the
// commands that leave the calendar.
#include "frontend/scenes/CalendarScene.h"

#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/scenes/ShopScene.h"
#include "media/ResourceStream.h"
#include "media/SoundStream.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierGroup.h"
#include "player/CuvPlayer.h"
#include "render/Image.h"
#include "resources/ResourceSection.h"
#include "testing/PackageSceneTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// A test sets up the profile first, usually with unlock(), and then calls open(), because the
// first frame builds the calendar from the profile as it stands. The helpers below then read the
// widgets of the scene held in calendar, so they need a successful open() before them.
class CalendarSceneTest : public Testing::PackageSceneFixture
{
protected:
    void SetUp() override
    {
        PackageSceneFixture::SetUp();
        // The names are compared as std::string, by text and not by pointer. The first branch is
        // converted to the Factory base explicitly because the two make_shared results are
        // unrelated types, and the conditional needs one common type. Both factories get the
        // fixture's manager, so no application is needed to make the scenes.
        for (const char* name : {"CalendarScene", "CuvScene"})
            m_factory->registerFactory(
                name,
                name == std::string("CalendarScene")
                    ? std::shared_ptr<Ovra::Factory>(std::make_shared<CalendarScene::_Factory>(manager.get()))
                    : std::make_shared<CuvScene::_Factory>(manager.get()));
        m_factory->registerFactory("CuvDialog", std::make_shared<CuvDialog::_Factory>(manager.get()));
        m_factory->registerFactory("DialogYesNo", std::make_shared<DialogYesNo::_Factory>(manager.get()));
        m_factory->registerFactory("ShopScene", std::make_shared<ShopScene::_Factory>(manager.get()));
        // The path is joined from adjacent literals at compile time, so OVRA_TESTDATA_DIR has to
        // be a string literal.
        run("dofile('" OVRA_TESTDATA_DIR "/../../dialogs/testdata/yes_no.lua')");
        run("dofile('" OVRA_TESTDATA_DIR "/calendar.lua')");
        // The game is a plain CuvScene here, which is enough to check where a started day leads.
        // The shifts nest as room, shift, level and then the file: shifts[1][1][1][1] is
        // 'day1.lua', the level file that the play test expects for day 1.
        run("scenes = { calendar = { class = 'CalendarScene' }, game = { class = 'CuvScene' },"
            " shop = { class = 'ShopScene' }, gameTransition = { class = 'SceneTransition' },"
            " defaultTransition = { class = 'SceneTransition' } }\n"
            "shifts = { { { { 'day1.lua' } }, { { 'day2.lua' } }, { { 'day3.lua' } }, { { 'day4.lua' } } } "
            "}");
        // Three star frames are needed because completed level 3 is expected on frame 2, counted
        // from 0; the mouse test runs through four frames.
        images["star:cal"] = std::make_shared<Ovra::Image>(3, nullptr);
        images["mouse:cal"] = std::make_shared<Ovra::Image>(4, nullptr);
        package.write("calendar.ogg", "OggS");
        auto music = std::make_shared<Ovra::ResourceStream>();
        music->setName("MUSIC_CUVOLA");
        music->setFile("calendar.ogg");
        resources->obtainSection("music")->add(music);
        // Seen already, unless a test asks for the question.
        player().hasSeenPlayedBeforeQuestion = true;
    }
    void TearDown() override
    {
        // The test's own reference goes before the base class takes down the manager that the
        // scene was made for.
        calendar.reset();
        run("shifts = nil; blueprints = nil");
        PackageSceneFixture::TearDown();
    }

    // A calendar made by name and switched to; the first frame builds it.
    CalendarScene* open()
    {
        // The cast gives null when the description led to another class. ASSERT_TRUE cannot be
        // used in a function that returns a value, so the failure is recorded with EXPECT_TRUE and
        // the null result lets the caller's ASSERT_TRUE(open()) end the test.
        calendar =
            SmartPtr<CalendarScene>(dynamic_cast<CalendarScene*>(manager->createScene("calendar", "")));
        EXPECT_TRUE(calendar);
        if (!calendar)
            return nullptr;
        manager->gotoScene(SmartPtr<Ovra::Scene>(calendar.get()));
        frame();
        return calendar.get();
    }
    // A playing value of -1 stands for no shift being played; the selected day then comes from the
    // unlocked shift.
    void unlock(int room, int shift, int playing)
    {
        player().unlockedRoom = room;
        player().unlockedShift = shift;
        player().shiftId = playing;
    }
    // Day numbers run on across the sheets: day 3 gives (3 + 1) / 2 = 2 and is looked up as
    // "day2_3" on "cal2", while day 2 gives 3 / 2 = 1 by integer division. Null when the sheet or
    // the day was not built.
    Ovra::GameNode* day(int k) const
    {
        const int episode = (k + 1) / 2;
        Ovra::GameNode* sheet = calendar->findChild(CalendarScene::sheetName(episode), false);
        return sheet ? sheet->findChild(CalendarScene::dayName(episode, k), false) : nullptr;
    }
    // Null when the day or the part is missing, and also when the part is of another type than T.
    template <typename T> T* part(int k, const char* name) const
    {
        Ovra::GameNode* item = day(k);
        return item ? dynamic_cast<T*>(item->findChild(name, true)) : nullptr;
    }
    Ovra::Switch* play(int k) const { return part<Ovra::Switch>(k, "play"); }
    // The glow drawn right after a day's switch, null when there is none.
    Ovra::Sprite* glow(int k) const
    {
        // The glow carries the same name as the switch it copies, so the name alone cannot tell
        // them apart: the next sibling must be named "play" and must not be a Switch itself.
        Ovra::Switch* button = play(k);
        auto* next = button ? dynamic_cast<Ovra::Sprite*>(button->getSibling()) : nullptr;
        return next && !dynamic_cast<Ovra::Switch*>(next) && next->getName() == "play" ? next : nullptr;
    }
    // "e" enabled, "c" checked, "g" glowing, "s" selected mark shown, per day.
    std::string states() const
    {
        // The result has four groups parted by spaces, with a dot for each mark that is off and a
        // lone "-" for a day without a switch. "ecgs .... .... ...." is a calendar with day 1
        // current and the others locked.
        std::string text;
        for (int k = 1; k <= 4; ++k) {
            Ovra::Switch* button = play(k);
            if (!button) {
                text += "-";
            } else {
                text += button->isEnabled() ? "e" : ".";
                text += button->isChecked() ? "c" : ".";
                text += glow(k) ? "g" : ".";
                text += part<Ovra::Sprite>(k, "day_selected")->isVisible() ? "s" : ".";
            }
            text += k < 4 ? " " : "";
        }
        return text;
    }
    // While a change of scene is under way the calendar can still be the current scene, so the
    // pending one is asked first. With nothing pending the answer is the current scene, which is
    // how a test sees that a command was ignored.
    Ovra::Scene* target() const
    {
        Ovra::Scene* pending = manager->getPendingScene().get();
        return pending ? pending : manager->getCurrentScene();
    }
    DialogYesNo* question() const
    {
        return dynamic_cast<DialogYesNo*>(calendar->findDialog("NEW_PLAYER").get());
    }

    // This reference keeps the scene alive after the manager has removed it, so tests that open
    // several calendars remove and reset between them.
    SmartPtr<CalendarScene> calendar;
};

TEST_F(CalendarSceneTest, BuildsTwoSheetsOfTwoDaysAtTheirPlaces)
{
    ASSERT_TRUE(open());
    // The height depends on the place within the sheet and not on the day number: days 1 and 3 are
    // at 411, days 2 and 4 are 72 lower at 483.
    const struct
    {
        int day;
        const char* sheet;
        const char* name;
        float sheetX, dayY;
    } cases[] = {{1, "cal1", "day1_1", 30, 411},
                 {2, "cal1", "day1_2", 30, 483},
                 {3, "cal2", "day2_3", 525, 411},
                 {4, "cal2", "day2_4", 525, 483}};
    for (const auto& c : cases) {
        Ovra::GameNode* item = day(c.day);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->getName(), c.name);
        EXPECT_EQ(item->getParent()->getName(), c.sheet);
        EXPECT_FLOAT_EQ(item->getParent()->getX(), c.sheetX);
        EXPECT_FLOAT_EQ(item->getY(), c.dayY);
        EXPECT_EQ(play(c.day)->getTag(), c.day);
        EXPECT_EQ(play(c.day)->getCommand(), "day");
    }
}

TEST_F(CalendarSceneTest, DayStatesFollowTheUnlockedRoomAndShift)
{
    // With a shift being played, that shift is the selected day. Without one it is the day before
    // the unlocked shift, held to the four days: shift 1 gives 0 and shift 9 gives 4. The "s" mark
    // follows the current day instead, so the second case shows it on day 1 although the selected
    // day is 0.
    const struct
    {
        int room, shift, playing;
        const char* states;
        int selected;
    } cases[] = {
        {1, 1, 1, "ecgs .... .... ....", 1},  {1, 1, -1, "ecgs .... .... ....", 0},
        {1, 3, 3, "e... e... ecgs ....", 3},  {2, 1, -1, "e... e... e... e...", 0},
        {1, 9, -1, "e... e... e... e...", 4},
    };
    for (const auto& c : cases) {
        unlock(c.room, c.shift, c.playing);
        ASSERT_TRUE(open());
        EXPECT_EQ(states(), c.states) << "R " << c.room << " S " << c.shift;
        EXPECT_EQ(calendar->getSelectedDay(), c.selected) << "R " << c.room << " S " << c.shift;
        // The next case needs a calendar built anew from the changed profile.
        manager->removeScene(calendar.get());
        calendar.reset();
    }
}

TEST_F(CalendarSceneTest, CurrentDayGlowPulsesBetweenTransparentAndThirtyPercent)
{
    ASSERT_TRUE(open());
    Ovra::Sprite* copy = glow(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getBlendMode(), 1);
    float highest = 0, lowest = 1;
    // 1200 / 16 + 1 makes 76 frames, which at 16 ms each cover 1216 ms, just over 1200 ms, so both
    // ends of the pulse are met. Frames may fall beside the exact peak, hence the tolerance below.
    for (int i = 0; i < 1200 / 16 + 1; ++i) {
        frame();
        highest = std::max(highest, copy->getAlpha());
        lowest = std::min(lowest, copy->getAlpha());
    }
    EXPECT_NEAR(highest, 0.3f, 0.02f);
    EXPECT_NEAR(lowest, 0.0f, 0.02f);
    for (int i = 0; i < 200; ++i)
        frame();
    EXPECT_FALSE(copy->isObsolete()) << "the pulse has no end";
}

TEST_F(CalendarSceneTest, CompletedDaysShowTheirStarAndMouse)
{
    unlock(1, 4, 4);
    // The star's frame is the completed level less one: level 2 shows frame 1 and level 3 shows
    // frame 2. Day 2 is passed by the unlocked shift but has level 0, so it must show no star.
    player().getShiftStats(1, 1).completedLevel = 2;
    player().getShiftStats(1, 2).completedLevel = 0;
    player().getShiftStats(1, 3).completedLevel = 3;
    player().getShiftStats(1, 1).foundMouse = true;
    ASSERT_TRUE(open());
    Ovra::Sprite* star1 = part<Ovra::Sprite>(1, "star");
    EXPECT_TRUE(star1->isVisible());
    EXPECT_EQ(star1->getCurrentFrame(), 1);
    EXPECT_FALSE(part<Ovra::Sprite>(2, "star")->isVisible());
    EXPECT_EQ(part<Ovra::Sprite>(3, "star")->getCurrentFrame(), 2);
    EXPECT_FALSE(part<Ovra::Sprite>(4, "star")->isVisible()) << "the current day";
    // The mouse is visible on every day, found or not; what marks a found one is its tag of 1 and
    // the animation checked below.
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(part<Ovra::Sprite>(k, "mouse")->isVisible()) << k;

    // The found mouse runs its frames forward once, from 400 ms after the build, 80 ms each.
    Ovra::Sprite* mouse = part<Ovra::Sprite>(1, "mouse");
    ASSERT_EQ(mouse->getFrameCount(), 4);
    EXPECT_EQ(mouse->getTag(), 1);
    EXPECT_EQ(part<Ovra::Sprite>(2, "mouse")->getTag(), 0);
    // Steps of 10 ms divide the 80 ms of a mouse frame evenly, so the gaps between frames can be
    // compared exactly.
    m_runner->setStep(10);
    // When each frame was first shown, in ms after the build.
    std::vector<int> shownAt(4, -1);
    // 900 ms leave room for the 400 ms delay and four frames of 80 ms, 720 ms together.
    for (int t = 10; t <= 900; t += 10) {
        frame();
        int& first = shownAt[mouse->getCurrentFrame()];
        if (first < 0)
            first = t;
    }
    // The first change may come as the delay ends or one frame time later, so it gets a range. A
    // frame that was not shown keeps -1 and fails here too.
    EXPECT_GE(shownAt[1], 400);
    EXPECT_LE(shownAt[1], 500);
    EXPECT_EQ(shownAt[2] - shownAt[1], 80);
    EXPECT_EQ(shownAt[3] - shownAt[2], 80);
    EXPECT_EQ(mouse->getCurrentFrame(), 3) << "one pass forward ends on the last frame";
    EXPECT_EQ(part<Ovra::Sprite>(2, "mouse")->getCurrentFrame(), 0);
}

TEST_F(CalendarSceneTest, PlayedBeforeIsAskedOnceAndTheAnswerRecorded)
{
    for (const bool yes : {true, false}) {
        player().hasSeenPlayedBeforeQuestion = false;
        ASSERT_TRUE(open());
        // The flag is set by asking, before any answer is given.
        EXPECT_TRUE(player().hasSeenPlayedBeforeQuestion);
        DialogYesNo* box = question();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->getParent()) << "opened";
        EXPECT_FLOAT_EQ(box->getHeaderLabel()->getY(), 10);
        EXPECT_FLOAT_EQ(box->getMessageLabel()->getY(), 40);
        EXPECT_TRUE((yes ? box->getYes() : box->getNo()).isCallable());
        // A click: the button's "onClick" with the button and its target.
        (yes ? box->getYesButton() : box->getNoButton())->fire();
        EXPECT_FALSE(question()) << "closed at once";
        EXPECT_TRUE(box->isObsolete());
        Ovra::LuaVar retention = gatherer->getSessionData("retention_data");
        EXPECT_EQ(retention["played_before"].toLuaVar().toBool(), yes);
        // For the "no" round a missing value could also read as false, so the type is checked as
        // well.
        EXPECT_TRUE(retention["played_before"].toLuaVar().isBoolean());
        manager->removeScene(calendar.get());
        calendar.reset();

        ASSERT_TRUE(open());
        EXPECT_FALSE(question()) << "not asked again";
        manager->removeScene(calendar.get());
        calendar.reset();
    }
}

TEST_F(CalendarSceneTest, MusicStartsOnceAndReentryDoesNotRestartIt)
{
    ASSERT_TRUE(open());
    const std::shared_ptr<Ovra::SoundStream> music = resources->getStream("MUSIC_CUVOLA:music");
    ASSERT_TRUE(music);
    EXPECT_EQ(sounds->getCurrentStream(), music);
    manager->removeScene(calendar.get());
    calendar.reset();
    ASSERT_TRUE(open());
    EXPECT_EQ(sounds->getCurrentStream(), music);
    // The same current stream would not rule out a crossfade that has just begun, so that and the
    // incoming stream are checked too.
    EXPECT_FALSE(sounds->isCrossfading()) << "no switch to the music already playing";
    EXPECT_FALSE(sounds->getIncomingStream());
}

TEST_F(CalendarSceneTest, PlayStartsTheSelectedDayInTheGameScene)
{
    // Day 2 is selected at first, so the later click on day 1 shows that the click moves the
    // selection before the game starts.
    unlock(1, 3, -1);
    ASSERT_TRUE(open());
    EXPECT_EQ(calendar->getSelectedDay(), 2);
    const std::shared_ptr<Ovra::ModifierGroup> cliffhanger =
        m_runner->animTree()->addGroup("cliffhangerAnimation");
    // Ten seconds are far longer than the test runs, so the animation can be gone at the end only
    // because it was cancelled.
    cliffhanger->add(Ovra::makeModifierDelay(10000));
    ASSERT_TRUE(m_runner->animTree()->findAnimation("cliffhangerAnimation"));
    calendar->handleCommand("day", nullptr);
    EXPECT_EQ(target(), calendar.get()) << "a day from no node is ignored";
    // A click on the switch: its hooked command reaches the scene with the switch as sender.
    play(1)->getCommandCallback().toLuaVar().call();
    EXPECT_EQ(calendar->getSelectedDay(), 1);
    EXPECT_EQ(player().roomId, 1);
    EXPECT_EQ(player().shiftId, 1);
    EXPECT_EQ(player().level, 1);
    EXPECT_EQ(player().levelFile, "day1.lua");
    ASSERT_TRUE(target());
    EXPECT_EQ(target()->getName(), "game");
    EXPECT_FALSE(m_runner->animTree()->findAnimation("cliffhangerAnimation")) << "cancelled";
}

TEST_F(CalendarSceneTest, ShopOpensWithTheBackButton)
{
    ASSERT_TRUE(open());
    calendar->handleCommand("shop", calendar.get());
    auto* shop = dynamic_cast<ShopScene*>(target());
    ASSERT_TRUE(shop);
    EXPECT_TRUE(shop->isBackButtonShown());
}

// The profile dialogs report a new or another current profile: its days must show, not the
// previous profile's.
TEST_F(CalendarSceneTest, AnotherProfileEntersTheCalendarAgainWithItsDays)
{
    for (const char* command : {"NEW_PLAYER", "CHANGE_PLAYER"}) {
        unlock(1, 1, -1);
        ASSERT_TRUE(open());
        EXPECT_EQ(states(), "ecgs .... .... ....");
        // The profile changes under the open calendar, which was built for day 1.
        unlock(1, 3, -1);
        calendar->handleCommand(command, nullptr);
        auto* again = dynamic_cast<CalendarScene*>(target());
        ASSERT_TRUE(again) << command;
        EXPECT_NE(again, calendar.get()) << command;
        // The member is about to point to the new scene, because states() reads through it; the
        // old scene is kept here so that it can be removed at the end of the round.
        const SmartPtr<CalendarScene> before = calendar;
        calendar = SmartPtr<CalendarScene>(again);
        // The fixture's transition waits for a request to end it.
        frame();
        auto* transition = dynamic_cast<Ovra::SceneTransition*>(manager->getCurrentSceneOrTransition());
        ASSERT_TRUE(transition) << command;
        transition->finish();
        frame();
        EXPECT_EQ(states(), "e... e... ecgs ....") << command;
        manager->removeScene(before.get());
        manager->removeScene(calendar.get());
        calendar.reset();
    }
}

TEST_F(CalendarSceneTest, MissingDayBlueprintLeavesTheDaysOutAndTheRestStands)
{
    // SetUp() runs calendar.lua again for the next test, so the blueprints taken away here come
    // back.
    run("blueprints.calendar_day_item = nil");
    ASSERT_TRUE(open());
    EXPECT_EQ(states(), "- - - -");
    EXPECT_TRUE(calendar->findChild("cal1", false));
    EXPECT_TRUE(calendar->findChild("cal2", false));
    // Without the sheet blueprint there is nothing to hang the days on, so the sheet itself must
    // be absent and the build must still finish.
    run("blueprints.calendar_item = nil");
    manager->removeScene(calendar.get());
    calendar.reset();
    ASSERT_TRUE(open());
    EXPECT_FALSE(calendar->findChild("cal1", false));
}

} // namespace
} // namespace Cuv
