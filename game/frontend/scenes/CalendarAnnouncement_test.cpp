// The calendar's game-completed announcement on a fixture blueprint, with a seeded random
// source, the opened addresses recorded by the headless platform and the analytics records.
#include "frontend/scenes/CalendarScene.h"

#include "core/MessageData.h"
#include "frontend/ShareLink.h"
#include "frontend/dialogs/CuvDialog.h"
#include "media/ParticleEffect.h"
#include "net/DataGatherer.h"
#include "platform/SystemServices.h"
#include "scene/SceneHost.h"
#include "testing/FakeGameWindow.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "testing/SetPieceTesting.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;

// Each test prepares Lua globals, the player and the blueprint first and calls openCalendar()
// afterwards, because the calendar reads them while it is built. Changing sparkle or confetti
// settings after that call would not reach the announcement already open.
class CalendarAnnouncementTest : public Testing::SetPieceFixture
{
protected:
    void SetUp() override
    {
        SetPieceFixture::SetUp();
        // The window has the size of the dialog in the blueprint below. The confetti test takes
        // its limits of -768 and 768 from this height.
        useWindow(1024, 768);
        m_factory->registerFactory("CalendarScene", std::make_shared<CalendarScene::_Factory>(manager.get()));
        m_factory->registerFactory("CuvDialog", std::make_shared<CuvDialog::_Factory>(manager.get()));
        addParticles("particles", "sparklecloud", emitterTables({"sparkle"}));
        addImage("calendar_scene", "confetti_stroke_green", 2, 4, 10);
        addImage("calendar_scene", "confetti_stroke_orange", 2, 4, 10);
        // The fixture keeps its own reference, so that records() can read the session data which
        // the scene wrote through the player data.
        gatherer = std::make_shared<Ovra::DataGatherer>(m_state.get(), 0, Ovra::utf8string());
        players->setDataGatherer(gatherer);
        // With this flag set, build() does not open the "played before" question. Otherwise a
        // second dialog would appear and the check for an empty dialog list would fail.
        player().hasSeenPlayedBeforeQuestion = true;
        // The sprite stands first among the components, which the confetti test relies on when it
        // looks for the first blueprint part. The Lua helper without() walks the list backwards,
        // since table.remove shifts the later entries down and a forward walk would skip one.
        run("dialogs.gamecompleted = { class = 'CuvDialog', width = 1024, height = 768, components = {\n"
            "  { class = 'Sprite', name = 'announcement_ep2', x = 300, y = 200, width = 400, height = 200 "
            "},\n"
            "  { class = 'Button', name = 'back', x = 10, y = 10, width = 40, height = 20 },\n"
            "  { class = 'Button', name = 'share', x = 100, y = 600, width = 40, height = 20 },\n"
            "  { class = 'Button', name = 'invite', x = 200, y = 600, width = 40, height = 20 },\n"
            "  { class = 'Button', name = 'more_info', x = 300, y = 600, width = 40, height = 20 } } }\n"
            "scenes.calendar = { class = 'CalendarScene' }\n"
            "function without(name)\n"
            "  for i = #dialogs.gamecompleted.components, 1, -1 do\n"
            "    if dialogs.gamecompleted.components[i].name == name then\n"
            "      table.remove(dialogs.gamecompleted.components, i)\n"
            "    end\n"
            "  end\n"
            "end");
    }
    void TearDown() override
    {
        // The scene and the gatherer are let go before the base fixture takes down what they were
        // created from. The Lua globals are cleared as well, so that no address or language
        // setting outlives its test.
        calendar = nullptr;
        players->setDataGatherer(nullptr);
        gatherer.reset();
        run("without = nil; facebookPostURL = nil; facebookRequestURL = nil; languageId = nil; "
            "onlineGameName = nil");
        SetPieceFixture::TearDown();
    }

