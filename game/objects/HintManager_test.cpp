// HintManager: which hints may open, the queue of held-back hints shown one per frame, the
// description tables of its Lua members, and the arrows: placement, bobbing and removal.
#include "objects/HintManager.h"

#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "testing/HintDialogTesting.h"
#include "testing/HintTesting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Cuv {
namespace {

using Ovra::SmartPtr;
using Testing::TestLevel;

// Drives the hint manager through direct calls and through Lua scripts, then checks the dialogs,
// queue, arrows, player record and sounds that result. Opening a hint or placing a named arrow
// enters its id in the player's never-show list, and an open hint dialog holds back the next one.
// Tests that go through several cases therefore clear that list and remove dialogs or arrows
// between rounds, or a later case would be refused for the wrong reason. Held-back hints move only
// when the manager's run is called, so tests change the blocking condition first and call run
// afterwards.
class HintManagerTest : public Testing::HintFixture
{
protected:
    HintManagerTest() : HintFixture(OVRA_SOURCE_DIR "/game/frontend/testdata") {}

    Player& player() { return *players->player; }
    // A sprite of 100 x 50 at (x, y) in the current level's game tree, named name.
    SmartPtr<SpriteExt> sprite(const char* name, float x, float y)
    {
        SmartPtr<SpriteExt> made(new SpriteExt());
        made->setName(name);
        made->setLocation(x, y);
        made->setWidth(100);
        made->setHeight(50);
        (level ? static_cast<Ovra::GameNode*>(level.get()) : scene)->addChild(SmartPtr<Ovra::GameNode>(made.get()));
        return made;
    }
};

TEST_F(HintManagerTest, AHintOpensOnlyWhenItsTextAndThePlayersSettingsAllowIt)
{
    struct Case
    {
        const char* id;
        bool ignoreSettings;
        bool showHints;
        bool useHints;
        bool opens;
    };
    // Ignoring the settings lifts only the never-show list: "Seen" then opens, but not while
    // showHints is off, and "Tables" stays shut while useHints is off. A missing text refuses the
    // hint either way, while the empty id needs no text.
    const Case cases[] = {
        {"Tables", false, true, true, true},   {"Missing", false, true, true, false},
        {"Missing", true, true, true, false},  {"Seen", false, true, true, false},
        {"Seen", true, true, true, true},      {"Seen", true, false, true, false},
        {"Tables", true, true, false, false},  {"Tables", false, false, true, false},
        {"", false, true, true, true},
    };
    for (const Case& c : cases) {
        // Set afresh for each case, since "Tables" is recorded by the first one. Its later
        // refusals must come from showHints or useHints, not from that record.
        player().neverShowHints = {"Seen"};
        player().showHints = c.showHints;
        settings->setUseHints(c.useHints);
        DialogHint* dialog = open(c.id, nullptr, HintManager::DefaultFlags, DialogHint::TipAuto, c.ignoreSettings);
        EXPECT_EQ(dialog != nullptr, c.opens) << c.id << " " << c.ignoreSettings << c.showHints << c.useHints;
        EXPECT_EQ(openDialogHint(), dialog) << c.id;
        EXPECT_TRUE(hints->getPendingHints().empty()) << "a refusal queues nothing: " << c.id;
        if (dialog) {
            EXPECT_EQ(dialog->getHintId(), c.id);
            EXPECT_EQ(dialog->getHeaderLabel()->getText(), "Hint");
            // The nameless hint keeps the blueprint's text.
            const std::string text = *c.id ? eval(("texts.HINT_" + std::string(c.id)).c_str()).toString().bytes() : "";
            EXPECT_EQ(dialog->getTextLabel()->getText(), text);
            EXPECT_FALSE(dialog->modal);
            EXPECT_FALSE(player().mayShowHint(c.id)) << "seen once shown";
        }
        // A dialog left open would hold back the next case's hint and put it in the queue instead
        // of opening or refusing it.
        scene->removeAllDialogs();
    }
    // Three of the nine cases open: plain "Tables", "Seen" with the settings ignored, and the
    // empty id. The six refusals make no sound.
    EXPECT_EQ(playedCount("SOUND_HINT_OPEN"), 3);
}

TEST_F(HintManagerTest, OneHintAtATimeTheOthersQueueOnceAndShowAFrameAfterItLeft)
{
    // Scripts ask the same before they open one of their own.
    EXPECT_TRUE(eval("hintManager:canShowHintNow(true)").toBool());
    DialogHint* first = open("Tables");
    ASSERT_TRUE(first);
    EXPECT_FALSE(eval("hintManager:canShowHintNow(false)").toBool());
    EXPECT_EQ(open("Tray"), nullptr);
    // The same id asked for again while it waits adds no second entry, so the queue below holds
    // "Tray" and "Seen", two entries from three calls.
    EXPECT_EQ(open("Tray"), nullptr);
    // The last argument has the settings ignored. They are judged when the hint is queued, so
    // "Seen" still shows when its turn comes.
    EXPECT_EQ(open("Seen", nullptr, HintManager::DefaultFlags, DialogHint::TipAuto, true), nullptr);
    ASSERT_EQ(hints->getPendingHints().size(), 2);
    EXPECT_EQ(hints->getPendingHints()[0].hintId, "Tray");
    hints->run(16);
    EXPECT_EQ(openDialogHint(), first) << "waits while the first is open";
    first->closeNow();
    // Closing a dialog does not open the next hint by itself; that takes the following run.
    EXPECT_EQ(openDialogHint(), nullptr);
    hints->run(16);
    ASSERT_TRUE(openDialogHint());
    EXPECT_EQ(openDialogHint()->getHintId(), "Tray");
    // One run takes one hint from the front. "Seen" stays queued until "Tray" has been closed and
    // run is called again.
    ASSERT_EQ(hints->getPendingHints().size(), 1);
    openDialogHint()->closeNow();
    hints->run(16);
    EXPECT_EQ(openDialogHint()->getHintId(), "Seen") << "the never-show check is not repeated";
    EXPECT_TRUE(hints->getPendingHints().empty());
}

TEST_F(HintManagerTest, DuringGamePlayAHintWaitsWhileTheLevelIsNotRunningOrPaused)
{
    struct Case
    {
        int story;
        int pauses;
        bool onlyDuringGamePlay;
        bool opensAtOnce;
    };
    // Either a story counter or a pause counter above zero holds the hint back. The last case has
    // both at 1 but lacks the game-play flag, so it opens at once.
    const Case cases[] = {
        {0, 0, true, true}, {1, 0, true, false}, {0, 1, true, false}, {1, 1, false, true},
    };
    for (const Case& c : cases) {
        TestLevel* lvl = makeLevel();
        lvl->setStoryCounter(c.story);
        for (int i = 0; i < c.pauses; ++i)
            lvl->incPaused();
        // Only the one flag is taken out; the other defaults stay, so the pause checked below
        // still happens.
        const unsigned flags = c.onlyDuringGamePlay ? HintManager::DefaultFlags
                                                    : HintManager::DefaultFlags & ~HintManager::OnlyDuringGamePlay;
        EXPECT_EQ(open("Tables", nullptr, flags) != nullptr, c.opensAtOnce) << c.story << c.pauses;
        if (!c.opensAtOnce) {
            // A run under the same condition must leave the hint queued, neither showing nor
            // losing it.
            hints->run(16);
            EXPECT_EQ(openDialogHint(), nullptr) << "still waiting";
            lvl->setStoryCounter(0);
            for (int i = 0; i < c.pauses; ++i)
                lvl->decPaused();
            hints->run(16);
            EXPECT_NE(openDialogHint(), nullptr) << "shown once the level runs";
        }
        // A hint that had to wait finds the counter back at 0 and raises it to 1. In the last case
        // the test's own pause is still there, so the sum is 1 * 1 + 1 = 2.
        EXPECT_EQ(lvl->getPauseCounter(), c.pauses * (c.opensAtOnce ? 1 : 0) + 1) << "the shown hint pauses";
        scene->removeAllDialogs();
        dropLevel();
        // The hint just shown was recorded as seen, and the next round asks for "Tables" again.
        player().neverShowHints.clear();
    }
}

// A box opened under a click would pause the level and take the release: the click aimed at
// the room would be lost. The box waits until the button is up, and the click is the room's.
TEST_F(HintManagerTest, AHintWaitsWhileTheLeftButtonIsHeld)
{
    Ovra::InputHandler& input = players->useInputHandler(m_state.get());
    // Delivers one mouse message at (5, 5) and then runs the handler for a frame, so the button's
    // state is up to date before the manager is asked.
    auto send = [&input](int32_t id) {
        input.onMessage(Ovra::Message(id, std::make_shared<Ovra::MouseMessageData>(5, 5, Ovra::MouseLeft, false)));
        input.run(16);
    };
    makeLevel();
    send(Ovra::MsgMouseLeftDown);
    EXPECT_FALSE(hints->canShowHintNow(true));
    // Passing false leaves out the game-play condition, yet the held button still refuses. The
    // button check does not depend on that argument.
    EXPECT_FALSE(hints->canShowHintNow(false)) << "outside play too";
    // Null here means queued, not refused: the hint appears after the release without being asked
    // for again.
    EXPECT_EQ(open("Tables"), nullptr);
    hints->run(16);
    EXPECT_EQ(openDialogHint(), nullptr) << "still held";
    send(Ovra::MsgMouseLeftUp);
    EXPECT_TRUE(hints->canShowHintNow(true));
    hints->run(16);
    ASSERT_NE(openDialogHint(), nullptr);
    EXPECT_EQ(openDialogHint()->getHintId(), "Tables");
}

TEST_F(HintManagerTest, QueuedHintsKeepTheirSubjectOnlyWhileItLives)
{
    // A running story holds the hint back, which leaves time for its subject to die while the hint
    // is queued.
    makeLevel()->setStoryCounter(1);
    SmartPtr<Ovra::Sprite> subject(new Ovra::Sprite());
    EXPECT_EQ(open("Tables", subject.get()), nullptr);
    // Gives up the test's own reference. The queue must neither keep the sprite alive nor hold a
    // bare pointer to it, which would reach the dialog as a dangling subject.
    subject = nullptr;
    level->setStoryCounter(0);
    hints->run(16);
    ASSERT_TRUE(openDialogHint());
    EXPECT_EQ(openDialogHint()->getSubject(), nullptr);
}

TEST_F(HintManagerTest, ScriptsOpenHintsWithEveryKey)
{
    makeLevel();
    const SmartPtr<SpriteExt> stove = sprite("stove", 100, 200);
    stove->setHintDialogPosition({20, 30});
    struct Case
    {
        const char* desc;
        unsigned flags;
        bool centred;
        bool subject;
    };
    // With no flag keys the dialog gets 0x13F. In the second case two false values clear the two
    // bits of 0x101 and one true value sets 0x40, giving 0x7E; the text 'no' is not a boolean and
    // changes nothing. A place, whether from x and y, from offset or from a target, turns centring
    // off. A subject name that matches nothing leaves the subject unset, and the hint opens all
    // the same.
    const Case cases[] = {
        {"{ hintId = 'Tables', tip = 'sideways' }", 0x13F, true, false},
        {"{ hintId = 'Tables', showButton = false, closeOnClickAnywhere = true, onlyDuringGamePlay = false,"
         " blockInputToLevel = 'no' }",
         (0x13F & ~0x101u) | 0x40, true, false},
        {"{ hintId = 'Tables', subject = 'stove', x = 300, y = 200, tip = 'topLeft' }", 0x13F, false, true},
        {"{ hintId = 'Tables', subject = 'nothing', offset = { x = 300, y = 200 } }", 0x13F, false, false},
        {"{ hintId = 'Tables', subject = lvl, target = 'stove' }", 0x13F, false, false},
    };
    for (const Case& c : cases) {
        run((std::string("h = hintManager:openHint(") + c.desc + ")").c_str());
        // The dialog comes back to the script as a Lua object, so the cast also proves that the
        // script got the real dialog.
        DialogHint* dialog = dynamic_cast<DialogHint*>(eval("h").toCppObject());
        ASSERT_TRUE(dialog) << c.desc;
        EXPECT_EQ(dialog->getFlags(), c.flags) << c.desc;
        EXPECT_EQ(dialog->isAutoCenter(), c.centred) << c.desc;
        EXPECT_EQ(dialog->getSubject() == stove.get(), c.subject) << c.desc;
        scene->removeAllDialogs();
        // "Tables" is now recorded as seen and would be refused in the next round.
        player().neverShowHints.clear();
    }
    // x = 0 and y = 0 with a target take its hint-dialog point; the target's place is added.
    run("h = hintManager:openHint({ hintId = 'Tables', target = 'stove', tip = 'topLeft' })");
    // The sprite stands at (100, 200) and its hint-dialog point is (20, 30), so the dialog lands
    // at (120, 230).
    EXPECT_FLOAT_EQ(openDialogHint()->getX(), 120.0f);
    EXPECT_FLOAT_EQ(openDialogHint()->getY(), 230.0f);
    scene->removeAllDialogs();
    player().neverShowHints.clear();
    // Both coordinates must be zero for the hint-dialog point to be used. With y = 5 the given
    // offset counts, and the result is (100 + 0, 200 + 5).
    run("h = hintManager:openHint({ hintId = 'Tables', target = 'stove', x = 0, y = 5, tip = 'topLeft' })");
    EXPECT_FLOAT_EQ(openDialogHint()->getX(), 100.0f);
    EXPECT_FLOAT_EQ(openDialogHint()->getY(), 205.0f);
    run("h = hintManager:openHint({ hintId = 'Missing' })");
    EXPECT_TRUE(eval("h == nil").toBool());
}

// The manager fills in any dialog that is a hint dialog, whatever its class; a blueprint that
// makes another kind of dialog is dropped from the scene and nothing opens.
TEST_F(HintManagerTest, AnyHintDialogIsFilledInAndADialogOfAnotherClassIsDropped)
{
    Testing::registerHintDialogDouble(*m_factory, manager.get());
    // The blueprint's two labels are the ones the manager fills with the header and the hint's
    // text, which are read back below.
    run("dialogs.double = { class = 'HintDialogDouble', name = 'DIALOG_HINT', components = {"
        "  { class = 'Label', name = 'TIP_HEADER' }, { class = 'Label', name = 'TIP_TEXT' } } };"
        "dialogs.other = { class = 'Dialog', name = 'OTHER' }");
    makeLevel();
    const SmartPtr<SpriteExt> stove = sprite("stove", 100, 200);
    Ovra::Dialog* opened = hints->openHint("Tables", {300, 200}, stove.get(), nullptr, 0x41,
                                           iHintDialog::TipTopLeft, "double", false);
    auto* dialog = dynamic_cast<Testing::HintDialogDouble*>(opened);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(scene->findDialog("DIALOG_HINT").get(), opened);
    EXPECT_EQ(dialog->hintId, "Tables");
    EXPECT_EQ(dialog->subject, stove.get());
    // The flags, place and tip arrive as they were passed, with no defaults mixed in.
    EXPECT_EQ(dialog->flags, 0x41u);
    EXPECT_EQ(dialog->at, (Ovra::PointF{300, 200}));
    EXPECT_EQ(dialog->tip, iHintDialog::TipTopLeft);
    EXPECT_FALSE(dialog->modal);
    EXPECT_EQ(dialog->getHeaderLabel()->getText(), "Hint");
    EXPECT_EQ(dialog->getTextLabel()->getText(), "Clean the tables");
    scene->removeAllDialogs();

    // A different id is needed because "Tables" has been recorded by now, and the earlier dialog
    // had to go first or this hint would only be queued.
    EXPECT_EQ(hints->openHint("Tray", {0, 0}, nullptr, nullptr, HintManager::DefaultFlags,
                              iHintDialog::TipAuto, "other", false),
              nullptr);
    EXPECT_EQ(scene->findDialog("OTHER"), nullptr) << "not left listed unopened";
    // The request itself passes the checks and counts as accepted, although no dialog comes of it
    // and the caller gets null.
    EXPECT_TRUE(hints->openCalls().back().accepted);
    run("dialogs.double = nil; dialogs.other = nil");
}

// A scene that keeps the commands sent to it.
class CommandScene : public Ovra::Scene
{
public:
    using Scene::Scene;
    void handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender) override
    {
        // The suffix tells a command sent with a sender from one sent without, so a single list of
        // strings shows both.
        commands.push_back(command.bytes() + (sender ? " from a dialog" : ""));
    }
    std::vector<std::string> commands;
};

