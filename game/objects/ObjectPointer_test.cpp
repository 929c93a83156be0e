// Tests of the object's pointer handling: the level's mouse dispatch (played by a scripted
// fake that calls the controllers in the order objects rely on), the cursor request, the
// highlight sound, the highlight's fading (its target with the hero's work is tested with the
// actors), the additive overlay and the click that retires a hint.
#include "objects/Object.h"

#include "input/InputHandler.h"
#include "modifiers/ModifierBlink.h"
#include "objects/ObjectController.h"
#include "player/Hints.h"
#include "player/Player.h"
#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/Renderer.h"
#include "saves/PlayerManager.h"
#include "scene/SceneHost.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FakeGameWindow.h"
#include "testing/PlayerTesting.h"
#include "testing/SpriteExtChildrenTesting.h"
#include "testing/TaskTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Plays the level's mouse dispatch: every call goes through the controller of the object
// concerned, in the order of hover, press, release and drag update. No running task and no
// level handling takes a press or a click here.
class FakeDispatcher
{
public:
    explicit FakeDispatcher(Level& level) : m_level(level) {}

    // The pointer moves onto the object (null: onto nothing).
    void hover(Object* object)
    {
        // Controllers are compared, not objects, so moving between two objects that share a
        // controller causes no leave or enter. The hovered object is still updated before the
        // early return.
        ObjectController* from = m_hovered ? m_hovered->getController() : nullptr;
        ObjectController* to = object ? object->getController() : nullptr;
        m_hovered = object;
        if (from == to)
            return;
        Object* dragged = m_level.getDraggedObject();
        // The old controller is left completely before the new one is entered, and each callback
        // runs before its highlight state changes. A script callback thus still finds the state
        // from before the move.
        if (from) {
            from->callOnMouseLeave(dragged);
            from->setHighlightState(0);
        }
        if (to) {
            to->callOnMouseEnter(dragged);
            to->setHighlightState(1);
        }
    }
    void press()
    {
        if (!m_hovered)
            return;
        // The press goes to the first object of the hovered object's controller, and that object
        // is remembered so that the release can find it even after the pointer has moved
        // elsewhere.
        m_pressed = m_hovered->getController()->getObjects()[0];
        m_pressed->getController()->callOnMouseDown();
        m_pressed->getController()->setHighlightState(2);
    }
    // The button goes up over the object (null: over nothing).
    void release(Object* under)
    {
        Object* pressed = m_pressed;
        // A release without a remembered press falls back on what is hovered. The drag steps rely
        // on this: the earlier release has cleared the pressed object, yet the one under the
        // pointer is still examined for a click.
        if (!pressed && m_hovered)
            pressed = m_hovered->getController()->getObjects()[0];
        bool taken = false;
        if (pressed && pressed->isClickable())
            taken = pressed->getController()->callOnClick();
        // The mouse-up goes to the hovered controller, not the pressed one, and is skipped when
        // the click was taken. It must come before the hover below, which replaces the hovered
        // object.
        if (!taken && m_hovered)
            m_hovered->getController()->callOnMouseUp();
        hover(under);
        m_pressed = nullptr;
        if (pressed) {
            // This is judged after the hover has moved on, so it sees the new object. Releasing
            // over the pressed object takes it from state 2 to 1; releasing over nothing leaves it
            // at 0.
            const bool stillHovered = m_hovered && m_hovered->getController() == pressed->getController();
            pressed->getController()->setHighlightState(stillHovered ? 1 : 0);
        }
    }
    // The pointer moves while the level drags an object; the point is taken as already in the
    // walk grid's coordinates.
    void drag(float x, float y)
    {
        if (Object* dragged = m_level.getDraggedObject())
            dragged->getController()->callOnDragUpdate(x, y);
    }

private:
    Level& m_level;
    Object* m_hovered = nullptr;
    Object* m_pressed = nullptr;
};

