// Tests of the ingredient button: the state cycle and its timer, the pauses, the restock, the
// hint countdown, the entry sounds, the frame choice, drawing, the grown hit test, the stock
// check and the ingredients its script lists.
#include "kitchen/IngredientButton.h"

#include "app/EngineFactories.h"
#include "lua/ObjectFactory.h"
#include "objects/HintManager.h"
#include "objects/iHintDialog.h"
#include "render/Graphics.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/HintDialogTesting.h"
#include "testing/IngredientButtonTesting.h"
#include "testing/PlayerTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

// Registers the Lua class and nothing more: no level, tray or shared button. Tests on this fixture
// make their own buttons, while the ones below use IngredientButtonFixture, which supplies them.
class IngredientButtonTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        IngredientButton::registerLuaClass(m_state.get());
    }
};

TEST_F(IngredientButtonTest, ListsWhatItsScriptAnswersAsTexts)
{
    struct Case
    {
        const char* method; // the Lua value stored as "listPossibleIngredients"
        std::vector<std::string> listed;
    };
    // The stored value counts as a list when it is a function that returns a table. A function
    // returning a plain text, a function returning nothing, false and nil all give an empty list
    // instead of an error. An unusable entry inside a table keeps its place as an empty text, so {
    // 7, 1.5, true, {} } still gives four entries.
    const Case cases[] = {
        {"function(self) return { 'bun', 'bun.toasted#x' } end", {"bun", "bun.toasted#x"}},
        // Numbers in Lua's form; anything else becomes the empty text.
        {"function(self) return { 7, 1.5, true, {} } end", {"7", "1.5", "", ""}},
        {"function(self) return { self.ingredient } end", {"cheese"}},
        {"function(self) return 'bun' end", {}},
        {"function(self) end", {}},
        {"false", {}},
        {"nil", {}},
    };
    for (const Case& c : cases) {
        // A new button for each case, so that a method stored by one case can't answer for the
        // next.
        const Ovra::SmartPtr<IngredientButton> button(new IngredientButton());
        Ovra::LuaVar table = button->getLuaObject();
        // Read back by the case that returns self.ingredient, which shows that the button passes
        // its own Lua object as self.
        table["ingredient"] = "cheese";
        table["listPossibleIngredients"] = eval(c.method);
        std::vector<std::string> listed;
        for (const Ovra::utf8string& name : button->listPossibleIngredients())
            listed.push_back(name.bytes());
        EXPECT_EQ(listed, c.listed) << c.method;
    }
}

using Ovra::SmartPtr;
using ButtonTest = Testing::IngredientButtonFixture;

TEST_F(ButtonTest, ANewButtonIsAvailableClickableAndIntroducedAsANewProduct)
{
    EXPECT_EQ(button->getState(), IngredientButton::Available);
    EXPECT_TRUE(button->isClickable());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->getIntroductionTextId(), "NEW_PRODUCT");
    EXPECT_TRUE(eval("b.state == 'available' and b.magnifyTooltipSprite == nil").toBool());
    EXPECT_TRUE(eval("b.doButtonBehavior == true and b.matchStockFrame == false").toBool());
    EXPECT_TRUE(eval("b.restockActive == false and b.restockInterval == 0").toBool());
    EXPECT_TRUE(eval("getClass('IngredientButton').__parent == getClass('Object')").toBool());
}

// Writing the state is an action, not an assignment: the same value again runs the entry callback
// and restarts the timer. Script that writes the state on each frame would therefore keep the
// button from ever decaying.
TEST_F(ButtonTest, WritingAStateReentersItEvenTheCurrentOneAndIgnoresOtherValues)
{
    level->values = {{"decayDelay", 1000}};
    run("b.state = 'available'");
    button->tick(400);
    EXPECT_EQ(button->getStateTimer().getTime(), 400);
    // takeCalls returns the log and empties it. Draining it here drops what the first entry and
    // the 400 ms frame left, so that the next check sees the second write alone.
    takeCalls();
    run("b.state = 'available'");
    EXPECT_EQ(takeCalls(), "available");
    EXPECT_EQ(button->getStateTimer().getTime(), 0);
    EXPECT_TRUE(button->getStateTimer().isActive());
    // An unknown name, a number, a boolean and a known name in the wrong case: names are matched
    // exactly, and a refused write neither calls back nor changes the state.
    for (const char* ignored : {"b.state = 'burnt'", "b.state = 2", "b.state = true", "b.state = 'Decay'"}) {
        run(ignored);
        EXPECT_EQ(takeCalls(), "") << ignored;
        EXPECT_TRUE(eval("b.state == 'available'").toBool()) << ignored;
    }
    run("b.state = 'inactive'");
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->isClickable());
    EXPECT_TRUE(eval("b.timer.active == false").toBool());
}