    // A new calendar made by name and switched to; the first frame builds it.
    Ovra::Dialog* openCalendar()
    {
        calendar =
            SmartPtr<CalendarScene>(dynamic_cast<CalendarScene*>(manager->createScene("calendar", "")));
        // A null result from this method normally means that no announcement opened. This check
        // reports a calendar that could not be made, which would otherwise look the same to a test
        // expecting no announcement.
        EXPECT_TRUE(calendar);
        if (!calendar)
            return nullptr;
        // The member already points to the new scene here, so after a second call announcement()
        // and button() look at the newest calendar and no longer at the one before it.
        manager->gotoScene(SmartPtr<Ovra::Scene>(calendar.get()));
        frame();
        return announcement();
    }
    // The dialog is looked up anew on each call, so the result turns null once the announcement
    // has closed. The raw pointer does not keep the dialog alive.
    Ovra::Dialog* announcement() const
    {
        return calendar ? calendar->findDialog("gamecompleted").get() : nullptr;
    }
    // Null when there is no announcement, no child of that name at any depth, or a child that is
    // not a button. The tests use the result unchecked, so they must ask for buttons the blueprint
    // still has.
    Ovra::Button* button(const char* name) const
    {
        Ovra::Dialog* dialog = announcement();
        return dialog ? dynamic_cast<Ovra::Button*>(dialog->findChild(name, true)) : nullptr;
    }
    // Room 1 with shift 3 means that days 1 and 2 are done and day 3 is open. Room 2 means that
    // every day of the calendar is done. Call it before openCalendar().
    void unlock(int room, int shift)
    {
        player().unlockedRoom = room;
        player().unlockedShift = shift;
    }
    // The list covers the whole test in order of opening, so a test compares everything opened so
    // far and not just the last click.
    std::vector<std::string> opened()
    {
        std::vector<std::string> addresses;
        for (const auto& each : platform->getOpenedUrls())
            addresses.push_back(each.bytes());
        return addresses;
    }
    // The field of each record under the key, in order.
    std::vector<std::string> records(const char* key, const char* field)
    {
        std::vector<std::string> values;
        // Lua lists count from 1, hence the loop bounds. A key without records gives an empty
        // result, which the test of unusable addresses depends on.
        const LuaVar list = gatherer->getSessionData(key);
        for (int i = 1; i <= list.length(); ++i)
            values.push_back(LuaVar(list.getAt(i)[field]).convertToString().bytes());
        return values;
    }
    // Looks at direct children and keeps their order, which is also the drawing order. The smart
    // pointers keep the nodes readable after the scene has detached them.
    template <typename T> std::vector<SmartPtr<T>> childrenOf(Ovra::GameNode* parent) const
    {
        std::vector<SmartPtr<T>> found;
        for (Ovra::GameNode* each = parent->getFirstChild(); each; each = each->getSibling())
            if (auto* typed = dynamic_cast<T*>(each))
                found.emplace_back(typed);
        return found;
    }

    // Declared before the gatherer and the calendar, so it is destroyed after them and is still in
    // place while they go away.
    Ovra::ScopedHeadlessPlatform platform;
    std::shared_ptr<Ovra::DataGatherer> gatherer;
    SmartPtr<CalendarScene> calendar;
};

TEST_F(CalendarAnnouncementTest, OnlyAPlayerPastTheFourthDaySeesItOnTheFirstCalendarOfARun)
{
    struct Case
    {
        int room, shift;
        bool seenSinceWin, shown;
    };
    // Shift 4 in room 1 means that the fourth day is open but not finished, so nothing is shown,
    // while shift 5 means it is finished. The last row differs from the fourth in the flag alone,
    // which is enough to suppress the announcement.
    const Case cases[] = {
        {1, 1, false, false}, {1, 4, false, false}, {1, 5, false, true},
        {2, 1, false, true},  {2, 3, false, true},  {2, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + "/" + std::to_string(c.shift));
        unlock(c.room, c.shift);
        // Needed in each round, because building the calendar sets the flag to true and the next
        // row would otherwise inherit it.
        player().calendarShownSinceShift4 = c.seenSinceWin;
        EXPECT_EQ(openCalendar() != nullptr, c.shown);
    }
}

TEST_F(CalendarAnnouncementTest, AfterTheWinItOpensOnceThenAgainAfterARestart)
{
    // The flag is left alone between the first two calendars: the first build sets it, and that is
    // what keeps the second one quiet.
    unlock(2, 1);
    ASSERT_TRUE(openCalendar());
    // The shop and back: a new calendar, no announcement.
    EXPECT_FALSE(openCalendar());
    // A new start of the game loads the profile with the flag cleared.
    player().calendarShownSinceShift4 = false;
    EXPECT_TRUE(openCalendar());
}