class ObjectPointerTest : public Testing::SpriteExtChildrenFixture
{
protected:
    // The classes are registered after the base fixture has set up the Lua state and before a test
    // makes an object. The window hook gives the cursor requests a window that counts them.
    void SetUp() override
    {
        SpriteExtChildrenFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        Hints::registerLuaClass(m_state.get());
        WorkTask::registerLuaClass(m_state.get());
        TaskSystem::registerLuaClass(m_state.get());
        // The scene fixture's TearDown clears the hook again.
        Ovra::sceneHost().window = [this]() -> Ovra::GameWindow* { return &window; };
    }
    // The Lua globals are cleared and the objects dropped while the fixture and its window hook
    // are still in place, so the base TearDown has to come last.
    void TearDown() override
    {
        // Objects still asking for a cursor give it back to the window as they go.
        run("o = nil; a = nil; b = nil");
        for (const SmartPtr<Object>& object : objects)
            object->setObsolete(true);
        objects.clear();
        SpriteExtChildrenFixture::TearDown();
    }

    // An object in the game layer at ground (x, y), kept by the test and known to Lua by name.
    Object* addObject(const char* name = "o", float x = 300.0f, float y = 400.0f)
    {
        // The list keeps a counted reference, so the raw pointer returned stays valid until
        // TearDown clears the list. Adding a second object under the same name replaces the Lua
        // global but keeps the first object alive.
        SmartPtr<Object> object(new Object());
        object->setName(name);
        object->setXYZ(x, y, 0.0f);
        gameLayer->adoptChild(object.get());
        m_state->getGlobal(name) = object->getLuaObject();
        objects.push_back(object);
        return object.get();
    }
    // The highlight values after each tick of ms.
    std::vector<float> fade(Object& object, int ticks, int ms)
    {
        // Values are read after each tick, so the first entry already includes one step of the
        // fade and the starting value is not recorded.
        std::vector<float> values;
        for (int i = 0; i < ticks; ++i) {
            object.tick(ms);
            values.push_back(object.getHighlightValue());
        }
        return values;
    }
    static void expectValues(const std::vector<float>& actual, const std::vector<float>& expected,
                             const char* what)
    {
        // A fatal assertion leaves just this helper, which is enough to keep the loop from reading
        // past the end of the shorter list. The calling test runs on.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-6f) << what << " #" << i;
    }

    Ovra::FakeGameWindow window{nullptr, false};
    std::vector<SmartPtr<Object>> objects;
};

// The blink's value 150 ms into its rise.
constexpr float HalfBlink = 0.6862745f / 2.0f;

TEST_F(ObjectPointerTest, DispatchCallsTheScriptCallbacksThroughTheControllersInOrder)
{
    Object* a = addObject("a");
    Object* b = addObject("b", 400.0f, 400.0f);
    // Only a is made clickable, which is why the later steps log a click for a and none for b.
    a->getController()->setClickable(true);
    // The click callback passes on the answer of cpp_onClick, which is false, so the dispatcher
    // goes on to the mouse-up. That is why releasing over a logs "a click; a up".
    run("log = {} "
        "local function who(d) return d == nil and 'nil' or d.name end "
        "for _, o in ipairs({ a, b }) do "
        "  function o:onMouseEnter(d) table.insert(log, self.name .. ' enter ' .. who(d)) end "
        "  function o:onMouseLeave(d) table.insert(log, self.name .. ' leave ' .. who(d)) end "
        "  function o:onMouseDown() table.insert(log, self.name .. ' down') return false end "
        "  function o:onMouseUp() table.insert(log, self.name .. ' up') return false end "
        "  function o:onClick() table.insert(log, self.name .. ' click') return self:cpp_onClick() end "
        "  function o:onDragUpdate(x, y) table.insert(log, self.name .. ' drag ' .. x .. ' ' .. y) end "
        "end");
    FakeDispatcher dispatcher(*level);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* log; // what the step added, entries joined by "; "
        int aState;
        int bState;
    };
    const Step steps[] = {
        {"hover a", [&] { dispatcher.hover(a); }, "a enter nil", 1, 0},
        {"hover a again", [&] { dispatcher.hover(a); }, "", 1, 0},
        {"press", [&] { dispatcher.press(); }, "a down", 2, 0},
        {"release over a", [&] { dispatcher.release(a); }, "a click; a up", 1, 0},
        {"drag a onto b",
         [&] {
             // The dragged object is set before the hover, because the dispatcher reads it once
             // and hands it to both callbacks. Both entries therefore name a, even the one for a
             // leaving itself.
             level->setDraggedObject(a);
             dispatcher.hover(b);
         },
         "a leave a; b enter a", 0, 1},
        {"drag update", [&] { dispatcher.drag(5.0f, 6.0f); }, "a drag 5 6", 0, 1},
        {"release over b, unclickable",
         [&] {
             // The drag ends before the release. No press is remembered here, so b is examined as
             // the hovered object, gets no click because it is not clickable, and keeps state 1
             // since the pointer stays on it.
             level->setDraggedObject(nullptr);
             dispatcher.release(b);
         },
         "b up", 0, 1},
        {"press b, release over nothing",
         [&] {
             // Pressing puts b in state 2. The release then sends the mouse-up while b is still
             // hovered, and only afterwards the leave, with nothing dragged; b ends at 0.
             dispatcher.press();
             dispatcher.release(nullptr);
         },
         "b down; b up; b leave nil", 0, 0},
    };
    // The steps build on each other: the log is emptied before each one, but the dispatcher and
    // the highlight states carry over, so their order cannot be changed freely.
    for (const Step& step : steps) {
        run("log = {}");
        step.act();
        EXPECT_EQ(eval("table.concat(log, '; ')").toString(), Ovra::utf8string(step.log)) << step.what;
        EXPECT_EQ(a->getHighlightState(), step.aState) << step.what;
        EXPECT_EQ(b->getHighlightState(), step.bState) << step.what;
    }
}

