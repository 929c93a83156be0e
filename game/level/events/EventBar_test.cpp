// Tests of the event bar in a scene with a level and its event, stepped 10 ms at a time:
// progress and the fill, the draining colour and blink, segments and markers, the closed bar,
// the value text and label layout, the value-change blink, activation with the curtain, the
// fades and the call-outs, the icon and caption, missing parts, the script interface, and a
// steady refresh that makes nothing.
#include "level/events/EventBar.h"

#include "level/Event.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierRoot.h"
#include "render/Image.h"
#include "scene/SceneHost.h"
#include "testing/SceneTestSupport.h"
#include "widgets/Label.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Cuv {
namespace {

using Ovra::GameNode;
using Ovra::LuaVar;
using Ovra::Modifier;
using Ovra::SmartPtr;
using Ovra::Sprite;
using Ovra::utf8string;

// A level whose clock and length the test sets.
class ClockLevel : public Level
{
public:
    // Writes the level's elapsed and total time directly, both in milliseconds. The bar derives
    // its second call-out from them: at 20000 of 120000 there are 100000 left, so it is due at
    // 20000 + 75000 = 95000.
    void setClock(float elapsed, int duration)
    {
        m_elapsedTime = elapsed;
        m_levelDuration = duration;
    }
};

// The HUD part: caption, value label, icon, curtain 100 x 20 at (0, 30), bar 200 x 10 with
// its colours, background, call-out with an image and a sign in it; layout numbers 1 to 6.
const char* const kBarDescription = R"(
bar = {
    class = 'EventBar', name = 'EVENTBAR',
    labelX1 = 1, labelY1 = 2, labelX2 = 3, labelY2 = 4, valuesX1 = 5, valuesX2 = 6,
    children = {
        { class = 'Label', name = 'EVENT_TEXT' },
        { class = 'Label', name = 'EVENT_VALUE' },
        { class = 'Sprite', name = 'EVENT_ICON', width = 16, height = 16 },
        { class = 'Sprite', name = 'EVENT_BAR_EMPTY', x = 10, width = 200, height = 10 },
        { class = 'Sprite', name = 'EVENT_BAR', x = 10, width = 200, height = 10,
          startColor = 0xFF00FF00, endColor = 0xFFFF0000 },
        { class = 'Sprite', name = 'EVENT_CURTAIN', y = 30, width = 100, height = 20 },
        { class = 'Sprite', name = 'EVENT_CALLOUT', image = 'callout:gamescene',
          children = { { class = 'Sprite', name = 'sign', width = 10, height = 10 } } },
    },
}
)";