TEST_F(CalendarAnnouncementTest, TheButtonsAreWiredAndMoreInfoMakesRoomForInvite)
{
    unlock(2, 1);
    Ovra::Dialog* dialog = openCalendar();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(button("more_info")->isVisible());
    EXPECT_FALSE(button("more_info")->isEnabled());
    // The blueprint puts the button at 200, 600. Opening the dialog moves it to 672, 615 because
    // "more_info" exists and is hidden.
    EXPECT_FLOAT_EQ(button("invite")->getX(), 672.0f);
    EXPECT_FLOAT_EQ(button("invite")->getY(), 615.0f);
    // Back closes the announcement; the calendar stays.
    button("back")->fire();
    // Time has to pass before the lookup, so that the closing can run its course.
    advance(10);
    EXPECT_FALSE(announcement());
    EXPECT_EQ(manager->getCurrentScene(), calendar.get());

    // Without "more_info" the invite button keeps its place.
    run("without('more_info')");
    // The first calendar of this test has set the flag, so without this line the announcement
    // would not open a second time.
    player().calendarShownSinceShift4 = false;
    ASSERT_TRUE(openCalendar());
    EXPECT_FLOAT_EQ(button("invite")->getX(), 200.0f);
}

TEST_F(CalendarAnnouncementTest, WithoutItsBackButtonTheAnnouncementIsNotOpened)
{
    unlock(2, 1);
    run("without('back')");
    EXPECT_FALSE(openCalendar());
    // The list can be empty because the fixture also suppresses the "played before" question. The
    // calendar itself was still built.
    EXPECT_TRUE(calendar->getDialogs().empty());
}

TEST_F(CalendarAnnouncementTest, ShareAndInviteOpenTheirAddressesAndAreRecorded)
{
    // The number 7 comes back as g=7 in the share address and the game name as game=cuvola. The
    // invite address already has a query and is expected to open unchanged.
    run("facebookPostURL = 'http://example.com/share.php'; onlineGameName = 'cuvola'\n"
        "languageId = { English = 7 }; facebookRequestURL = 'https://example.com/invite?app=12&x=y'");
    unlock(2, 1);
    ASSERT_TRUE(openCalendar());
    button("share")->fire();
    button("invite")->fire();
    // Cleared while the dialog is open: the second share drops the g parameter, which shows that
    // the address is put together at the click and not when the dialog is built.
    run("languageId = nil");
    button("share")->fire();
    EXPECT_EQ(
        opened(),
        (std::vector<std::string>{
            "http://example.com/share.php?ac=fbpost&id=ep2-finished&g=7&game=cuvola&partner=vantu&mobredir=0",
            "https://example.com/invite?app=12&x=y",
            "http://example.com/share.php?ac=fbpost&id=ep2-finished&game=cuvola&partner=vantu&mobredir=0"}));
    EXPECT_EQ(records("ingame_post", "subjectID"),
              (std::vector<std::string>{"ep2-finished", "ep2-finished"}));
    EXPECT_EQ(records("ingame_invite", "invite"), std::vector<std::string>{"invite"});
}

TEST_F(CalendarAnnouncementTest, AShareWithoutAUsableAddressOpensAndRecordsNothing)
{
    unlock(2, 1);
    ASSERT_TRUE(openCalendar());
    // The entries are pieces of Lua source, so strings carry their own quotes. They stand for an
    // unset variable, text that is no address, a scheme other than the web's, and a value that is
    // a number.
    for (const char* address : {"nil", "'not an address'", "'file:///etc/passwd'", "42"}) {
        SCOPED_TRACE(address);
        run((std::string("facebookPostURL = ") + address + "; facebookRequestURL = " + address).c_str());
        button("share")->fire();
        button("invite")->fire();
    }
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(records("ingame_post", "subjectID").empty());
    EXPECT_TRUE(records("ingame_invite", "invite").empty());
}