TEST_F(HintManagerTest, AHintIdIsSentToTheSceneAsACommand)
{
    const SmartPtr<CommandScene> commands(new CommandScene(manager.get()));
    manager->addScene(SmartPtr<Ovra::Scene>(commands.get()), "commands");
    manager->gotoScene(SmartPtr<Ovra::Scene>(commands.get()));
    // The change of scene is looked at only after a frame has run, and the test stops here if it
    // has not happened.
    frame();
    ASSERT_EQ(manager->getCurrentScene(), commands.get());
    // Points the fixture's scene at the new one, so that its helpers work on the scene now
    // showing.
    scene = commands.get();
    // With no such blueprint the script gets nil, but the id is still sent as a command, with no
    // sender. The failed hint also does not hold back "Tray", which opens straight after it.
    run("h = hintManager:openHint({ hintId = 'Tables', dialogId = 'no_such_blueprint' })");
    EXPECT_TRUE(eval("h == nil").toBool());
    run("h = hintManager:openHint({ hintId = 'Tray' })");
    EXPECT_FALSE(eval("h == nil").toBool());
    EXPECT_EQ(commands->commands, (std::vector<std::string>{"Tables", "Tray from a dialog"}));
    EXPECT_EQ(playedCount("SOUND_HINT_OPEN"), 2) << "the sound plays also without a dialog";
}