// A status call reports the elapsed share of the current state's duration. Where no duration runs,
// as in available with a decay delay of 0, no status is reported; a prepare with a negative
// duration is the exception and reports 1 on each frame.
TEST_F(ButtonTest, TheStateTimerFollowsTheLevelsDurations)
{
    struct Case
    {
        const char* name;
        const char* enter;
        std::map<std::string, float> values;
        std::vector<int> frames;
        // What the frames left: the calls, and the state at the end.
        const char* calls;
        const char* state;
    };
    // In the first case 600 of 1000 ms gives status 0.6. The second frame reaches 1200, so the
    // button becomes available and the 200 ms too many are dropped: the new timer reports 0, and
    // 250 of 500 then gives 0.5. A key left out of the values counts as 0, which is why decay
    // after the truncated delay reports 1 at once.
    const Case cases[] = {
        {"prepare, then available", "prepare", {{"prepareDuration", 1000}, {"decayDelay", 500}}, {600, 600, 250},
         "status 0.6, available, status 0, status 0.5", "available"},
        {"a decay delay of 0 never decays", "available", {{"decayDelay", 0}}, {5000, 5000}, "", "available"},
        {"nor does a negative one", "available", {{"decayDelay", -10}}, {5000}, "", "available"},
        {"durations truncate toward zero", "available", {{"decayDelay", 99.9f}}, {99}, "decay, status 1",
         "decay"},
        {"a negative decay duration stays in decay", "decay", {{"decayDuration", -1}}, {5000, 5000}, "",
         "decay"},
        {"a decay duration of 0 goes out on the next running frame", "decay", {{"decayDuration", 0}}, {16},
         "deactivate, status 1", "inactive"},
        {"inactive stays put", "inactive", {}, {5000}, "", "inactive"},
        {"a prepare duration of 0 is ready on the next frame", "prepare", {{"decayDelay", 1000}}, {16},
         "available, status 0", "available"},
        {"a negative prepare duration prepares for good", "prepare", {{"prepareDuration", -5}}, {16, 5000},
         "status 1, status 1", "prepare"},
        {"the cycle runs round", "decay", {{"decayDuration", 100}}, {100}, "deactivate, status 1", "inactive"},
    };
    for (const Case& c : cases) {
        // The values must be in place before the state is written, because entering a state is
        // what sets the timer's duration.
        level->values = c.values;
        run(("b.state = '" + std::string(c.enter) + "'").c_str());
        // Drops the callback of the entry itself, leaving just what the frames cause.
        takeCalls();
        for (int dt : c.frames)
            button->tick(dt);
        EXPECT_EQ(takeCalls(), c.calls) << c.name;
        EXPECT_STREQ(button->getStateName(), c.state) << c.name;
    }
}

// Two ways for a frame to add no time are tried: a shift that is still new, and no current level
// at all. Neither may move the state timer, the restock timer or the hint countdown.
TEST_F(ButtonTest, NothingRunsWhileTheLevelAddsNoTime)
{
    level->values = {{"prepareDuration", 100}};
    // With 100, 10 and 5 ms to go, each of the three counters would run out within a single 1000
    // ms frame, so one that ran by mistake would show.
    run("b.state = 'prepare'; b.restockActive = true; b.restockInterval = 10; b.decayTimerForHints = 5");
    takeCalls();
    level->setShiftState(CuvLevel::ShiftNew);
    button->tick(1000);
    currentLevel = nullptr;
    button->tick(1000);
    currentLevel = level;
    EXPECT_EQ(takeCalls(), "");
    EXPECT_EQ(button->getStateTimer().getTime(), 0);
    EXPECT_EQ(button->getRestockTimer().getTime(), 0);
    EXPECT_EQ(button->getDecayTimerForHints(), 5);
}