TEST_F(CalendarAnnouncementTest, AShareOrInviteThatDoesNotOpenBringsTheGameBackAndSaysSo)
{
    using Opening = Ovra::HeadlessPlatformServices::UrlOpening;
    // The %s is replaced by the reason, which gives the full box texts in the table further down.
    run("facebookPostURL = 'http://example.com/share.php'; facebookRequestURL = 'https://example.com/invite'\n"
        "texts = texts or {}; texts.FACEBOOK_ERROR = 'Failed: %s'");
    unlock(2, 1);
    ASSERT_TRUE(openCalendar());
    // The share opens over the game's window, full screen on a desktop no larger than the game.
    struct RestoredWindow
    {
        // The scene host is shared beyond this test, so the destructor puts its window function
        // back, even when a failed ASSERT leaves the test early.
        Ovra::SceneHost& host;
        std::function<Ovra::GameWindow*()> saved;
        ~RestoredWindow() { host.window = saved; }
    } restored{Ovra::sceneHost(), Ovra::sceneHost().window};
    // The function captures the fixture and must not stay in the host once the test has ended.
    restored.host.window = [this]() -> Ovra::GameWindow* { return window.get(); };
    Ovra::FakeGameWindow* shown = window.get();
    shown->setScreen(1024, 768);
    shown->setFullscreenFlag(true);
    ASSERT_TRUE(shown->isFullscreen());
    struct Case
    {
        Opening opening;
        const char* button;
        bool minimized; // once the main loop heard how it went
        const char* box;
    };
    const Case cases[] = {
        {Opening::Opens, "share", true, nullptr},
        {Opening::FailsLater, "share", false, "Failed: the program that opens web addresses reported an error"},
        {Opening::CannotStart, "share", false, "Failed: no program to open web addresses could be started"},
        {Opening::FailsLater, "invite", false, "Failed: the program that opens web addresses reported an error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::to_string(static_cast<int>(c.opening)));
        // The platform keeps every box shown, so each round compares with the count from before
        // its click.
        const int boxesBefore = platform->getShownBoxes().size();
        // The first row leaves the window minimized. Without this reset the failing rows would not
        // start from a visible game.
        shown->setMinimized(false);
        platform->setUrlOpening(c.opening);
        button(c.button)->fire();
        // Delivers the outcome of the opening to the window and the scene. A failure reported
        // later by the started program becomes visible here and not at the click.
        Ovra::pollShellOpens(shown);
        EXPECT_EQ(shown->isMinimized(), c.minimized);
        const auto boxes = platform->getShownBoxes();
        ASSERT_EQ(boxes.size(), boxesBefore + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_EQ(boxes[boxes.size() - 1].text, c.box);
        }
    }
    // Once the announcement is closed the calendar says nothing more.
    announcement()->close();
    frame();
    const int boxesBefore = platform->getShownBoxes().size();
    // The message goes straight to the scene, standing in for a result that arrives after the
    // dialog has gone. No further box may appear.
    calendar->onMessage(Ovra::Message(
        MsgShareResult, std::make_shared<Ovra::TemplateMessageData<Ovra::utf8string>>(Ovra::utf8string("late"))));
    EXPECT_EQ(platform->getShownBoxes().size(), boxesBefore);
}

TEST_F(CalendarAnnouncementTest, ConfettiFallsBehindTheAnnouncementAndRestartsAboveTheWindow)
{
    // Equal minimum and maximum frame times remove the chance from the animation speed, so the
    // frame changes can be counted. The durations still vary, with 1000 ms as the fastest fall.
    run("scenes.calendar.confettiSettings = { num_confetti = 6, confetti_min_frame_time = 100,\n"
        "  confetti_max_frame_time = 100, confetti_min_duration_top_to_bottom = 1000,\n"
        "  confetti_max_duration_top_to_bottom = 1500, confetti_min_movement_x = 10,\n"
        "  confetti_max_movement_x = 30 }");
    unlock(2, 1);
    Ovra::Dialog* dialog = openCalendar();
    ASSERT_TRUE(dialog);
    std::vector<SmartPtr<Ovra::Sprite>> pieces;
    // The children come in drawing order, so the first six are the rearmost. After the loop this
    // pointer stands on the seventh child, which must be the blueprint's first part.
    Ovra::GameNode* each = dialog->getFirstChild();
    for (int i = 0; i < 6 && each; ++i, each = each->getSibling())
        pieces.emplace_back(dynamic_cast<Ovra::Sprite*>(each));
    ASSERT_EQ(pieces.size(), 6u);
    // In front of them the blueprint's own first part.
    Ovra::GameNode* first = dialog->findChild("announcement_ep2", true);
    // The sprite may sit deeper than the dialog's direct children, so the walk goes up to the
    // ancestor that is one.
    while (first && first->getParent() != dialog)
        first = first->getParent();
    EXPECT_EQ(each, first);
    const std::set<Ovra::Image*> colours{resources->getImage("confetti_stroke_green:calendar_scene").get(),
                                         resources->getImage("confetti_stroke_orange:calendar_scene").get()};
    std::vector<float> lowest(6, 1e9f);
    std::vector<int> frameChanges(6, 0);
    std::vector<int> lastFrame(6, 0);
    for (int ms = 10; ms <= 4000; ms += 10) {
        advance(10);
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Ovra::Sprite& piece = *pieces[i];
            ASSERT_TRUE(colours.count(piece.getImage().get())) << i;
            EXPECT_GE(piece.getY(), -768.0f);
            EXPECT_LE(piece.getY(), 768.0f);
            // The longest fall lasts 1500 ms, so by now each piece has finished its first one,
            // which may start higher up. From here the smallest y belongs to the later falls.
            if (ms > 1600)
                lowest[i] = std::min(lowest[i], piece.getY());
            frameChanges[i] += piece.getCurrentFrame() != lastFrame[i];
            lastFrame[i] = piece.getCurrentFrame();
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        // A fall from -64 to 768 covers 832, so the fastest piece moves 8.32 in one step of 10 ms.
        // That is how far below its start it may first be seen, plus 0.01 for rounding.
        SCOPED_TRACE(i);
        // Every later fall starts 64 above the window (seen within one frame of its start).
        EXPECT_NEAR(lowest[i], -64.0f, 832.0f * 10.0f / 1000.0f + 0.01f);
        // The same frame time for all: a new frame every 100 ms (and frame 0 again with a
        // new colour).
        EXPECT_GE(frameChanges[i], 39);
        // 4000 ms at 100 ms per frame make about 40 changes. The range leaves room for one fewer
        // and for the extra changes when a restart goes back to frame 0.
        EXPECT_LE(frameChanges[i], 44);
    }
}

TEST_F(CalendarAnnouncementTest, SparklesFlyFromTheCentreBehindTheAnnouncementWithinTheirRadius)
{
    // The centre mixes both ways of writing a point in Lua, x by position and y by name, and both
    // must be understood. The counts give 400 + 3 = 403 effects.
    run("scenes.calendar.sparkleSettings = { sparkles_center_position = { 400, y = 300 },\n"
        "  sparkles_min_radius = 50, sparkles_max_radius = 80, sparkles_min_duration = 100,\n"
        "  sparkles_max_duration = 200, num_initial_sparkles = 400, num_continious_sparkles = 3 }");
    unlock(2, 1);
    Ovra::Dialog* dialog = openCalendar();
    ASSERT_TRUE(dialog);
    Ovra::GameNode* announcementSprite = dialog->findChild("announcement_ep2", true);
    ASSERT_TRUE(announcementSprite);
    Ovra::GameNode* layer = announcementSprite->getParent();
    const auto effects = childrenOf<Ovra::ParticleEffect>(layer);
    ASSERT_EQ(effects.size(), 403u);
    // The last effect comes directly before the sprite among the siblings, so all of them are
    // drawn behind it.
    EXPECT_EQ(effects.back()->getSibling(), announcementSprite);
    for (const auto& effect : effects) {
        EXPECT_FLOAT_EQ(effect->getEmissionX(), 400.0f);
        EXPECT_FLOAT_EQ(effect->getEmissionY(), 300.0f);
        EXPECT_TRUE(effect->isPlaying());
    }
    advance(3300);
    // Each flight ended on its drawn offset: whole numbers from -50 to 79 on each axis.
    float lowest = 1e9f;
    // The 400 flights give 800 offsets over 130 possible values, enough for the seeded source to
    // reach both ends of the range.
    float highest = -1e9f;
    for (size_t i = 0; i < 400; ++i) {
        for (const float offset : {effects[i]->getX(), effects[i]->getY()}) {
            EXPECT_EQ(offset, std::floor(offset));
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset);
        }
        // A finished flight has faded out and left its layer. The pointers collected above are
        // what keeps it readable here.
        EXPECT_FLOAT_EQ(effects[i]->getAlpha(), 0.0f);
        EXPECT_FALSE(effects[i]->getParent());
    }
    EXPECT_EQ(lowest, -50.0f);
    EXPECT_EQ(highest, 79.0f);
    // The continuous ones fly again and again.
    for (size_t i = 400; i < 403; ++i)
        EXPECT_EQ(effects[i]->getParent(), layer);
}

TEST_F(CalendarAnnouncementTest, WithoutTheAnnouncementSpriteThereAreNoSparkles)
{
    // With the sprite in place these counts would give six effects. The dialog must still open
    // without it.
    run("scenes.calendar.sparkleSettings = { num_initial_sparkles = 3, num_continious_sparkles = 3 }\n"
        "without('announcement_ep2')");
    unlock(2, 1);
    Ovra::Dialog* dialog = openCalendar();
    ASSERT_TRUE(dialog);
    // Searches the whole subtree, since effects could hang at any depth. The callback returns 1 to
    // stop at a match, so null means none was found.
    EXPECT_FALSE(Ovra::GameNode::findInSubtree(
        dialog, [](Ovra::GameNode* node) { return dynamic_cast<Ovra::ParticleEffect*>(node) ? 1 : 0; }));
}

} // namespace
} // namespace Cuv