TEST_F(ObjectPointerTest, ControllerCallsAnswerTheScriptsOrTheNativeDefault)
{
    struct Case
    {
        const char* script; // defines the callbacks on o, or nothing
        bool down;
        bool up;
        bool click;
    };
    // Script answers count by Lua truth, so 1 and 'yes' are both taken. A callback that raises an
    // error counts as not taken, like the native default in the first row.
    const Case cases[] = {
        {"", false, false, false},
        {"function o:onMouseDown() return true end function o:onClick() return 1 end", true, false, true},
        {"function o:onMouseUp() return 'yes' end", false, true, false},
        {"function o:onClick() error('broken') end", false, false, false},
    };
    for (const Case& c : cases) {
        // A new object for each case keeps callbacks defined by an earlier row from answering in a
        // later one.
        Object* object = addObject();
        run(c.script);
        ObjectController* controller = object->getController();
        EXPECT_EQ(controller->callOnMouseDown(), c.down) << c.script;
        EXPECT_EQ(controller->callOnMouseUp(), c.up) << c.script;
        EXPECT_EQ(controller->callOnClick(), c.click) << c.script;
    }
}

TEST_F(ObjectPointerTest, HoverPushesTheCursorOnlyWhileClickable)
{
    struct Case
    {
        bool clickable;
        const char* cursorType; // set by script before the hover; null leaves "hand"
        int type;
        int pushed; // requests for that type while hovered
    };
    // The rows pair each clickable setting with a scripted type and with the default one.
    // "pointHand" is counted as type 2 and the untouched "hand" as type 1; an unclickable object
    // pushes neither.
    const Case cases[] = {
        {true, "pointHand", 2, 1},
        {true, nullptr, 1, 1},
        {false, "pointHand", 2, 0},
        {false, nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.clickable ? "clickable " : "") + (c.cursorType ? c.cursorType : "-");
        Object* object = addObject();
        object->getController()->setClickable(c.clickable);
        if (c.cursorType)
            run(("o.cursorType = '" + std::string(c.cursorType) + "'").c_str());
        FakeDispatcher dispatcher(*level);
        dispatcher.hover(object);
        EXPECT_EQ(window.getCursorRequestCount(c.type), c.pushed) << what;
        // The other type is checked too, so a request pushed under the wrong type would not go
        // unnoticed.
        EXPECT_EQ(window.getCursorRequestCount(c.type == 1 ? 2 : 1), 0) << what;
        // Leaving has to bring the count back to zero, which also gives the next case a window
        // with no requests left over.
        dispatcher.hover(nullptr);
        EXPECT_EQ(window.getCursorRequestCount(c.type), 0) << what;
    }
}