// The state timer and the restock are held separately. An ingredient taken from this button or a
// work task aimed at it, waiting or running, stops the first and leaves the second going.
TEST_F(ButtonTest, TheStateTimerWaitsForTheTrayAndForWorkButTheRestockGoesOn)
{
    level->values = {{"prepareDuration", 1000}};
    // Reads the button when called, not when defined, so a task made after restart points at the
    // new button.
    const auto workHere = [this] {
        auto task = std::make_shared<WorkTask>();
        task->setWorkObject(button.get());
        return task;
    };
    struct Case
    {
        const char* name;
        std::function<void()> hold;
    };
    // The holds are stored as functions because restart replaces the tray, the task system and the
    // button before each case. Values built here would belong to the old ones.
    const Case cases[] = {
        {"an ingredient of the button on the tray", [&] { tray->pushIngredient({"#coffee", SmartPtr<Object>(button.get())}); }},
        {"a work task at the button waiting", [&] { tasks->addTask(workHere()); }},
        {"a work task at the button running", [&] { tasks->addRunning(workHere()); }},
    };
    const auto restart = [this] {
        tray = SmartPtr<Tray>(new Tray());
        level->setTray(tray);
        tasks = SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
        level->setTaskSystem(tasks);
        button = makeButton();
        run("b.state = 'prepare'; b.maxStock = 9; b.restockActive = true; b.restockInterval = 100");
        takeCalls();
    };
    for (const Case& c : cases) {
        restart();
        c.hold();
        // At an interval of 100, a frame of 250 ms delivers two units and keeps 50 ms for the next
        // one. The log holds no status call, since the state timer did not step.
        button->tick(250);
        EXPECT_EQ(takeCalls(), "stock 1, display 1, stock 2, display 2") << c.name;
        EXPECT_EQ(button->getStateTimer().getTime(), 0) << c.name;
        EXPECT_EQ(button->getRestockTimer().getTime(), 50) << c.name;
    }
    // Another source's ingredient holds nothing up.
    restart();
    SmartPtr<Object> other(new Object());
    tray->pushIngredient({"#cake", other});
    button->tick(10);
    EXPECT_EQ(button->getStateTimer().getTime(), 10);
    EXPECT_EQ(takeCalls(), "status 0.01");
}

// A unit is delivered as long as the gathered time is greater than the interval, not equal to it,
// and each unit takes one interval off.
TEST_F(ButtonTest, TheRestockCountsOnlyTimeStrictlyPastTheInterval)
{
    struct Case
    {
        int interval;
        bool active;
        std::vector<int> frames;
        int units;
        int left;
    };
    // 2000 ms at an interval of 1000 gives one unit, because the 1000 ms left are not more than
    // the interval; one further millisecond would release the next. An interval of 0 gathers time
    // without delivering, a negative one does not even gather, and neither does an inactive
    // restock.
    const Case cases[] = {
        {1000, true, {2500}, 2, 500},   {1000, true, {1000}, 0, 1000}, {1000, true, {1000, 1}, 1, 1},
        {1000, true, {2000}, 1, 1000},  {1000, false, {2500}, 0, 0},   {0, true, {5000}, 0, 5000},
        {-1, true, {5000}, 0, 0},       {1, true, {5}, 4, 1},
    };
    for (const Case& c : cases) {
        // Stock and gathered time would otherwise carry over into the next case.
        button = makeButton();
        button->setRestockInterval(c.interval);
        button->setRestockActive(c.active);
        for (int dt : c.frames)
            button->tick(dt);
        EXPECT_EQ(button->getStock().value, c.units) << c.interval << " " << c.frames.size();
        EXPECT_EQ(button->getStock().displayed, c.units) << c.interval;
        EXPECT_TRUE(button->getStock().pending.empty()) << c.interval;
        EXPECT_EQ(button->getRestockTimer().getTime(), c.left) << c.interval << " " << c.frames.size();
    }
    // Script writes change the interval and the flag, not the time gathered.
    run("b.restockInterval = 300; b.restockActive = false");
    // The 1 is what the last case of the table left: 5 ms at an interval of 1 gives four units and
    // 1 ms over. A case added after it would change this number.
    EXPECT_EQ(button->getRestockTimer().getTime(), 1);
}