TEST_F(HintManagerTest, AnArrowOnceShownIsSeenAndPlacedOnlyAgainWhenSettingsAreIgnored)
{
    makeLevel();
    const SmartPtr<SpriteExt> stove = sprite("stove", 100, 200);
    run("arrow = hintManager:placeArrow({ hintId = 'Tray', parent = 'stove', x = 10, y = 20 })");
    SpriteExt* arrow = dynamic_cast<SpriteExt*>(eval("arrow").toCppObject());
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->getName(), "Tray");
    EXPECT_EQ(arrow->getParent(), stove.get());
    EXPECT_EQ(arrow->getBaseAnimation(), "HINT_ARROW");
    EXPECT_EQ(arrow->getDefaultSection(), "default");
    // Placing the arrow is enough to record its id; the player need not do anything with it.
    EXPECT_FALSE(player().mayShowHint("Tray"));
    EXPECT_TRUE(eval("hintManager:placeArrow({ hintId = 'Tray' }) == nil").toBool());
    EXPECT_FALSE(eval("hintManager:placeArrow({ hintId = 'Tray', ignorePlayerSettings = true }) == nil").toBool());
    // The refused call in between added nothing. New arrows go to the end of the list, so index 1
    // is the one placed with the settings ignored.
    EXPECT_EQ(hints->getArrows().size(), 2);
    EXPECT_EQ(hints->getArrows()[1]->getParent(), level.get()) << "without a parent, the level's";
    player().showHints = false;
    // As with dialogs, ignoring the settings does not overrule showHints.
    EXPECT_TRUE(eval("hintManager:placeArrow({ hintId = 'Other', ignorePlayerSettings = true }) == nil").toBool());
    EXPECT_EQ(playedCount("SOUND_HINT_OPEN"), 2);
}

