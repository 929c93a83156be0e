// The help dialog on a fixture blueprint: the first show, paging both ways through the buttons'
// click handlers, OK fading it out, a blueprint lacking a page and a button, and pages kept
// back until the player's day has come or shown on their one day alone.
#include "frontend/dialogs/DialogHelp.h"

#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "testing/PlayerTesting.h"
#include "testing/SceneTestSupport.h"
#include "widgets/Button.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// The host's node factory as the fixture set it: a player's application made in a test takes
// it over, and it comes back at once and again when the application goes.
struct KeptFactory
{
    // Copies the function itself, so the host's slot can be overwritten in the meantime.
    KeptFactory() : factory(Ovra::sceneHost().objectFactory) {}
    ~KeptFactory() { restore(); }
    // Assigns a copy and keeps its own, so it can run once in the test body and again from the
    // destructor.
    void restore() const { Ovra::sceneHost().objectFactory = factory; }
    std::function<Ovra::ObjectFactory*()> factory;
};

// Registers the dialog's factory, loads the blueprints and enters a plain scene. Each test opens a
// blueprint there and keeps the dialog in help, which the helpers read.
class DialogHelpTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_factory->registerFactory("DialogHelp", std::make_shared<DialogHelp::_Factory>(manager.get()));
        // A fixed step gives the frame counts a known length: four frames make 200 against the
        // fade time of 100 used below.
        m_runner->setStep(50);
        run("dofile('" OVRA_TESTDATA_DIR "/help.lua')");
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        frame();
        // Read after a frame has run, so that the requested scene change has taken place.
        scene = manager->getCurrentScene();
    }
    void TearDown() override
    {
        // The test's own reference and the Lua globals go before the base fixture takes the scene
        // down, so nothing outlives it through them.
        help.reset();
        run("DIALOG_FADE_TIME = nil; handler = nil");
        SceneFixture::TearDown();
    }
    DialogHelp* open(const char* blueprint)
    {
        // A blueprint of another class casts to null, and open then returns null for the caller's
        // ASSERT_TRUE to catch.
        help = SmartPtr<DialogHelp>(dynamic_cast<DialogHelp*>(scene->createDialog(blueprint)));
        if (help)
            scene->openDialog(SmartPtr<Ovra::Dialog>(help.get()));
        return help.get();
    }
    // Runs the button's stored click handler, as a click does.
    void click(Ovra::GameNode* button)
    {
        ASSERT_TRUE(button);
        // The handler is a Lua value, so it is put in a global and called from Lua.
        m_state->getGlobal("handler") = button->getCommandCallback().toLuaVar();
        run("handler()");
    }
    // Compares pointers. The test's reference keeps the dialog alive after the scene lets it go,
    // so the address stays valid to compare.
    bool listed() const
    {
        for (const auto& each : scene->getDialogs())
            if (each.get() == help.get())
                return true;
        return false;
    }
    // Fits a dialog of exactly two pages, both present and with both buttons, since it uses them
    // without a null check.
    void expectPage(int page)
    {
        SCOPED_TRACE(page);
        EXPECT_EQ(help->getCurrentPage(), page);
        EXPECT_FLOAT_EQ(help->getPage(0)->getAlpha(), page == 0 ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(help->getPage(1)->getAlpha(), page == 1 ? 1.0f : 0.0f);
        EXPECT_EQ(help->getPrevButton()->isEnabled(), page != 0);
        EXPECT_EQ(help->getNextButton()->isEnabled(), page != 1);
    }

    Ovra::Scene* scene = nullptr;
    SmartPtr<DialogHelp> help;
};

TEST_F(DialogHelpTest, FirstShowShowsThePageOneWithOnlyNextEnabled)
{
    ASSERT_TRUE(open("help"));
    EXPECT_EQ(help->getPageCount(), 2);
    ASSERT_TRUE(help->getPage(0) && help->getPage(1) && help->getOkButton());
    expectPage(0);
}

TEST_F(DialogHelpTest, NextAndPrevTurnThePagesAndDisableTheEndButton)
{
    ASSERT_TRUE(open("help"));
    click(help->getNextButton());
    expectPage(1);
    click(help->getPrevButton());
    expectPage(0);
}

TEST_F(DialogHelpTest, OkFadesTheDialogOutAndRemovesIt)
{
    // Set before the dialog opens, so that both the show and the close take the time.
    run("DIALOG_FADE_TIME = 100");
    ASSERT_TRUE(open("help"));
    m_runner->frames(4);
    ASSERT_TRUE(help->selfInputActive);
    click(help->getOkButton());
    EXPECT_FALSE(help->selfInputActive) << "fading out";
    EXPECT_TRUE(listed()) << "not removed before the fade ends";
    // Five frames of 50 pass the 100 of the fade, after which the scene should have dropped the
    // dialog.
    m_runner->frames(5);
    EXPECT_FALSE(listed());
}