TEST_F(ButtonTest, RestockingAtTheMaximumStillCallsBackForEveryUnit)
{
    run("b.maxStock = 2; b.stock = 2; b.restockActive = true; b.restockInterval = 100");
    takeCalls();
    // 350 ms at an interval of 100 is three units with 50 ms over. The stock is capped at 2, yet
    // each unit still reports its stock and display, so script must not take a callback as proof
    // that the number rose.
    button->tick(350);
    EXPECT_EQ(takeCalls(), "stock 2, display 2, stock 2, display 2, stock 2, display 2");
    EXPECT_EQ(button->getStock().value, 2);
    EXPECT_EQ(button->getStock().displayed, 2);
    EXPECT_TRUE(button->getStock().pending.empty());
}

TEST_F(ButtonTest, AHiddenEmptyButtonDrawsNothingButKeepsTicking)
{
    button->setImage(makeImage(1));
    level->values = {{"decayDelay", 100}};
    run("b.state = 'available'; b.maxStock = 3; b.stock = 0; b.hideWhenStockEmpty = true");
    run("b.restockActive = true; b.restockInterval = 40");
    const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
    // Draws the button into a frame of its own and returns how many entries that made. The count
    // is read before endFrame, while the frame is still open.
    const auto entries = [&] {
        EXPECT_TRUE(graphics->beginFrame());
        button->draw(graphics.get());
        const int count = graphics->getEntryCount();
        graphics->endFrame();
        return count;
    };
    EXPECT_EQ(entries(), 0);
    // Same button, same empty stock: with the flag off the picture appears, so it is the flag that
    // hid it and not a missing image.
    button->setHideWhenStockEmpty(false);
    EXPECT_EQ(entries(), 1);
    button->setHideWhenStockEmpty(true);
    takeCalls();
    button->tick(30);
    EXPECT_EQ(entries(), 0);
    // The second frame brings the restock timer to 60, past its 40, and one unit arrives. The
    // status call comes before the stock calls because the state timer steps first within a frame.
    button->tick(30);
    EXPECT_EQ(takeCalls(), "status 0.3, status 0.6, stock 1, display 1");
    EXPECT_EQ(entries(), 1) << "one unit shown";
    // 30, 30 and 40 ms make up the decay delay of 100, so the frames spent hidden did count.
    button->tick(40);
    EXPECT_STREQ(button->getStateName(), "decay");
}

// On entry a state's loop takes precedence over its single sound, and the sound is played when no
// loop is set. Entering a state without a loop also leaves no looped sample from the state before.
TEST_F(ButtonTest, EachStateStartsItsSoundsAndLoops)
{
    run("b.prepareLoop = 'brewLoop'; b.prepareSound = 'brew'; b.availableSound = 'ready'");
    run("b.decaySound = 'burn'");
    struct Case
    {
        const char* setup;
        const char* state;
        std::vector<std::string> played;
        const char* looped;
    };
    // The cases share one button and build on each other, so their order matters: the loop removed
    // in the sixth stays removed, and the last one is silent because the case before it set
    // availableSound to a table, which is no sound name.
    const Case cases[] = {
        {"", "prepare", {"brewLoop"}, "brewLoop"},
        {"", "available", {"ready"}, ""},
        {"", "decay", {"burn"}, ""},
        {"b.decayLoop = 'burnLoop'", "decay", {"burnLoop"}, "burnLoop"},
        {"", "inactive", {}, ""},
        {"b.prepareLoop = nil", "prepare", {"brew"}, ""},
        {"b.prepareSound = false; b.availableSound = {}", "prepare", {}, ""},
        {"", "available", {}, ""},
    };
    // The list of played samples keeps growing, so each case looks just at what was added since
    // this mark.
    size_t before = played().size();
    for (const Case& c : cases) {
        run(c.setup);
        run(("b.state = '" + std::string(c.state) + "'").c_str());
        const std::vector<std::string> all = played();
        const std::vector<std::string> now(all.begin() + before, all.end());
        before = all.size();
        EXPECT_EQ(now, c.played) << c.setup << " " << c.state;
        EXPECT_EQ(button->getLoopedSample(), c.looped) << c.setup << " " << c.state;
        if (!std::string(c.looped).empty()) {
            // The mark has already moved past this case's sample, so the channel started last is
            // one below it.
            EXPECT_TRUE(m_kit->isSampleLooped(m_kit->channel(before - 1).sample)) << c.state;
        }
    }
}