// Builds a running scene, a level with an event and the images the bar asks for by name, then
// offers helpers that read the bar's parts and count what hangs in the trees. A test calls makeBar
// itself, so it can change the level or the description first.
class EventBarTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The steps are 10 ms, so a run of 60 ms is six frames and the timings below can be
        // checked to within a frame.
        m_runner->setStep(10);
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        // A frame runs between gotoScene and reading the current scene. The scene has to be there
        // before any bar is made, because the bar's constructor hangs its animation roots in it.
        m_runner->frame();
        scene = manager->getCurrentScene();
        ASSERT_TRUE(scene);
        Level::registerLuaClass(m_state.get());
        Event::registerLuaClass(m_state.get());
        // Lets a description with class = 'EventBar' be built by the node factory, which makeBar
        // relies on.
        m_factory->registerFactory("EventBar", std::make_shared<EventBar::_Factory>());
        addImage("event_bar_empty:gamescene", 200, 10);
        addImage("event_bar_closed:gamescene", 200, 10);
        // The 4 px width of each border matters: a segment is never narrower than its two borders,
        // 4 + 4 = 8, which the marker test uses.
        addImage("event_bar_border_left:gamescene", 4, 10);
        addImage("event_bar_border_right:gamescene", 4, 10);
        addImage("callout:gamescene", 30, 20);
        addImage("trophy:gamescene", 16, 16);
        // Replaces the text lookup with one that shows the id it was given, so a caption reveals
        // whether a lookup took place and for which id.
        Ovra::sceneHost().getText = [](const utf8string& id) { return utf8string("text of " + id.bytes()); };
        level = SmartPtr<ClockLevel>(new ClockLevel());
        level->setClock(0.0f, 120000);
        event = std::make_shared<Event>();
        // A current event is what opens the bar. Without one it draws closed, so this is the
        // default for all tests here.
        level->setCurrentEvent(event);
    }
    void TearDown() override
    {
        // The bar may already be gone, since some tests drop it themselves. Otherwise it is marked
        // obsolete while the pointer is still held, because the runner's root has it as a child
        // too.
        if (bar)
            bar->setObsolete(true);
        bar = nullptr;
        // The current level is unloaded before the fixture lets go of its own pointers to the
        // level and event.
        Level::unloadCurrentLevel();
        level = nullptr;
        event.reset();
        scene = nullptr;
        // The hook belongs to the global scene host, not to the fixture, and would otherwise stay
        // in place for later tests.
        Ovra::sceneHost().getText = nullptr;
        // These globals refer to the bar and to an image, so they are cleared before the base
        // fixture takes the Lua state down.
        run("bar = nil; eventBar = nil; img = nil");
        SceneFixture::TearDown();
    }

    // The bar of the description (or of a Lua table of the test's own), under the tree's
    // root and as the global "eventBar".
    EventBar* makeBar(const char* description = kBarDescription)
    {
        // With an empty description this runs nothing, and the global "bar" that the test filled
        // beforehand is used.
        run(description);
        bar = m_factory->createAs<EventBar>(eval("bar"));
        // An ASSERT cannot be used here, as it returns without a value and this method returns a
        // pointer. Hence the separate null check below.
        EXPECT_TRUE(bar);
        if (!bar)
            return nullptr;
        // Hanging the bar under the runner's root is what makes it tick, and so refresh, in each
        // frame.
        m_runner->root().adoptChild(bar.get());
        m_state->getGlobal("eventBar") = bar->getLuaObject();
        return bar.get();
    }
    // Gives null both for a name that is not found and for a part of another class, the same rule
    // the bar applies to its parts.
    template <typename T> T* part(const char* name) const
    {
        return dynamic_cast<T*>(bar->findChild(name, true));
    }
    Sprite* sprite(const char* name) const { return part<Sprite>(name); }
    Ovra::Label* label(const char* name) const { return part<Ovra::Label>(name); }
    // Finds any running animation of that name in the whole tree, so a test with two bars alive
    // could not tell them apart.
    bool animating(const char* name) const
    {
        return static_cast<bool>(m_runner->animTree()->findAnimation(name));
    }
    // The visible width of the fill or background is its clip, not the sprite's size. The result
    // -1 means there is no clip at all, which keeps it distinct from 0, an empty bar.
    float clipWidth(const char* name) const
    {
        const std::shared_ptr<Ovra::ClipShape>& clip = sprite(name)->getClipShape();
        return clip && clip->shape() ? clip->shape()->width : -1.0f;
    }
    // The marker list never shrinks, so its size tells how many were ever needed and only the
    // visible ones tell the present segments.
    int visibleMarkers() const
    {
        int count = 0;
        for (const SmartPtr<Sprite>& marker : bar->markers())
            count += marker->isVisible() ? 1 : 0;
        return count;
    }
    // Every modifier below the scene's root: continuations and group members.
    static int countModifiers(const Modifier* m)
    {
        // The modifier itself counts, so a root with nothing running gives 1.
        int count = 1;
        for (const Ovra::ModifierPtr& child : m->getChildren())
            count += countModifiers(child.get());
        // A group keeps its members apart from its child modifiers, so both lists have to be
        // walked or running group members would be missed.
        if (const auto* group = dynamic_cast<const Ovra::ModifierGroup*>(m))
            for (const Ovra::ModifierPtr& member : group->getContents())
                count += countModifiers(member.get());
        return count;
    }
    // Includes the node it starts from, so a bar without children gives 1.
    static int countNodes(const GameNode* node)
    {
        int count = 1;
        for (const GameNode* child = node->getFirstChild(); child; child = child->getSibling())
            count += countNodes(child);
        return count;
    }
    void runMs(int ms) { m_runner->runFor(ms); }
    // Packed from the channels, whatever the colour's own packed field holds.
    static uint32_t argb(Ovra::Color color)
    {
        // The parameter is a copy, so repacking it leaves the bar's colour untouched.
        color.updatePacked();
        return color.packed;
    }

    SmartPtr<Ovra::Scene> scene;
    SmartPtr<ClockLevel> level;
    // Held here as well as by the level, so a test can take the event away and later give the same
    // one back.
    std::shared_ptr<Event> event;
    SmartPtr<EventBar> bar;
};