TEST_F(HintManagerTest, ArrowTypesSetAnimationAnchorAndFlip)
{
    struct Case
    {
        const char* type;
        int anchor;
        bool flipV;
        bool flipH;
    };
    // "up" and "left" are the flipped types. An unknown name such as "sideways" gives the same
    // result as "down".
    const Case cases[] = {
        {"up", Ovra::Anchor::Top, true, false},     {"down", Ovra::Anchor::Bottom, false, false},
        {"left", Ovra::Anchor::Left, false, true},  {"right", Ovra::Anchor::Right, false, false},
        {"sideways", Ovra::Anchor::Bottom, false, false},
    };
    // No id is given, so nothing is recorded and the rounds do not block one another.
    for (const Case& c : cases) {
        run((std::string("arrow = hintManager:placeArrow({ type = '") + c.type + "' })").c_str());
        SpriteExt* arrow = dynamic_cast<SpriteExt*>(eval("arrow").toCppObject());
        ASSERT_TRUE(arrow) << c.type;
        EXPECT_EQ(arrow->getAnchor().type, c.anchor) << c.type;
        EXPECT_EQ((arrow->getFlipBits() & Ovra::GraphicsSettings::FlipVertical) != 0, c.flipV) << c.type;
        EXPECT_EQ((arrow->getFlipBits() & Ovra::GraphicsSettings::FlipHorizontal) != 0, c.flipH) << c.type;
        EXPECT_EQ(arrow->getParent(), scene) << "without a level, the scene's";
    }
}