// Entering available normally gives the click back; preventClickable suppresses that step but not
// the removal before it. The button was clickable at first, so the first check fails if the
// removal is left out.
TEST_F(ButtonTest, EveryStateChangeFirstTakesTheClickAway)
{
    run("b.preventClickable = true");
    run("b.state = 'available'");
    EXPECT_FALSE(button->isClickable()) << "kept unclickable";
    // The flag is set by hand to show that entering prepare clears it, whoever set it.
    run("b.clickable = true; b.state = 'prepare'");
    EXPECT_FALSE(button->isClickable());
    run("b.preventClickable = false; b.state = 'available'");
    EXPECT_TRUE(button->isClickable());
}

class ButtonHintTest : public Testing::IngredientButtonFixture
{
protected:
    void SetUp() override
    {
        IngredientButtonFixture::SetUp();
        app = std::make_unique<Testing::ScopedPlayerApp>();
        run("texts = {HINT_CupcakeBurn = 'Take the cupcakes out!'}");
        app->useTextsOf(m_state.get());
        // A current scene the hint opens in.
        factory = std::make_unique<Ovra::ObjectFactory>(m_state.get());
        Ovra::registerEngineFactories(*factory, m_state.get());
        // This hook is global and captures the fixture, so TearDown has to clear it before the
        // factory goes.
        Ovra::sceneHost().objectFactory = [this] { return factory.get(); };
        scenes = std::make_shared<Ovra::SceneManager>(SmartPtr<Ovra::GameNode>(), std::shared_ptr<Ovra::AnimTree>(),
                                                      m_state.get(), factory.get());
        Testing::registerHintDialogDouble(*factory, scenes.get());
        run("dialogs = { hint = { class = 'HintDialogDouble', name = 'DIALOG_HINT' } }");
        scene = SmartPtr<Ovra::Scene>(new Ovra::Scene(scenes.get()));
        scenes->addScene(scene, "game");
        scenes->gotoScene("game");
        scenes->run(0);
        createHintManager();
        // An odd delay, so that halving it shows the rounding: 3001 becomes 1500. It is set before
        // the state is written, because the entry reads it.
        level->values = {{"decayDelay", 3001}};
        run("b.state = 'available'; b.decayTimerForHints = 1000");
    }
    // Takes things down in roughly the reverse order of SetUp. The scene manager was handed the
    // factory as a plain pointer, so it must go first, and the Lua tables are cleared while the
    // base fixture still has its state.
    void TearDown() override
    {
        resetHintManager();
        if (scene)
            scene->removeAllDialogs();
        scene = nullptr;
        scenes.reset();
        Ovra::sceneHost().objectFactory = nullptr;
        factory.reset();
        app.reset();
        run("texts = nil; dialogs = nil");
        IngredientButtonFixture::TearDown();
    }

    std::unique_ptr<Testing::ScopedPlayerApp> app;
    std::unique_ptr<Ovra::ObjectFactory> factory;
    std::shared_ptr<Ovra::SceneManager> scenes;
    SmartPtr<Ovra::Scene> scene;
};