TEST_F(DialogHelpTest, MissingPageAndButtonAreSkipped)
{
    ASSERT_TRUE(open("help_bare"));
    EXPECT_FALSE(help->getPrevButton());
    // The slot is there but holds null, so the count is still two and Next can go to index 1,
    // where no sprite is lit.
    EXPECT_FALSE(help->getPage(1));
    EXPECT_FLOAT_EQ(help->getPage(0)->getAlpha(), 1.0f);
    click(help->getNextButton());
    EXPECT_EQ(help->getCurrentPage(), 1);
    EXPECT_FLOAT_EQ(help->getPage(0)->getAlpha(), 0.0f);
    EXPECT_FALSE(help->getNextButton()->isEnabled());
}

TEST_F(DialogHelpTest, APageOfALaterDayWaitsForThatDay)
{
    // Declared before the player's application and so destroyed after it, which puts the factory
    // back once the application is gone.
    const KeptFactory kept;
    Testing::ScopedPlayerApp players;
    kept.restore();
    struct Case
    {
        int shift;
        int pages;
    };
    // Days 1 to 4 count 2, 3, 4 and 4 pages: day 4 brings no new page and loses none.
    for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{3, 4}, Case{4, 4}}) {
        SCOPED_TRACE(c.shift);
        players.player->shiftId = c.shift;
        ASSERT_TRUE(open("help_days"));
        EXPECT_EQ(help->getPageCount(), c.pages);
        for (int i = 0; i < 4; ++i) {
            const std::string name = "BACK_" + std::to_string(i + 1);
            // Works because the pages come in order of their day. With three pages, BACK_1 to
            // BACK_3 are visible and BACK_4 is not.
            EXPECT_EQ(help->findChild(name.c_str(), true)->isVisible(), i < c.pages) << name;
        }
        // Paged to the end: the last page of the day is the last one shown.
        for (int i = 1; i < c.pages; ++i)
            click(help->getNextButton());
        // One click fewer than there are pages leads from index 0 to the last index.
        EXPECT_EQ(help->getCurrentPage(), c.pages - 1);
        EXPECT_FALSE(help->getNextButton()->isEnabled());
        EXPECT_EQ(help->getPage(c.pages - 1)->getName(), "BACK_" + std::to_string(c.pages));
        EXPECT_FLOAT_EQ(help->getPage(c.pages - 1)->getAlpha(), 1.0f);
        // Removed directly, without a fade, so the next case opens a new dialog whose setup reads
        // the new shift.
        scene->removeDialog(help.get());
        help.reset();
    }
}

TEST_F(DialogHelpTest, APageOfOneDayShowsOnThatDayAlone)
{
    const KeptFactory kept;
    Testing::ScopedPlayerApp players;
    kept.restore();
    struct Case
    {
        int shift;
        bool shown;
    };
    // The day before, the day itself and the day after, so both ends of the range are tried.
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.shift);
        players.player->shiftId = c.shift;
        ASSERT_TRUE(open("help_one_day"));
        EXPECT_EQ(help->getPageCount(), c.shown ? 3 : 2);
        EXPECT_EQ(help->findChild("BACK_2", true)->isVisible(), c.shown);
        // A page left out leaves no gap: BACK_3 moves up into index 1.
        EXPECT_EQ(help->getPage(1)->getName(), c.shown ? "BACK_2" : "BACK_3");
        scene->removeDialog(help.get());
        help.reset();
    }
}

TEST_F(DialogHelpTest, WithoutAPlayerEveryListedPageCounts)
{
    // With no player application made here, the day is taken as 0, yet no page is dropped, because
    // the filter applies only when there is a player.
    ASSERT_TRUE(open("help_days"));
    EXPECT_EQ(help->getPageCount(), 4);
    EXPECT_TRUE(help->getNextButton()->isEnabled());
    EXPECT_FALSE(help->getPrevButton()->isEnabled());
}

TEST_F(DialogHelpTest, ASinglePageDisablesBothWays)
{
    const KeptFactory kept;
    Testing::ScopedPlayerApp players;
    kept.restore();
    players.player->shiftId = 1;
    // On shift 1 the second page's fromShift of 2 keeps it out, leaving one page. Index 0 is then
    // the first page and also the last, since 0 >= 1 - 1. The blueprint has no BUTTON_OK, which
    // setup accepts.
    run("dialogs.help_one = { class = 'DialogHelp', pages = { 'BACK_1', { name = 'BACK_2', fromShift = 2 } },\n"
        "  components = { { class = 'Sprite', name = 'BACK_1' }, { class = 'Sprite', name = 'BACK_2' },\n"
        "    { class = 'Button', name = 'BUTTON_PREV' }, { class = 'Button', name = 'BUTTON_NEXT' } } }");
    ASSERT_TRUE(open("help_one"));
    EXPECT_EQ(help->getPageCount(), 1);
    EXPECT_FALSE(help->getPrevButton()->isEnabled());
    EXPECT_FALSE(help->getNextButton()->isEnabled());
}

} // namespace
} // namespace Cuv