TEST_F(HintManagerTest, ArrowsAtZeroTakeTheTargetsHintPointAndOtherwiseStayPut)
{
    makeLevel();
    const SmartPtr<SpriteExt> stove = sprite("stove", 100, 200);
    stove->setHintArrowPosition({40, 10});
    stove->setAnchorAlignment(Ovra::Anchor::Center);
    // At (0, 0) the parent's hint point is used with the parent's anchor taken off. An anchor of
    // (50, 25), for example, would turn (40, 10) into (-10, -15).
    SpriteExt* atPoint = hints->addArrow("", stove.get(), 0, 0, HintManager::ArrowDown, false);
    // One coordinate other than zero is enough to keep the given place, here (0, 5).
    SpriteExt* given = hints->addArrow("", stove.get(), 0, 5, HintManager::ArrowDown, false);
    ASSERT_TRUE(atPoint && given);
    EXPECT_FLOAT_EQ(atPoint->getX(), 40.0f - stove->getAnchor().x);
    EXPECT_FLOAT_EQ(atPoint->getY(), 10.0f - stove->getAnchor().y);
    EXPECT_FLOAT_EQ(given->getX(), 0.0f);
    EXPECT_FLOAT_EQ(given->getY(), 5.0f);
    EXPECT_TRUE(player().neverShowHints.empty()) << "an arrow without an id records nothing";
}