// The hint needs a cup, dough and the ready ending together; extra parts such as #choc do no harm,
// and a missing name is refused. When it opens, the state timer starts anew with half the decay
// delay, giving the player time to react.
TEST_F(ButtonHintTest, TheBurnHintOpensOnceForReadyCupcakeDoughAndGivesHalfTheDelayAgain)
{
    struct Case
    {
        const char* ingredient;
        bool opens;
    };
    const Case cases[] = {
        {"'#cup#dough.ready'", true}, {"'#cup#dough#choc.ready'", true}, {"'#cup#dough'", false},
        {"'#cup#do.ready'", false},
        {"'#muffin.ready'", false},   {"nil", false},
    };
    for (const Case& c : cases) {
        resetHintManager();
        createHintManager();
        scene->removeAllDialogs();
        // A shown hint counts as seen.
        app->player->neverShowHints.clear();
        run(("b.ingredientName = " + std::string(c.ingredient)).c_str());
        // The long frame at the end of the previous case took the button out of available, and an
        // opened hint shortened its timer. Writing the state again restores both, with the full
        // 3001 ms.
        run("b.state = 'available'; b.decayTimerForHints = 1000");
        button->tick(600);
        EXPECT_TRUE(hintManager()->openCalls().empty()) << c.ingredient;
        // 600 and 400 ms reach the countdown's 1000 exactly, and that is enough here, unlike the
        // restock, which has to go past its interval.
        button->tick(400);
        // An opening case needs exactly one accepted call. The others pass with no call or with a
        // refused one.
        EXPECT_EQ(hintManager()->openCalls().size() == 1 && hintManager()->openCalls()[0].accepted, c.opens)
            << c.ingredient;
        EXPECT_EQ(button->getStateTimer().getDuration(), c.opens ? 1500 : 3001) << c.ingredient;
        // Restarted before the state timer's own step of the same frame.
        EXPECT_EQ(button->getStateTimer().getTime(), c.opens ? 400 : 1000) << c.ingredient;
        if (c.opens) {
            const HintManager::OpenCall& call = hintManager()->openCalls().front();
            EXPECT_EQ(call.hintId, "CupcakeBurn");
            EXPECT_EQ(call.subject, button.get());
            EXPECT_EQ(call.target, button.get());
            EXPECT_EQ(call.flags, 319u);
            EXPECT_EQ(call.tip, iHintDialog::TipAuto);
            EXPECT_EQ(call.dialogId, "hint");
            EXPECT_FALSE(call.ignorePlayerSettings);
        }
        button->tick(5000);
        EXPECT_LE(hintManager()->openCalls().size(), 1u) << "looked at on one frame only";
    }
}

// The countdown's end is a single chance: if work is waiting on that frame the hint is lost, not
// postponed. The task held the state timer, so after two more free frames it stands at 2000 of
// 3001 and the button is still available; its state can't be the reason for the silence.
TEST_F(ButtonHintTest, WorkWaitingAtTheButtonWhenTheCountdownEndsBlocksTheHintForGood)
{
    run("b.ingredientName = '#cup#dough.ready'");
    auto task = std::make_shared<WorkTask>();
    task->setWorkObject(button.get());
    tasks->addTask(task);
    button->tick(1000);
    tasks = SmartPtr<Testing::FakeTaskSystem>(new Testing::FakeTaskSystem());
    level->setTaskSystem(tasks);
    button->tick(1000);
    button->tick(1000);
    EXPECT_TRUE(hintManager()->openCalls().empty());
}

TEST_F(ButtonHintTest, TheCountdownRunsOnlyWhileAvailableAndHonoursThePlayersSettings)
{
    run("b.ingredientName = '#cup#dough.ready'; b.state = 'prepare'; b.decayTimerForHints = 1000");
    // A negative duration keeps the button in prepare. Otherwise the 5000 ms frame would end it
    // and the countdown check would no longer be about prepare. The state is written again so that
    // the timer takes this value.
    level->values["prepareDuration"] = -1;
    run("b.state = 'prepare'");
    button->tick(5000);
    EXPECT_EQ(button->getDecayTimerForHints(), 1000);
    app->player->setNeverShowHint("CupcakeBurn");
    run("b.state = 'available'");
    button->tick(1000);
    // A hint the player switched off is still asked for, and the manager refuses it. The button
    // has to go by that answer, not by having asked, before it extends the timer.
    ASSERT_EQ(hintManager()->openCalls().size(), 1u);
    EXPECT_FALSE(hintManager()->openCalls()[0].accepted);
    EXPECT_EQ(button->getStateTimer().getDuration(), 3001) << "no hint, no new time";
}