TEST_F(ObjectPointerTest, CursorIsGivenBackWhenTheObjectIsCutOffFromInput)
{
    Object* object = addObject();
    object->getController()->setClickable(true);
    // The state is set on the controller directly, without a dispatcher, so nothing but the input
    // reset can take the cursor back in this test.
    object->getController()->setHighlightState(1);
    ASSERT_EQ(window.getCursorRequestCount(1), 1);
    // The input handler resets what hidden or obsolete nodes (and their subtrees) held.
    gameLayer->setVisible(false);
    Ovra::InputHandler::cancelInputStates(level.get());
    EXPECT_EQ(window.getCursorRequestCount(1), 0);
    EXPECT_FALSE(object->getCursorRequest().active);
    // The next appearance update that wants it pushes it again.
    object->updateAppearance();
    EXPECT_EQ(window.getCursorRequestCount(1), 1);
}

TEST_F(ObjectPointerTest, HighlightSoundPlaysOnlyWhenTheStateBecomesHighlighted)
{
    addSound("HOVER");
    Object* object = addObject();
    run("o.highlightSound = 'HOVER'");
    struct Step
    {
        std::function<void()> act;
        const char* what;
        int sounds;
    };
    ObjectController* controller = object->getController();
    // Only the controller's changes to state 1 sound: from 0 on hovering and from 2 on release.
    // The script properties reach setHighlighted and setDown, which write the state without
    // playing anything.
    const Step steps[] = {
        {[&] { controller->setHighlightState(1); }, "hovered", 1},
        {[&] { controller->setHighlightState(1); }, "hovered again", 0},
        {[&] { controller->setHighlightState(2); }, "pressed", 0},
        {[&] { controller->setHighlightState(1); }, "released over it", 1},
        {[&] { controller->setHighlightState(0); }, "left", 0},
        {[&] { run("o.highlighted = true"); }, "script highlights", 0},
        {[&] { run("o.highlighted = false o.isDown = true o.isDown = false"); }, "script presses", 0},
    };
    for (const Step& step : steps) {
        step.act();
        // The expected numbers are per step, not running totals: the second hover expects 0
        // although the first one played a sound.
        EXPECT_EQ(samplesPlayed(), step.sounds) << step.what;
    }
    EXPECT_TRUE(eval("o.highlighted == false and o.isDown == false").toBool());
}

TEST_F(ObjectPointerTest, HighlightFadesTowardItsTargetByElapsedOver200)
{
    Object* object = addObject();
    expectValues(fade(*object, 2, 50), {0.0f, 0.0f}, "untouched");
    object->getController()->setHighlightState(1);
    // At 50 ms a tick the step is 50 / 200 = 0.25, so the second tick is cut off at the hover
    // strength 0.3 and the third changes nothing.
    expectValues(fade(*object, 3, 50), {0.25f, 0.3f, 0.3f}, "hovered");
    object->getController()->setHighlightState(0);
    // Fading out uses the same step: 0.3 - 0.25 = 0.05, and the next tick stops at 0 instead of
    // going negative.
    expectValues(fade(*object, 2, 50), {0.05f, 0.0f}, "left");
    // Pressed holds the same light; one long frame gets there at once.
    object->getController()->setHighlightState(2);
    expectValues(fade(*object, 1, 1000), {0.3f}, "pressed");
}

TEST_F(ObjectPointerTest, SelectedObjectGoesDarkInStoryThenPulsesWithTheLevel)
{
    Object* object = addObject();
    run("o.selected = true");
    // Story mode outranks selection, so the object stays dark although it is selected. The level's
    // tick here still moves the blink on by 150 ms.
    level->setStoryCounter(1);
    level->tick(150);
    expectValues(fade(*object, 2, 100), {0.0f, 0.0f}, "story");
    level->setStoryCounter(0);
    // Each long frame of the object reaches the blink's value of the moment.
    std::vector<float> pulse;
    std::vector<float> blink;
    for (int i = 0; i < 5; ++i) {
        // The blink is half risen from the story tick, so the first value read here is its peak,
        // 300 ms in. It then falls through half to zero and rises again.
        level->tick(150);
        blink.push_back(level->getHighlightBlink()->getCurrentAlpha());
        // A tick of 1000 ms allows a step of 5, more than any distance between two blink values,
        // so the object lands exactly on the current target.
        object->tick(1000);
        pulse.push_back(object->getHighlightValue());
    }
    expectValues(blink, {0.6862745f, HalfBlink, 0.0f, HalfBlink, 0.6862745f}, "blink");
    expectValues(pulse, blink, "pulse");
}