// Checks the state straight after setup, before any frame has run.
TEST_F(EventBarTest, SetupFindsThePartsAndStartsHiddenWithTheBarsColours)
{
    makeBar();
    EXPECT_FLOAT_EQ(label("EVENT_TEXT")->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(label("EVENT_VALUE")->getAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(sprite("EVENT_BAR")->getAlpha(), 0.0f);
    EXPECT_FALSE(sprite("EVENT_CALLOUT")->isVisible());
    EXPECT_FLOAT_EQ(sprite("EVENT_CALLOUT")->getScaleY(), 0.0f);
    EXPECT_FLOAT_EQ(bar->curtainHomeY(), 30.0f);
    const std::shared_ptr<Ovra::ClipShape>& curtainClip = sprite("EVENT_CURTAIN")->getClipShape();
    ASSERT_TRUE(curtainClip && curtainClip->shape());
    // The clip is the curtain's rectangle from the description: x 0, y 30, width 100, height 20.
    // Its y is also the home position the curtain later returns to.
    EXPECT_EQ(*curtainClip->shape(), (Ovra::RectF{0, 30, 100, 20}));
    EXPECT_EQ(argb(bar->startColor()), 0xFF00FF00u);
    EXPECT_EQ(argb(bar->endColor()), 0xFFFF0000u);
    const Ovra::Color& barColor = sprite("EVENT_BAR")->getColor();
    EXPECT_FLOAT_EQ(barColor.g, 1.0f);
    EXPECT_FLOAT_EQ(barColor.r, 0.0f);
    EXPECT_FALSE(bar->callOutTimer().isActive());
    // The duration is already the full 10 s although the timer is not running yet.
    EXPECT_EQ(bar->callOutTimer().getDuration(), 10000);
    EXPECT_EQ(sprite("EVENT_BAR_EMPTY")->getImage(), images["event_bar_empty:gamescene"]);
    // The animation roots hang in the scene's groups of their names.
    EXPECT_TRUE(m_runner->animTree()->findAnimation("Curtain"));
    EXPECT_TRUE(m_runner->animTree()->findAnimation("Trigger"));
}

// Progress is (value - start) / (target - start). With 10 and 30, a value of 5 gives -5 / 20 =
// -0.25 and 40 gives 30 / 20 = 1.5. Equal ends would divide by zero, so that case is fixed at 1.
TEST_F(EventBarTest, ProgressRunsFromStartToTargetUnclampedAndIsOneWhenTheyMeet)
{
    makeBar();
    EXPECT_FLOAT_EQ(bar->progress(), 1.0f) << "start and target both 0";
    bar->setStartValue(10.0f);
    bar->setTargetValue(30.0f);
    struct Case
    {
        float value;
        float progress;
    };
    const Case cases[] = {{10, 0}, {20, 0.5f}, {30, 1}, {5, -0.25f}, {40, 1.5f}};
    for (const Case& c : cases) {
        bar->setValue(c.value);
        EXPECT_FLOAT_EQ(bar->progress(), c.progress) << c.value;
    }
    // The inverse of the formula: 10 + 0.25 x (30 - 10) = 15.
    bar->setProgress(0.25f);
    EXPECT_FLOAT_EQ(bar->value(), 15.0f);
}

// Walks a draining bar through full, half and empty, then back up, checking the clip, the colour
// and the endless blink at each stop.
TEST_F(EventBarTest, FillAndDrainingColourFollowTheProgress)
{
    makeBar();
    bar->setDraining(true);
    // Start equal to target: full, the start colour, no blink.
    bar->refresh();
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR"), 200.0f);
    // Only the colour channels are compared, because alpha belongs to the fades and blinks and is
    // still 0 here.
    EXPECT_EQ(argb(sprite("EVENT_BAR")->getColor()) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_FALSE(bar->isBarBlinking());
    EXPECT_FALSE(animating("eventBarBlink"));

    bar->setTargetValue(10.0f);
    bar->setValue(5.0f);
    // Progress 5 / 10 cuts the fill to half of 200, while the background keeps the full width.
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR"), 100.0f);
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR_EMPTY"), 200.0f);
    const Ovra::Color half = sprite("EVENT_BAR")->getColor();
    // Halfway between the green start colour and the red end colour, each channel is at 0.5.
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.g, 0.5f);

    // Below the start: nothing filled, the end colour, and the endless blink starts.
    bar->setValue(-2.0f);
    // Progress is -0.2 here, yet the clip width stops at 0. The limit is applied when drawing, not
    // in progress().
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR"), 0.0f);
    EXPECT_EQ(argb(sprite("EVENT_BAR")->getColor()) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_TRUE(bar->isBarBlinking());
    EXPECT_TRUE(animating("eventBarBlink"));
    runMs(100);
    // The first 100 ms bring alpha down to 0, and only then does the repeated pulse begin.
    EXPECT_NEAR(sprite("EVENT_BAR")->getAlpha(), 0.0f, 1e-4f) << "faded to the blink's rest";
    runMs(150);
    EXPECT_GT(sprite("EVENT_BAR")->getAlpha(), 0.3f) << "blinking up";
    runMs(5000);
    EXPECT_TRUE(animating("eventBarBlink")) << "without end";

    // Back above the threshold: the blink gives way to a fade to alpha 1.
    bar->setValue(5.0f);
    EXPECT_FALSE(bar->isBarBlinking());
    // 200 ms is enough for the closing fade. It runs under the same animation name, so that name
    // is gone only once the fade is over.
    runMs(200);
    EXPECT_FLOAT_EQ(sprite("EVENT_BAR")->getAlpha(), 1.0f);
    EXPECT_FALSE(animating("eventBarBlink"));
}

// Without a count (-1) the target is truncated, 4.7 giving 4 segments, with a minimum of 1 so that
// 0.5 still gets one. A count that is set wins over the target, and a count of 0 is also raised to
// 1.
TEST_F(EventBarTest, SegmentsComeFromTheTargetOrTheirCount)
{
    makeBar();
    struct Case
    {
        float target;
        int spaces;
        int segments;
    };
    const Case cases[] = {{4.7f, -1, 4}, {0.5f, -1, 1}, {30.0f, 3, 3}, {30.0f, 0, 1}};
    for (const Case& c : cases) {
        // Each case needs a new bar because markers are never removed: after a larger case, a
        // reused bar would still report the larger size.
        SmartPtr<EventBar> fresh = m_factory->createAs<EventBar>(eval("bar"));
        // The count is set before the target. The other way round, a target of 30 would first make
        // 60 markers, and they would stay.
        fresh->setNumBarSpaces(c.spaces);
        fresh->setTargetValue(c.target);
        // Each segment has a left and a right border, hence two markers.
        EXPECT_EQ(fresh->markers().size(), 2 * c.segments) << c.target << " " << c.spaces;
    }
}

TEST_F(EventBarTest, MarkersAreNeverRemovedAndSplitTheWidth)
{
    makeBar();
    // The position is a field of the bar's Lua object and is read when a marker is made. Setup's
    // refresh has already made one pair by then, for the single segment of target 0.
    run("eventBar.markersPos = { x = 10, y = 7 }");
    bar->setTargetValue(5.0f);
    ASSERT_EQ(bar->markers().size(), 10);
    EXPECT_EQ(visibleMarkers(), 9) << "the first segment has no left border";
    EXPECT_FALSE(bar->markers()[0]->isVisible());
    // Segment k from floor(k x 200 / 5) + 10 to floor((k + 1) x 200 / 5) + 10.
    for (int k = 0; k < 5; ++k) {
        // Markers are stored in pairs: index 2k is the left border of segment k and 2k + 1 its
        // right one. Five segments of 200 px are 40 px each.
        EXPECT_FLOAT_EQ(bar->markers()[2 * k]->getX(), 40.0f * k + 10) << k;
        EXPECT_FLOAT_EQ(bar->markers()[2 * k + 1]->getX(), 40.0f * (k + 1) + 10) << k;
        // The first pair was made before markersPos was set; a marker keeps its y.
        EXPECT_FLOAT_EQ(bar->markers()[2 * k]->getY(), k == 0 ? 0.0f : 7.0f);
        EXPECT_EQ(bar->markers()[2 * k + 1]->getAnchor().type, Ovra::Anchor::TopRight);
    }
    // Three segments use the first six markers. The other four are hidden and kept for a later,
    // larger target, and of the six the very first is hidden too, leaving 5.
    bar->setTargetValue(3.0f);
    ASSERT_EQ(bar->markers().size(), 10);
    for (int i = 6; i < 10; ++i)
        EXPECT_FALSE(bar->markers()[i]->isVisible()) << i;
    EXPECT_EQ(visibleMarkers(), 5);
    // Marker 3 is the right border of segment 1: 2 x 200 / 3 = 133.3, floored to 133, plus 10
    // gives 143. The floor keeps borders on whole pixels.
    EXPECT_FLOAT_EQ(bar->markers()[3]->getX(), std::floor(2 * 200.0f / 3) + 10);
    // Many segments widen the bar past its own width: 60 x (4 + 4).
    bar->setTargetValue(60.0f);
    bar->setValue(30.0f);
    // The full width is 480, and progress 30 / 60 fills half of it.
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR"), 240.0f);
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR_EMPTY"), 480.0f);
    // A width set by hand replaces the computed one, here 1000 instead of 480.
    bar->setBarMaxWidth(1000.0f);
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR_EMPTY"), 1000.0f);
}

TEST_F(EventBarTest, WithoutAnEventTheBarIsClosedAndTheCaptionFadesInOnce)
{
    // The event is removed before the bar is built, so even the refresh inside setup already sees
    // the closed state.
    level->setCurrentEvent(nullptr);
    makeBar();
    bar->setTargetValue(5.0f);
    EXPECT_EQ(sprite("EVENT_BAR_EMPTY")->getImage(), images["event_bar_closed:gamescene"]);
    EXPECT_FALSE(label("EVENT_VALUE")->isVisible());
    EXPECT_FALSE(sprite("EVENT_BAR")->isVisible());
    EXPECT_EQ(visibleMarkers(), 0);
    EXPECT_TRUE(label("EVENT_TEXT")->isVisible());
    // The tag goes with the caption's fade having been started. It is on the label, so the refresh
    // of each later frame can find it.
    EXPECT_EQ(label("EVENT_TEXT")->getTag(), 1);
    runMs(500);
    EXPECT_NEAR(label("EVENT_TEXT")->getAlpha(), 0.5f, 0.02f);
    runMs(500);
    EXPECT_FLOAT_EQ(label("EVENT_TEXT")->getAlpha(), 1.0f);
    // Refreshes since (every frame) started no second fade.
    EXPECT_EQ(countModifiers(bar->fadeAnimation().get()), 1);

    // The event arrives: the bar opens with the empty art.
    level->setCurrentEvent(event);
    // One frame is enough, since the tick refreshes and the refresh looks at the level's event
    // anew.
    runMs(10);
    EXPECT_EQ(sprite("EVENT_BAR_EMPTY")->getImage(), images["event_bar_empty:gamescene"]);
    EXPECT_TRUE(label("EVENT_VALUE")->isVisible());
    EXPECT_TRUE(sprite("EVENT_BAR")->isVisible());
    EXPECT_EQ(visibleMarkers(), 9);
}

// Each row sets whether numbers are integers, whether the target shows and whether the value
// shows. Integers drop the fraction, 12.9 becoming 12, and other numbers get two decimals. The
// slash appears only when both are shown.
TEST_F(EventBarTest, ValueTextFollowsTheFlags)
{
    makeBar();
    bar->setTargetValue(30.0f);
    bar->setValue(12.9f);
    struct Case
    {
        bool asInteger, target, value;
        const char* text;
    };
    const Case cases[] = {
        {true, true, true, "12/30"},        {true, true, false, "30"},     {true, false, true, "12"},
        {false, true, true, "12.90/30.00"}, {false, true, false, "30.00"}, {false, false, true, "12.90"},
        {true, false, false, ""},           {false, false, false, ""},
    };
    for (const Case& c : cases) {
        bar->setShowAsInteger(c.asInteger);
        bar->setShowTarget(c.target);
        bar->setShowValue(c.value);
        EXPECT_EQ(label("EVENT_VALUE")->getText(), utf8string(c.text)) << c.asInteger << c.target << c.value;
    }
    // Integers are truncated toward zero.
    bar->setShowAsInteger(true);
    bar->setShowTarget(true);
    bar->setShowValue(true);
    // Truncation and flooring differ for negative numbers: -1.7 must read -1, not -2.
    bar->setValue(-1.7f);
    EXPECT_EQ(label("EVENT_VALUE")->getText(), utf8string("-1/30"));
}

// The layout numbers are all different, so an expected coordinate tells which key was used. With
// the bar shown both labels sit at labelY2 (4), without it at labelY1 (2). A label shown alone
// moves to its second x and anchor type 1: the caption to 3, the value to 6.
TEST_F(EventBarTest, LabelsAreLaidOutByWhatIsShown)
{
    makeBar();
    struct Case
    {
        bool description, target, value, showBar;
        float textX, textY;
        int textAnchor;
        float valueX, valueY;
        int valueAnchor;
    };
    // labelX1 1, labelY1 2, labelX2 3, labelY2 4, valuesX1 5, valuesX2 6.
    const Case cases[] = {
        {true, true, true, true, 1, 4, 0, 5, 4, 2},
        {true, false, false, false, 3, 2, 1, 5, 2, 2},
        {false, true, false, false, 1, 2, 0, 6, 2, 1},
        {true, true, false, false, 1, 2, 0, 5, 2, 2},
    };
    for (const Case& c : cases) {
        bar->setShowDescription(c.description);
        bar->setShowTarget(c.target);
        bar->setShowValue(c.value);
        bar->setShowBar(c.showBar);
        const Ovra::Label* text = label("EVENT_TEXT");
        const Ovra::Label* value = label("EVENT_VALUE");
        // The four flags as digits, such as 1011, name the failing row in the output.
        const std::string row = std::to_string(c.description) + std::to_string(c.target) +
                                std::to_string(c.value) + std::to_string(c.showBar);
        EXPECT_EQ(text->isVisible(), c.description) << row;
        // Positions are checked for hidden labels as well: a label that is switched off is still
        // laid out.
        EXPECT_FLOAT_EQ(text->getX(), c.textX) << row;
        EXPECT_FLOAT_EQ(text->getY(), c.textY) << row;
        EXPECT_EQ(text->getAnchor().type, c.textAnchor) << row;
        EXPECT_FLOAT_EQ(value->getX(), c.valueX) << row;
        EXPECT_FLOAT_EQ(value->getY(), c.valueY) << row;
        EXPECT_EQ(value->getAnchor().type, c.valueAnchor) << row;
    }
}

// The blink needs a changed value, integer display, both value and target shown, and a bar that
// does not drain. The second half breaks one of these conditions at a time.
TEST_F(EventBarTest, ValueChangeBlinksOnlyForAnIntegerValueAndTargetThatDoNotDrain)
{
    makeBar();
    bar->setTargetValue(30.0f);
    bar->setValue(3.0f);
    EXPECT_TRUE(animating("eventBarBlink"));
    EXPECT_TRUE(animating("eventLabelBlink"));
    // To alpha 1 over 100 ms, two blinks of 600 ms, to alpha 1 over 300 ms.
    runMs(100);
    EXPECT_FLOAT_EQ(label("EVENT_VALUE")->getAlpha(), 1.0f);
    // Now 400 ms in: 100 for the fade and half of the first 600 ms blink, which is its lowest
    // point.
    runMs(300);
    EXPECT_NEAR(label("EVENT_VALUE")->getAlpha(), 0.0f, 1e-4f);
    runMs(1000);
    EXPECT_FLOAT_EQ(sprite("EVENT_BAR")->getAlpha(), 1.0f);
    // The total is now 100 + 300 + 1000 + 200 = 1600 ms, which is 100 + 2 x 600 + 300, the length
    // of the whole chain.
    runMs(200);
    EXPECT_FALSE(animating("eventBarBlink"));
    EXPECT_FALSE(animating("eventLabelBlink"));

    struct Case
    {
        const char* setting;
        float value;
    };
    // The settings build on one another: each row restores what the previous one switched off
    // before it breaks its own condition, so exactly one reason keeps the blink away.
    const Case quiet[] = {
        {"eventBar.value = 3", 3.0f}, // the same value: no refresh either
        {"eventBar.showTarget = false", 4.0f},
        {"eventBar.showTarget = true; eventBar.showAsInteger = false", 5.0f},
        {"eventBar.showAsInteger = true; eventBar.draining = true", 6.0f},
    };
    for (const Case& c : quiet) {
        run(c.setting);
        // The marker text is written after the setting, whose own refresh would overwrite it. No
        // frame may run before the check either, since the tick refreshes as well.
        label("EVENT_VALUE")->setText("stale");
        bar->setValue(c.value);
        EXPECT_FALSE(animating("eventLabelBlink")) << c.setting;
        if (c.value == 3.0f)
            EXPECT_EQ(label("EVENT_VALUE")->getText(), utf8string("stale")) << "no refresh";
        else
            EXPECT_NE(label("EVENT_VALUE")->getText(), utf8string("stale")) << c.setting;
    }
    // The draining bar still blinks once it runs below 0.16.
    bar->setTargetValue(25.0f);
    // The comparison with the threshold is strict. 4 / 25 rounds to the same float as 0.16, so it
    // does not count as below, while 3.9 / 25 = 0.156 does.
    bar->setValue(4.0f);
    EXPECT_FALSE(animating("eventLabelBlink"));
    EXPECT_FALSE(bar->isBarBlinking()) << "4 of 25 is 0.16: not below";
    bar->setValue(3.9f);
    EXPECT_TRUE(bar->isBarBlinking());
    EXPECT_TRUE(animating("eventBarBlink"));
}

// From 0 the steps are +5, -2 and -1, which leaves 2. A negative amount simply runs the other way.
TEST_F(EventBarTest, IncAndDecValueMoveByTheAmount)
{
    makeBar();
    bar->setTargetValue(30.0f);
    run("eventBar:incValue(5); eventBar:incValue(-2); eventBar:decValue(1)");
    EXPECT_FLOAT_EQ(bar->value(), 2.0f);
    EXPECT_FLOAT_EQ(eval("eventBar.value").toNumber(), 2.0);
}

// Follows one bar through activation, a second activation, the scheduled call-out and
// deactivation. The level clock moves only where the test sets it, apart from the time the frames
// take.
TEST_F(EventBarTest, ActivationFadesInOpensTheCurtainAndSchedulesTheSecondCallOut)
{
    makeBar();
    level->setClock(20000.0f, 120000);
    run("eventBar:activate()");
    EXPECT_FLOAT_EQ(bar->callOutTime(), 95000.0f);
    EXPECT_TRUE(bar->callOutTimer().isActive());
    runMs(60);
    EXPECT_TRUE(sprite("EVENT_CALLOUT")->isVisible()) << "popped in after 40 ms";
    runMs(440);
    EXPECT_NEAR(label("EVENT_TEXT")->getAlpha(), 0.5f, 0.02f);
    // The curtain is 20 px high and moves one height per second, so after 500 ms it is 10 px above
    // its home at 30. The tolerance allows for a frame's delay.
    EXPECT_NEAR(sprite("EVENT_CURTAIN")->getY(), 20.0f, 0.3f) << "one height per second";
    EXPECT_FLOAT_EQ(sprite("EVENT_CALLOUT")->getScaleY(), 1.0f);

    // Again: the new fade and move replace the running ones, the call-out stays another 10 s.
    runMs(4500);
    run("eventBar:activate()");
    EXPECT_EQ(bar->callOutTimer().getTime(), 0);
    // The root is subtracted, leaving one fade each for the bar and the two labels. Six would mean
    // that the first activation's fades were still there.
    EXPECT_EQ(countModifiers(bar->fadeAnimation().get()) - 1, 3) << "the old fades are done";
    runMs(1000);
    EXPECT_FLOAT_EQ(label("EVENT_TEXT")->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(label("EVENT_VALUE")->getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(sprite("EVENT_BAR")->getAlpha(), 1.0f);
    // The open position is counted from the home y, 30 - 20 = 10. Opening an open curtain
    // therefore leaves it there and does not lift it by another height.
    EXPECT_FLOAT_EQ(sprite("EVENT_CURTAIN")->getY(), 10.0f);
    EXPECT_FLOAT_EQ(sprite("EVENT_CURTAIN")->getX(), 0.0f);
    // Together with the 1000 ms above this is 9990 ms since the restart, just short of the 10 s.
    // The next 20 ms pass the end.
    runMs(8990);
    EXPECT_TRUE(bar->callOutTimer().isActive());
    runMs(20);
    EXPECT_FALSE(bar->callOutTimer().isActive()) << "10 s after the second activation";
    runMs(500);
    EXPECT_FLOAT_EQ(sprite("EVENT_CALLOUT")->getScaleY(), 0.0f) << "popped out";

    // The scheduled call-out comes at 95000 ms of level time, once.
    level->setClock(94990.0f, 120000);
    runMs(10);
    EXPECT_FALSE(bar->callOutTimer().isActive());
    level->setClock(95000.0f, 120000);
    runMs(10);
    EXPECT_TRUE(bar->callOutTimer().isActive());
    // The time -1 means that nothing is scheduled, which is what keeps the call-out from coming
    // again in the next frame.
    EXPECT_FLOAT_EQ(bar->callOutTime(), -1.0f);

    // Deactivation: curtain home, call-out down, nothing scheduled; alphas stay.
    run("eventBar:deactivate()");
    EXPECT_FALSE(bar->callOutTimer().isActive());
    runMs(1000);
    EXPECT_FLOAT_EQ(sprite("EVENT_CURTAIN")->getY(), 30.0f);
    EXPECT_FLOAT_EQ(label("EVENT_TEXT")->getAlpha(), 1.0f);
}

// A draining bar below 0.2 uses up the scheduled call-out early. The low progress alone does not
// call out: it needs a schedule that is still pending.
TEST_F(EventBarTest, DrainingBarFallingLowCallsOutAtOnceAndNotAgain)
{
    makeBar();
    bar->setTargetValue(10.0f);
    bar->setValue(5.0f);
    bar->setDraining(true);
    bar->activate();
    // Activation has just shown the bubble. It is taken down and given 600 ms to go, so that an
    // active timer later can only come from the low progress.
    bar->hideCallOut();
    runMs(600);
    ASSERT_FALSE(bar->callOutTimer().isActive());
    // Progress is now 1.9 / 10 = 0.19, just below the limit.
    bar->setValue(1.9f);
    runMs(10);
    EXPECT_TRUE(bar->callOutTimer().isActive());
    EXPECT_FLOAT_EQ(bar->callOutTime(), -1.0f);
    bar->hideCallOut();
    // Activated at clock 0, the schedule was 90000. The clock is now past it and the progress is
    // still below 0.2, yet nothing comes.
    level->setClock(100000.0f, 120000);
    runMs(10);
    EXPECT_FALSE(bar->callOutTimer().isActive()) << "the schedule was used up";
}

TEST_F(EventBarTest, CallOutNeedsItsFlagAndHidingNeedsItsImage)
{
    makeBar();
    run("eventBar.doCallOut = false; eventBar:showCallOut()");
    EXPECT_FALSE(bar->callOutTimer().isActive());
    run("eventBar.doCallOut = true; eventBar:showCallOut()");
    EXPECT_TRUE(bar->callOutTimer().isActive());
    sprite("EVENT_CALLOUT")->setImage(nullptr);
    run("eventBar:hideCallOut()");
    // Hiding returns before it touches the timer, so the bubble's time goes on running.
    EXPECT_TRUE(bar->callOutTimer().isActive()) << "no image: nothing at all";
}

// An empty bubble says nothing: neither the activation nor the scheduled call-out nor a
// script's pops it in, and it takes no time; whatever shows in it lets it pop in again. The
// bundled HUD's bubble is such an empty one.
TEST_F(EventBarTest, ACallOutWithNothingShownInItStaysDown)
{
    makeBar();
    // The sign is the call-out's only child in the description, so hiding it leaves the bubble
    // with nothing to show.
    Sprite* sign = dynamic_cast<Sprite*>(sprite("EVENT_CALLOUT")->getFirstChild());
    ASSERT_TRUE(sign);
    sign->setVisible(false);
    level->setClock(20000.0f, 120000);
    run("eventBar:activate()");
    runMs(600);
    EXPECT_FALSE(bar->callOutTimer().isActive());
    EXPECT_FALSE(sprite("EVENT_CALLOUT")->isVisible());
    // This is the time the activation scheduled, 20000 + 75000, so the scheduled path is tried as
    // well as the direct call.
    level->setClock(95000.0f, 120000);
    runMs(600);
    run("eventBar:showCallOut()");
    runMs(600);
    EXPECT_FALSE(bar->callOutTimer().isActive());
    EXPECT_FALSE(sprite("EVENT_CALLOUT")->isVisible());
    EXPECT_FLOAT_EQ(sprite("EVENT_CALLOUT")->getScaleY(), 0.0f);
    sign->setVisible(true);
    run("eventBar:showCallOut()");
    runMs(600);
    EXPECT_TRUE(bar->callOutTimer().isActive());
    EXPECT_TRUE(sprite("EVENT_CALLOUT")->isVisible());
    // The first bar leaves before the second is made, so the global "eventBar" and the lookups by
    // name refer to one bar only.
    bar->setObsolete(true);
    bar = nullptr;

    // The bundled description is built with these two images as well, which SetUp does not add.
    addImage("event_bar_fill:gamescene", 200, 16);
    addImage("event_callout:gamescene", 48, 32);
    run("blueprints = nil; dofile('" OVRA_SOURCE_DIR
        "/data/script/blueprints.lua'); bar = blueprints.EVENTBAR");
    makeBar("");
    run("eventBar:activate()");
    runMs(600);
    EXPECT_FALSE(sprite("EVENT_CALLOUT")->isVisible());
    run("blueprints = nil");
}

// The order of the rows matters. nil and 7 follow a good name, so keeping the trophy shows they
// were ignored. The missing name then clears the icon, and the last row puts it back from a
// handle.
TEST_F(EventBarTest, IconTakesAnImageOrANameAndIgnoresTheRest)
{
    makeBar();
    const std::shared_ptr<Ovra::Image> trophy = images["trophy:gamescene"];
    struct Case
    {
        const char* value;
        bool trophyAfter;
    };
    const Case cases[] = {
        {"'trophy:gamescene'", true},   {"nil", true}, {"7", true},
        {"'missing:gamescene'", false}, {"img", true},
    };
    bar->setIconImage(nullptr);
    m_state->getGlobal("img") = eval("eventBar.icon"); // nil while there is none
    EXPECT_TRUE(eval("img == nil").toBool());
    for (const Case& c : cases) {
        // The missing name has just cleared the icon, so eventBar.icon is nil here and "or img"
        // keeps the handle saved in the first row.
        if (std::string(c.value) == "img")
            run("img = eventBar.icon or img");
        run(("eventBar.icon = " + std::string(c.value)).c_str());
        // Saves the image handle while the trophy is set, for the last row to assign back.
        if (std::string(c.value) == "'trophy:gamescene'")
            run("img = eventBar.icon");
        EXPECT_EQ(sprite("EVENT_ICON")->getImage() == trophy, c.trophyAfter) << c.value;
    }
    EXPECT_TRUE(eval("eventBar.icon ~= nil").toBool());
}

TEST_F(EventBarTest, DescriptionAndTextReachTheCaption)
{
    makeBar();
    run("eventBar.description = 'EVENT_GOAL'");
    EXPECT_EQ(bar->getText(), utf8string("text of EVENT_GOAL"));
    EXPECT_TRUE(eval("eventBar.description == nil").toBool()) << "write-only";
    run("eventBar.description = ''");
    // A lookup of the empty id would have given "text of ", so the empty caption shows that no
    // lookup was made.
    EXPECT_EQ(bar->getText(), utf8string());
    // Plain text goes straight to the label, without the lookup that a description gets.
    bar->setText("plain");
    EXPECT_EQ(label("EVENT_TEXT")->getText(), utf8string("plain"));
}

// Sets everything from Lua and reads it back through both Lua and C++. Progress is (7 - 2) / (12 -
// 2) = 0.5.
TEST_F(EventBarTest, ScriptPropertiesReadAndWrite)
{
    makeBar();
    run("eventBar.startValue = 2; eventBar.targetValue = 12; eventBar.value = 7\n"
        "eventBar.showValue = false; eventBar.doBarBlink = true; eventBar.numBarSpaces = 2\n"
        "eventBar.barMaxWidth = 300; eventBar.draining = true");
    EXPECT_FLOAT_EQ(eval("eventBar.progress").toNumber(), 0.5);
    EXPECT_FALSE(eval("eventBar.showValue").toBool());
    EXPECT_TRUE(eval("eventBar.showTarget").toBool());
    EXPECT_TRUE(eval("eventBar.doBarBlink").toBool());
    EXPECT_FALSE(eval("eventBar.doLabelBlink").toBool());
    EXPECT_TRUE(bar->isDraining());
    // The target of 12 had already made markers for twelve segments. The count of 2 leaves four in
    // use, and the first left border is hidden.
    EXPECT_EQ(visibleMarkers(), 3) << "two segments";
    EXPECT_FLOAT_EQ(clipWidth("EVENT_BAR_EMPTY"), 300.0f);
    run("eventBar.progress = 1");
    EXPECT_FLOAT_EQ(bar->value(), 12.0f);
    EXPECT_TRUE(eval("getClass('EventBar').__parent == getClass('Sprite')").toBool());
}

// The speed is one height per second, so a height of 0 would lead to 0 / 0 and a position that is
// not a number. The move has to skip that division, and as the open offset is 0 too, y stays 30.
TEST_F(EventBarTest, CurtainWithoutHeightMovesAtOnce)
{
    run("bar = { class = 'EventBar', children = {\n"
        "  { class = 'Sprite', name = 'EVENT_CURTAIN', y = 30 } } }");
    makeBar("");
    bar->moveCurtain(true);
    runMs(10);
    EXPECT_FLOAT_EQ(sprite("EVENT_CURTAIN")->getY(), 30.0f);
    EXPECT_FALSE(std::isnan(sprite("EVENT_CURTAIN")->getY()));
    EXPECT_EQ(countModifiers(bar->curtainAnimation().get()), 1) << "the move is over";
}

// Runs nearly the whole script interface against a bar with no parts, with only a fill, and with
// two parts of swapped classes. The value must still be kept, and the text is empty as there is no
// caption label.
TEST_F(EventBarTest, MissingPartsOnlySkipWhatNeedsThem)
{
    const char* const descriptions[] = {
        "bar = { class = 'EventBar' }",
        "bar = { class = 'EventBar', children = { { class = 'Sprite', name = 'EVENT_BAR', width = 50 } } }",
        // Parts of another class count as absent.
        ("bar = { class = 'EventBar', children = { { class = 'Sprite', name = 'EVENT_TEXT' },\n"
         "  { class = 'Label', name = 'EVENT_BAR_EMPTY' } } }"),
    };
    for (const char* description : descriptions) {
        makeBar(description);
        run("eventBar.targetValue = 5; eventBar.value = 1; eventBar.draining = true; eventBar:activate()\n"
            "eventBar.icon = 'trophy:gamescene'; eventBar.description = 'X'; eventBar:deactivate()\n"
            "eventBar:showCallOut(); eventBar:hideCallOut(); eventBar.value = 0");
        runMs(200);
        EXPECT_FLOAT_EQ(bar->value(), 0.0f) << description;
        EXPECT_EQ(bar->getText(), utf8string()) << description;
        // Each bar is removed and a frame is run before the next one joins the same root.
        bar->setObsolete(true);
        bar = nullptr;
        runMs(10);
    }
    // Without a background the bar stays closed for good.
    makeBar(
        "bar = { class = 'EventBar', children = { { class = 'Sprite', name = 'EVENT_BAR', width = 50 } } }");
    EXPECT_FALSE(sprite("EVENT_BAR")->isVisible());
}

// First brings the bar into a steady state with its endless blink running, then compares the
// counts after many refreshes. A refresh that restarted the blink or made new markers would raise
// them.
TEST_F(EventBarTest, SteadyRefreshMakesNoNodeAndNoModifier)
{
    makeBar();
    bar->setTargetValue(5.0f);
    bar->setValue(2.0f);
    bar->setDraining(true);
    bar->activate();
    // 12 s outlasts the fades, the curtain and the 10 s bubble, so nothing temporary is left in
    // the counts.
    runMs(12000);
    // Progress 0.5 / 5 = 0.1 is under both limits, so the blink starts and the pending call-out
    // comes too. The next second lets the bubble finish popping in.
    bar->setValue(0.5f); // the low blink runs without end
    runMs(1000);
    const int nodes = countNodes(bar.get());
    const int modifiers = countModifiers(scene->getModifierRoot().get());
    const int all = countModifiers(m_runner->animTree().get());
    // 50 direct refreshes plus 500 ms of frames, each of which refreshes once more. The bubble's
    // 10 s do not run out in that time, so no pop-out disturbs the counts.
    for (int i = 0; i < 50; ++i)
        bar->refresh();
    runMs(500);
    EXPECT_EQ(countNodes(bar.get()), nodes);
    EXPECT_EQ(countModifiers(scene->getModifierRoot().get()), modifiers);
    EXPECT_EQ(countModifiers(m_runner->animTree().get()), all);
}

// Builds the bar from the description shipped with the game's data, so a renamed or retyped part
// there fails here.
TEST_F(EventBarTest, BundledBlueprintHasEveryPart)
{
    addImage("event_bar_fill:gamescene", 200, 16);
    addImage("event_callout:gamescene", 48, 32);
    run("blueprints = nil; dofile('" OVRA_SOURCE_DIR
        "/data/script/blueprints.lua'); bar = blueprints.EVENTBAR");
    makeBar("");
    for (const char* name : {"EVENT_TEXT", "EVENT_VALUE"})
        EXPECT_TRUE(label(name)) << name;
    for (const char* name : {"EVENT_ICON", "EVENT_CURTAIN", "EVENT_BAR", "EVENT_BAR_EMPTY", "EVENT_CALLOUT"})
        EXPECT_TRUE(sprite(name)) << name;
    EXPECT_EQ(argb(bar->startColor()), 0xFF33CC33u);
    // The curtain covers the trough, and the description's markersPos places the borders on it.
    EXPECT_FLOAT_EQ(sprite("EVENT_CURTAIN")->getX(), sprite("EVENT_BAR_EMPTY")->getX());
    EXPECT_FLOAT_EQ(sprite("EVENT_CURTAIN")->getY(), sprite("EVENT_BAR_EMPTY")->getY());
    // Stops the test if there is no marker pair, since the next lines index the list.
    ASSERT_GE(bar->markers().size(), 2);
    // Here even the first pair has the right y, because markersPos is in the description and so is
    // known before setup's first refresh.
    EXPECT_FLOAT_EQ(bar->markers()[0]->getY(), 32.0f);
    EXPECT_FLOAT_EQ(bar->markers()[0]->getY(), sprite("EVENT_BAR_EMPTY")->getY());
    run("blueprints = nil");
}

} // namespace
} // namespace Cuv