TEST_F(ButtonTest, TheFrameFollowsHighlightAndDisplayStock)
{
    struct Case
    {
        int highlight;
        int displayed;
        bool doButtonBehavior;
        bool matchStockFrame;
        bool hideWhenStockEmpty;
        int frames;
        int frame;
    };
    // With both flags the frame is highlight times maxStock plus the displayed stock: 1 * 3 + 2 =
    // 5, and 2 * 3 + 3 = 9, held to 7 when there are 8 frames. If an empty button is hidden, one
    // unit uses the row's first frame, so 1 * 3 + 3 - 1 = 5; a stock of 0 stays at the row's
    // start, 3, and does not slip into the row before.
    const Case cases[] = {
        // Button behaviour alone: the highlight state, held to the last frame.
        {0, 0, true, false, false, 3, 0},
        {1, 0, true, false, false, 3, 1},
        {2, 0, true, false, false, 3, 2},
        {2, 0, true, false, false, 2, 1},
        // Stock frames: rows of maxStock (3) per highlight state.
        {0, 2, false, true, false, 12, 2},
        {1, 2, false, true, false, 12, 2},
        {1, 2, true, true, false, 12, 5},
        {2, 3, true, true, false, 12, 9},
        {2, 3, true, true, false, 8, 7},
        // Hidden when empty: counted from 1.
        {0, 1, true, true, true, 9, 0},
        {1, 3, true, true, true, 9, 5},
        {1, 0, true, true, true, 9, 3},
        // Neither flag, or a single frame: the frame stays.
        {2, 2, false, false, false, 12, 4},
        {2, 2, true, true, false, 1, 0},
    };
    for (const Case& c : cases) {
        button->setImage(makeImage(c.frames));
        // A starting frame that no rule would produce for the case where both flags are off:
        // highlight 2 with stock 2 would give 2 or 8, so a remaining 4 means the frame was left
        // alone. The remainder keeps it valid for short images.
        button->setFrame(4 % c.frames);
        button->setDoButtonBehavior(c.doButtonBehavior);
        button->setMatchStockFrame(c.matchStockFrame);
        button->setHideWhenStockEmpty(c.hideWhenStockEmpty);
        button->setMaxStock(3);
        button->setStockAmount(c.displayed);
        button->setHighlighted(c.highlight == 1);
        button->setDown(c.highlight == 2);
        button->updateAppearance();
        EXPECT_EQ(button->getCurrentFrame(), c.frame)
            << c.highlight << " " << c.displayed << " " << c.doButtonBehavior << c.matchStockFrame
            << c.hideWhenStockEmpty << " of " << c.frames;
    }
}