TEST_F(ObjectPointerTest, AScriptsTargetLastsOnlyUntilTheNextTick)
{
    Object* object = addObject();
    run("o.highlightTargetAlpha = 0.9");
    EXPECT_NEAR(eval("o.highlightTargetAlpha").toNumber(), 0.9, 1e-6);
    // The tick chooses the target afresh. Nothing hovers, selects or works on the object, so the
    // scripted 0.9 becomes 0 before the value could move toward it.
    object->tick(100);
    EXPECT_EQ(object->getHighlightTargetAlpha(), 0.0f);
    EXPECT_EQ(object->getHighlightValue(), 0.0f);
    EXPECT_EQ(eval("o.highlightTargetAlpha").toNumber(), 0.0);
}

TEST_F(ObjectPointerTest, OverlayAddsThePictureAgainAtTheHighlightsStrength)
{
    Object* object = addObject("o", 100.0f, 200.0f);
    object->setImage(addLevelImage("icons", "crate", 1, 10, 12));
    object->setAlpha(0.8f);
    // An additional scale other than 1 matters here: if the overlay left it out, its corners would
    // not match the picture's in the comparison below.
    object->setAdditionalScale(2.0f);
    object->getController()->setHighlightState(1);
    object->tick(50); // highlight 0.25
    const std::shared_ptr<Ovra::Graphics>& graphics = renderer->getScreenGraphics();
    struct Case
    {
        bool doHighlight;
        int entries;
    };
    // Both cases draw at the same highlight value, 0.25, as no tick runs between them. The missing
    // second entry is therefore due to the switch alone.
    for (const Case& c : {Case{true, 2}, Case{false, 1}}) {
        object->setDoHighlight(c.doHighlight);
        ASSERT_TRUE(graphics->beginFrame());
        object->draw(graphics.get());
        ASSERT_EQ(graphics->getEntryCount(), c.entries) << c.doHighlight;
        const Ovra::GraphicsEntry& picture = graphics->getEntry(0);
        EXPECT_EQ(picture.blendMode, Ovra::Renderer::BlendNormal);
        if (c.entries == 2) {
            const Ovra::GraphicsEntry& overlay = graphics->getEntry(1);
            EXPECT_EQ(overlay.blendMode, Ovra::Renderer::BlendAdditive);
            EXPECT_EQ(overlay.texture, picture.texture);
            const Ovra::BatchVertex* p = picture.vertexBuffer->vertices() + picture.firstVertex;
            const Ovra::BatchVertex* o = overlay.vertexBuffer->vertices() + overlay.firstVertex;
            for (int corner = 0; corner < 4; ++corner) {
                EXPECT_FLOAT_EQ(o[corner].x, p[corner].x) << "scaled alike, corner " << corner;
                EXPECT_FLOAT_EQ(o[corner].y, p[corner].y) << "scaled alike, corner " << corner;
            }
            // Alpha 0.8 x 0.25 = 0.2 of 255.
            EXPECT_EQ(o[0].color >> 24, 51u);
        }
        graphics->endFrame();
    }
    // The value fades on without the overlay.
    object->getController()->setHighlightState(0);
    // The overlay is still switched off, yet the value drops from 0.25 by 50 / 200 to exactly 0.
    object->tick(50);
    EXPECT_EQ(object->getHighlightValue(), 0.0f);
}

// A level with a hint holder, and a current player.
class ObjectHintClickTest : public Ovra::Testing::ClassBridgeFixture
{
protected:
    void SetUp() override
    {
        ClassBridgeFixture::SetUp();
        Object::registerLuaClass(m_state.get());
        Level::registerLuaClass(m_state.get());
        Hints::registerLuaClass(m_state.get());
        profile = std::make_unique<Testing::ScopedPlayerApp>();
        // This raw pointer is a shortcut into the profile, which owns the player for the length of
        // the test.
        player = profile->player.get();
        level = SmartPtr<Testing::TestLevel>(new Testing::TestLevel());
        currentLevel = level;
    }
    // The objects and the level go before the profile, and the raw player pointer is cleared
    // before the profile that keeps the player alive is reset.
    void TearDown() override
    {
        run("stove = nil");
        objects.clear();
        currentLevel = nullptr;
        level = nullptr;
        player = nullptr;
        profile.reset();
        ClassBridgeFixture::TearDown();
    }