TEST_F(HintManagerTest, ArrowsSwingEightUnitsAlongTheirAxisEvery600Ms)
{
    SpriteExt* down = hints->addArrow("down", nullptr, 100, 200, HintManager::ArrowDown, false);
    SpriteExt* right = hints->addArrow("right", nullptr, 100, 200, HintManager::ArrowRight, false);
    ASSERT_TRUE(down && right);
    m_runner->setStep(150);
    struct Step
    {
        float downY;
        float rightX;
    };
    // At 0, 150, 300 and 450 ms.
    const Step steps[] = {{200, 108}, {208, 100}, {200, 92}, {192, 100}};
    for (int i = 0; i < 4; ++i) {
        // The first frame runs with a step of 0, so the arrows are placed for 0 ms before time
        // moves on; the later frames add 150 ms each.
        if (i > 0)
            frame();
        else
            m_runner->setStep(0), frame(), m_runner->setStep(150);
        EXPECT_NEAR(down->getY(), steps[i].downY, 0.01f) << i * 150 << " ms";
        EXPECT_FLOAT_EQ(down->getX(), 100.0f) << "one axis only";
        EXPECT_NEAR(right->getX(), steps[i].rightX, 0.01f) << i * 150 << " ms";
        EXPECT_FLOAT_EQ(right->getY(), 200.0f) << "one axis only";
    }
}

TEST_F(HintManagerTest, RemovingArrowsByEveryFormRecordsOnlyANamedRemoval)
{
    struct Case
    {
        const char* call;
        bool result;
        std::vector<std::string> left;
        bool recorded;
        bool animated = true;
    };
    // The arrows are placed as a, b, a, and the global "arrow" is the first a. An empty id or an
    // empty table removes all three; an id removes both of its arrows; an arrow object removes
    // just itself and records nothing, even with neverShowAgain set. An id that matches nothing
    // returns false and leaves the list alone.
    const Case cases[] = {
        {"hintManager:removeArrows('')", true, {}, false},
        {"hintManager:removeArrows({})", true, {}, false},
        {"hintManager:removeArrows({ arrow = arrow, neverShowAgain = true })", true, {"b", "a"}, false},
        {"hintManager:removeArrows(arrow)", true, {"b", "a"}, false},
        {"hintManager:removeArrows({ arrow, false })", true, {"b", "a"}, false, false},
        {"hintManager:removeArrows('a')", true, {"b"}, true},
        {"hintManager:removeArrows({ id = 'a', neverShowAgain = false })", true, {"b"}, false},
        // The second element is "animated", the third "neverShowAgain".
        {"hintManager:removeArrows({ 'a', false })", true, {"b"}, true, false},
        {"hintManager:removeArrows({ 'a', true, false })", true, {"b"}, false},
        {"hintManager:removeArrows('c')", false, {"a", "b", "a"}, false},
    };
    m_runner->setStep(100);
    for (const Case& c : cases) {
        // Placed with the settings ignored, since the second "a" would otherwise be refused once
        // the first is recorded.
        for (const char* id : {"a", "b", "a"})
            hints->addArrow(id, nullptr, 1, 1, HintManager::ArrowDown, true);
        m_state->getGlobal("arrow") = hints->getArrows()[0]->getLuaObject();
        // Placing the arrows has just recorded their ids. Without this the check further down
        // would see that record and not the one made by the removal.
        player().neverShowHints.clear();
        // Keeps references to the three arrows, so that they can still be examined after the
        // manager and the tree have let them go.
        const std::vector<SmartPtr<SpriteExt>> placed(hints->getArrows().begin(), hints->getArrows().end());
        EXPECT_EQ(eval(c.call).toBool(), c.result) << c.call;
        std::vector<std::string> left;
        for (const auto& arrow : hints->getArrows())
            left.push_back(arrow->getName().bytes());
        // A removed arrow leaves the manager's list at once, even while it is still shrinking on
        // the screen.
        EXPECT_EQ(left, c.left) << c.call;
        EXPECT_EQ(!player().mayShowHint("a"), c.recorded) << c.call;
        // Only a removal without animation marks the arrow obsolete straight away; an animated one
        // is not yet marked at this point.
        for (const auto& arrow : placed)
            EXPECT_EQ(arrow->isObsolete(), !c.animated && !hints->getArrows().contains(arrow)) << c.call;
        // Four frames of 100 ms give the animation 400 ms to end and the tree time to drop the
        // arrow.
        m_runner->frames(4);
        for (const auto& arrow : placed)
            EXPECT_EQ(arrow->getParent() == nullptr, !hints->getArrows().contains(arrow))
                << "shrunk away and purged: " << c.call;
        // Clears what the case left over, so the next round starts from an empty list and index 0
        // is its own first arrow.
        hints->removeArrowsById("", false, false);
        for (const auto& arrow : placed)
            EXPECT_TRUE(arrow->isObsolete() || !arrow->getParent()) << "the rest at once when not animated";
    }
    EXPECT_FALSE(eval("hintManager:hasArrows()").toBool());
}