TEST_F(ButtonTest, AClickUpToEightPixelsBesideThePictureCounts)
{
    button->setImage(makeImage(1, 20, 10));
    button->setX(100.0f);
    button->setY(200.0f);
    button->setAnchorAlignment(4);
    // The picture's pixels are 90..109 across and 195..204 down.
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The area grows by 8 on each side and leaves out its far edge: 90 - 8 = 82 up to, but not
    // including, 110 + 8 = 118 across, and 187 up to 213 down. The corner at 82, 187 counts, so
    // the grown shape is a rectangle and not rounded.
    const Case cases[] = {
        {100, 200, true}, {82, 200, true},   {81.9f, 200, false}, {117.9f, 200, true}, {118, 200, false},
        {100, 187, true}, {100, 186.9f, false}, {100, 212.9f, true}, {100, 213, false}, {82, 187, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(button->isInside(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

TEST_F(ButtonTest, TheBundledCoffeeMachineSoundsEachStateAndShowsItsFrame)
{
    for (const char* sound :
         {"SOUND_COFFEE_BREWING", "SOUND_COFFEE_READY", "SOUND_COFFEE_BURNT", "SOUND_BUTTON_CLICK"})
        addNamedSound(sound);
    run("dofile('" OVRA_SOURCE_DIR "/data/script/kitchen.lua')");
    Ovra::ObjectFactory factory(m_state.get());
    factory.registerFactory("IngredientButton", std::make_shared<IngredientButton::_Factory>());
    // Made by the factory from the script's class name, so that the script class sets it up as in
    // the game, on top of the native button.
    const SmartPtr<IngredientButton> coffee =
        factory.createAs<IngredientButton>(eval("{ class = 'CoffeeMachine', name = 'coffee' }"));
    ASSERT_TRUE(coffee);
    EXPECT_STREQ(coffee->getStateName(), "prepare") << "its class starts it brewing";
    // This level knows only the values it is given: those of the class.
    for (const char* key : {"prepareDuration", "decayDelay", "decayDuration"})
        level->values[key] = eval((std::string("getClass('CoffeeMachine').values.") + key).c_str()).toNumber();
    coffee->setImage(makeImage(4));
    m_state->getGlobal("coffee") = coffee->getLuaObject();
    // Creation already entered prepare, but before the level had any durations. Entering it again
    // makes the timer use them.
    run("coffee.state = 'prepare'");
    struct Step
    {
        int ms;
        const char* state;
        int frame;
        const char* played;
        const char* looped;
    };
    const Step steps[] = {
        {0, "prepare", 1, "SOUND_COFFEE_BREWING", "SOUND_COFFEE_BREWING:sound"},
        {4000, "available", 2, "SOUND_COFFEE_READY", ""},
        {12000, "decay", 3, "SOUND_COFFEE_BURNT", ""},
        {5000, "inactive", 0, "", ""},
    };
    size_t before = 0;
    for (const Step& step : steps) {
        for (int elapsed = 0; elapsed < step.ms; elapsed += 100)
            coffee->tick(100);
        EXPECT_STREQ(coffee->getStateName(), step.state);
        EXPECT_EQ(coffee->getCurrentFrame(), step.frame) << step.state;
        const std::vector<std::string> all = played();
        // The last sample counts just when the list has grown. Without that check the silent
        // inactive step would read the burnt sound of the step before.
        EXPECT_EQ(std::string(all.size() > before ? all.back().c_str() : ""), step.played) << step.state;
        before = all.size();
        EXPECT_EQ(coffee->getLoopedSample(), step.looped) << step.state;
    }
    // A click on a burnt or switched-off machine brews again where the hero is not sent: the
    // machine answers it with a click of its own before the brewing starts.
    for (const char* state : {"decay", "inactive"}) {
        run((std::string("coffee.state = '") + state + "'").c_str());
        // Taken after the state is written, because entering decay plays a sound of its own that
        // must not count as an answer to the click.
        before = played().size();
        EXPECT_TRUE(eval("coffee:onClick()").toBool()) << state;
        EXPECT_STREQ(coffee->getStateName(), "prepare") << state;
        const std::vector<std::string> all = played();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
                  (std::vector<std::string>{"SOUND_COFFEE_BREWING", "SOUND_BUTTON_CLICK"}))
            << state;
    }
    // Lets go of the global's hold on the machine before the fixture is taken down.
    run("coffee = nil");
}

// Without a maximum the stock is unbounded and its number is ignored, even at -3. Once maxStock is
// 4, a stock of 0 fails and 1 passes.
TEST_F(ButtonTest, CheckStockFailsOnlyForAnEmptyBoundedStock)
{
    EXPECT_TRUE(eval("b:checkStock()").toBool()) << "unbounded";
    run("b.stock = -3");
    EXPECT_TRUE(eval("b:checkStock()").toBool()) << "unbounded, below zero";
    run("b.maxStock = 4; b.stock = 0");
    EXPECT_FALSE(eval("b:checkStock()").toBool());
    run("b.stock = 1");
    EXPECT_TRUE(eval("b:checkStock()").toBool());
}

} // namespace
} // namespace Cuv