    // A hint holder with one entry for a node of that name.
    void holdHint(const char* name, bool retireOnClick)
    {
        // Each call installs a new holder with a single entry, so entries from an earlier case
        // cannot match in a later one.
        SmartPtr<Hints> hints(new Hints());
        hints->hintNodes.pushBack(
            Hints::Entry{SmartPtr<Ovra::GameNode>(new Ovra::GameNode(name)), retireOnClick});
        level->setHints(hints);
    }
    Object* addObject(const char* name)
    {
        SmartPtr<Object> object(new Object());
        object->setName(name);
        m_state->getGlobal(name) = object->getLuaObject();
        objects.push_back(object);
        return object.get();
    }

    std::unique_ptr<Testing::ScopedPlayerApp> profile;
    Player* player = nullptr;
    SmartPtr<Testing::TestLevel> level;
    std::vector<SmartPtr<Object>> objects;
};

TEST_F(ObjectHintClickTest, PlainClickIsNotTakenAndRetiresAFlaggedHint)
{
    struct Case
    {
        const char* hintId;
        const char* entry;
        bool retire;
        const char* retired; // the name added to the player's set, or null
    };
    // An empty hint id falls back on the object's name, "stove". A set id replaces the name, so
    // "stove_hint" does not find an entry for "stove". The last two rows miss by the flag and by
    // the name.
    const Case cases[] = {
        {"", "stove", true, "stove"},
        {"stove_hint", "stove_hint", true, "stove_hint"},
        {"stove_hint", "stove", true, nullptr},
        {"", "stove", false, nullptr},
        {"", "oven", true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.hintId) + "/" + c.entry + (c.retire ? " retiring" : "");
        // The player outlives the cases, so the set is emptied for each one; otherwise a hint
        // retired earlier would be counted again.
        player->neverShowHints.clear();
        holdHint(c.entry, c.retire);
        Object* object = addObject("stove");
        object->setHintId(c.hintId);
        object->getController()->setClickable(true);
        // The click is expected to be refused even in the rows that retire a hint, since retiring
        // does not make the click taken.
        EXPECT_FALSE(object->getController()->callOnClick()) << what;
        EXPECT_EQ(player->neverShowHints.size(), c.retired ? 1u : 0u) << what;
        if (c.retired) {
            EXPECT_EQ(player->neverShowHints.count(c.retired), 1u) << what;
        }
    }
}

TEST_F(ObjectHintClickTest, WithoutAPlayerAHintHolderOrALevelNothingIsRetired)
{
    addObject("stove");
    holdHint("stove", true);
    // The three conditions are removed one at a time. The fixture's player pointer is still usable
    // after this, because the profile keeps its own reference.
    profile->dropPlayer();
    EXPECT_FALSE(eval("stove:onClick()").toBool());
    EXPECT_TRUE(player->neverShowHints.empty());
    // With the player current again, the missing hint holder is the only thing that can stop the
    // next click from retiring the hint.
    Ovra::theApplication->getPlayerManager()->setCurrentPlayer(profile->player);
    level->setHints(SmartPtr<Hints>());
    EXPECT_FALSE(eval("stove:cpp_onClick()").toBool());
    currentLevel = nullptr;
    EXPECT_FALSE(eval("stove:onClick()").toBool());
    EXPECT_TRUE(player->neverShowHints.empty());
}

TEST_F(ObjectPointerTest, IsInsideSetterStoresTheScriptTestRawAndAsksIt)
{
    Object* object = addObject();
    // The scripted test splits at x = 5, so 3 is inside and 7 is outside whatever the object's own
    // shape would answer.
    run("function inside(self, x, y) return x < 5 end o.isInside = inside");
    EXPECT_TRUE(eval("rawget(o, 'isInside') == inside").toBool());
    EXPECT_TRUE(object->isInside(3.0f, 0.0f));
    EXPECT_FALSE(object->isInside(7.0f, 0.0f));
    // Cleared, the built-in test answers again.
    run("o.isInside = nil");
    EXPECT_TRUE(eval("rawget(o, 'isInside') == nil").toBool());
    EXPECT_EQ(object->isInside(3.0f, 0.0f), object->def_isInside(3.0f, 0.0f));
}

} // namespace
} // namespace Cuv