TEST_F(HintManagerTest, HasArrowMatchesTheExactName)
{
    hints->addArrow("Tray", nullptr, 1, 1, HintManager::ArrowDown, true);
    EXPECT_TRUE(eval("hintManager:hasArrow('Tray')").toBool());
    EXPECT_FALSE(eval("hintManager:hasArrow('tray')").toBool());
    // An empty name is no wildcard here, unlike in removeArrows(''): it matches only an arrow
    // placed without a name, as the next lines show.
    EXPECT_FALSE(eval("hintManager:hasArrow('')").toBool());
    hints->addArrow("", nullptr, 1, 1, HintManager::ArrowDown, true);
    EXPECT_TRUE(eval("hintManager:hasArrow('')").toBool());
    EXPECT_TRUE(eval("hintManager:hasArrows()").toBool());
}

TEST_F(HintManagerTest, TheManagerTakesItsArrowsAlongWithoutRecording)
{
    // The extra reference keeps the arrow alive past the manager's end, so its state can be
    // checked.
    SmartPtr<SpriteExt> arrow(hints->addArrow("Tray", nullptr, 1, 1, HintManager::ArrowDown, true));
    // Drops the record made by placing the arrow; anything found in the list afterwards would come
    // from the manager's destruction.
    player().neverShowHints.clear();
    // The script's global is cleared before the manager is destroyed, so Lua is not left naming an
    // object that is gone.
    run("hintManager = nil");
    hints.reset();
    EXPECT_TRUE(arrow->isObsolete());
    EXPECT_TRUE(player().neverShowHints.empty());
}

TEST_F(HintManagerTest, TipAndTypeNamesAreMatchedExactly)
{
    EXPECT_EQ(HintManager::tipByName("bottomRight", 8), 3);
    EXPECT_EQ(HintManager::tipByName("none", 8), 9);
    // The second argument is the answer for a name that is not found. Case matters, so
    // "BottomRight" yields the 8 passed in and not 3.
    EXPECT_EQ(HintManager::tipByName("BottomRight", 8), 8);
    EXPECT_EQ(HintManager::arrowTypeByName("left", 1), 2);
    EXPECT_EQ(HintManager::arrowTypeByName("", 1), 1);
}

TEST(HintManagerInstance, OneManagerUntilReset)
{
    // Relies on no earlier test having left an instance behind, which is why the test ends with a
    // reset.
    EXPECT_EQ(hintManager(), nullptr);
    HintManager* made = createHintManager();
    // Creating again hands back the existing manager and does not replace it, so pointers already
    // held stay good.
    EXPECT_EQ(createHintManager(), made);
    EXPECT_EQ(hintManager(), made);
    EXPECT_EQ(made->getName(), "HintManager");
    resetHintManager();
    EXPECT_EQ(hintManager(), nullptr);
}

} // namespace
} // namespace Cuv
