// The dialog's description, Lua class, sizes, painter, showing and closing, centring and
// scaling, and its writer.
#include "scene/Dialog.h"

#include "lua/LuaState.h"
#include "render/GraphicsSettings.h"
#include "scene/DialogPainter.h"
#include "testing/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace Ovra {
namespace {

using Testing::DialogFixture;
using Testing::EventLog;

using DialogTest = DialogFixture;

// Checks the input switches a description can set against those reset leaves. A plain dialog comes
// out modal, with input for itself but none for its components. Only a real boolean changes a
// switch, so modal = 1 keeps the default of true. Reset goes to the listener's values instead,
// which are the opposite for modal and childrenInputActive.
TEST_F(DialogTest, ModalWithComponentsShutOutUntilShownUnlessTheDescriptionOrResetSaysOtherwise)
{
    struct Case
    {
        const char* description;
        const char* after;
        bool modal;
        bool children;
    };
    // The reset row has to stay last: the checks after the loop fetch its dialog through dialog()
    // and expect its movable, autoCenter and minWidth to be gone.
    const Case cases[] = {
        {"{ class = 'Dialog' }", "", true, false},
        {"{ class = 'Dialog', modal = false }", "", false, false},
        {"{ class = 'Dialog', modal = 1 }", "", true, false},
        {"{ class = 'Dialog', childrenInputActive = true }", "", true, true},
        {"{ class = 'Dialog', movable = true, autoCenter = true, minWidth = 40 }", "d:reset()", false, true},
    };
    for (const Case& c : cases) {
        Dialog* d = newDialog(c.description);
        ASSERT_TRUE(d);
        run(c.after);
        EXPECT_EQ(d->modal, c.modal) << c.description;
        EXPECT_EQ(d->childrenInputActive, c.children) << c.description;
        EXPECT_TRUE(d->selfInputActive) << c.description;
        EXPECT_EQ(d->getComponents()->getParent(), d) << "the container is attached by setup";
    }
    // reset leaves the listener defaults and the dialog's own defaults behind.
    Dialog* d = dialog();
    EXPECT_FALSE(d->isMovable());
    EXPECT_FALSE(d->isAutoCenter());
    EXPECT_TRUE(d->isAutoEnlarge());
    EXPECT_EQ(d->getMinWidth(), -1.0f);
    EXPECT_EQ(d->getComponents()->getParent(), d) << "the components stay";
}

// Bad entries in components are passed over without stopping the rest: the unknown class and the
// number 5 make no node, so cancel becomes the direct sibling of ok. The container itself is
// linked after the description's children.
TEST_F(DialogTest, ComponentsContainerFollowsTheChildrenOfTheDescription)
{
    Dialog* d =
        newDialog("{ class = 'Dialog', children = { { class = 'Sprite', name = 'backdrop' } },"
                  "  components = { { class = 'TestButton', name = 'ok' }, { class = 'NoSuchClass' }, 5,"
                  "                 { class = 'TestButton', name = 'cancel' } } }");
    ASSERT_TRUE(d);
    ASSERT_TRUE(d->getFirstChild());
    EXPECT_EQ(d->getFirstChild()->getName(), "backdrop");
    EXPECT_EQ(d->getFirstChild()->getSibling(), d->getComponents()) << "drawn above the children";
    GameNode* first = d->getComponents()->getFirstChild();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getName(), "ok");
    ASSERT_TRUE(first->getSibling());
    EXPECT_EQ(first->getSibling()->getName(), "cancel");

    // A second setup keeps the one container in its place.
    run("d:setup({ components = { { class = 'TestButton', name = 'help' } } })");
    EXPECT_EQ(d->getFirstChild()->getSibling(), d->getComponents());
    // A null sibling here shows that the second setup made no further container behind the first.
    EXPECT_EQ(d->getComponents()->getSibling(), nullptr);
    EXPECT_EQ(d->getComponents()->getLastChild()->getName(), "help");
}

// The keys here carry values of the wrong type, and the assertions expect the defaults of a new
// dialog. No conversion is tried: the string '50' is no number for minWidth, and 1 is no boolean
// for autoCenter, although Lua would treat it as true.
TEST_F(DialogTest, DescriptionKeysOfOtherTypesAreIgnored)
{
    Dialog* d = newDialog("{ class = 'Dialog', autoCenter = 1, autoEnlarge = 'no', roundAllPositions = {},"
                          "  minWidth = '50', coverColor = true, onShow = 5, inputActive = 0 }");
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->isAutoCenter());
    EXPECT_TRUE(d->isAutoEnlarge());
    EXPECT_FALSE(d->isRoundAllPositions());
    EXPECT_EQ(d->getMinWidth(), -1.0f);
    EXPECT_EQ(d->getCoverColor().a, 0.0f);
    // rawget reads the dialog's own table only, so this shows that the number 5 was not stored
    // there, whatever the class would answer for onShow.
    EXPECT_TRUE(eval("rawget(d, 'onShow') == nil").toBool());
    EXPECT_TRUE(d->selfInputActive);
}

// A colour table overwrites just the parts it names, so { a = 0.5 } keeps red, green and blue at
// 1. Positional entries run alpha, red, green, blue. A number is read as packed bytes with alpha
// on top: 0x80000000 has 0x80 = 128 in the alpha byte, giving 128 / 255, and zero in the rest.
TEST_F(DialogTest, CoverColorIsReadOntoOpaqueWhite)
{
    struct Case
    {
        const char* value;
        Color expected;
    };
    const Case cases[] = {
        {"{ a = 0.5 }", Color(0.5f, 1.0f, 1.0f, 1.0f)},
        {"{ 0.5, 0, 0, 0 }", Color(0.5f, 0.0f, 0.0f, 0.0f)},
        {"'red'", Color::Red},
        {"0x80000000", Color(128.0f / 255.0f, 0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        Dialog* d = newDialog(std::string("{ class = 'Dialog', coverColor = ") + c.value + " }");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->getCoverColor(), c.expected) << c.value;
        EXPECT_EQ(d->getCoverColor().packed, Color(c.expected).packed) << c.value;
    }
}

// With these painter pieces a fitted size comes out 2 units larger than the request, 300 becoming
// 302 and 100 becoming 102. The fit happens when a minimum is set while the painter is present and
// autoEnlarge is on. A width read ahead of the painter therefore stays as given, although it is
// still remembered as the minimum.
TEST_F(DialogTest, MinimumSizesPassThroughThePainterOnlyWhenAskedForAfterIt)
{
    addCornerAndEdgePieces();
    const std::string painter = kCornersAndEdges;

    // width and height come before the painter; minWidth and minHeight after it.
    Dialog* d = newDialog("{ class = 'Dialog', width = 300, height = 100, painter = " + painter + " }");
    EXPECT_EQ(d->getWidth(), 300.0f);
    EXPECT_EQ(d->getHeight(), 100.0f);
    EXPECT_EQ(d->getMinWidth(), 300.0f) << "the sprite's width is a minimum width too";
    d = newDialog("{ class = 'Dialog', minWidth = 300, minHeight = 100, painter = " + painter + " }");
    EXPECT_EQ(d->getWidth(), 302.0f);
    EXPECT_EQ(d->getHeight(), 102.0f);
    // With autoEnlarge off the painter has no say, so the request of 300 is taken as the size
    // itself.
    d = newDialog("{ class = 'Dialog', autoEnlarge = false, minWidth = 300, painter = " + painter + " }");
    EXPECT_EQ(d->getWidth(), 300.0f);

    // Through Lua: the getter answers what was asked, the sprite has the fitted size.
    d = newDialog("{ class = 'Dialog', painter = " + painter + " }");
    run("d.minWidth = 100");
    EXPECT_EQ(d->getWidth(), 102.0f);
    EXPECT_EQ(eval("d.minWidth").toNumber(), 100.0);
    EXPECT_EQ(eval("d:getMinWidth()").toNumber(), 100.0);
    run("d.width = 120");
    EXPECT_EQ(d->getWidth(), 122.0f) << "the sprite's width property asks the dialog too";
    EXPECT_EQ(eval("d.minWidth").toNumber(), 120.0);

    // The same request again does nothing, even after the size changed behind it.
    d->setSize(80.0f, 40.0f);
    // 120 is the minimum already held from d.width = 120, so nothing is fitted and the width stays
    // at the 80 set directly.
    run("d.minWidth = 120");
    EXPECT_EQ(d->getWidth(), 80.0f);
    // 40 equals the present height but was not yet requested as a minimum, so it counts as new and
    // is fitted to 42.
    run("d.minHeight = 40");
    EXPECT_EQ(d->getHeight(), 42.0f);

    // Neither switching autoEnlarge nor a new painter fits the size again.
    run("d.autoEnlarge = false");
    EXPECT_EQ(d->getWidth(), 80.0f);
    // 50 is a new request, but autoEnlarge is off by now, so the width becomes exactly 50 and not
    // 52.
    run("d.minWidth = 50");
    EXPECT_EQ(d->getWidth(), 50.0f);
    run("d.minWidth = 'wide'");
    EXPECT_EQ(d->getWidth(), 50.0f) << "a value that is not a number changes nothing";
}

// Covers how the painter key is resolved and which outcomes keep the present painter. A name
// missing from blueprints, or a missing blueprints table, leaves the painter alone. No key at all,
// an entry or description of another class, or a plain number clears it. The difference matters
// because setup can run again on a live dialog.
TEST_F(DialogTest, PainterComesFromAnObjectADescriptionOrABlueprint)
{
    addCornerAndEdgePieces();
    run((std::string("blueprints = { framed = ") + kCornersAndEdges +
         ", notAPainter = { class = 'AnimTree' } }")
            .c_str());

    Dialog* d = newDialog("{ class = 'Dialog', painter = 'framed' }");
    const std::shared_ptr<AbstractPainter> fromBlueprint = d->getPainter();
    ASSERT_TRUE(std::dynamic_pointer_cast<DialogPainter>(fromBlueprint));
    EXPECT_EQ(fromBlueprint->getSection(), "p");

    // A name that blueprints lacks keeps the painter; a description without the key removes it.
    run("d:setup({ painter = 'missing' })");
    EXPECT_EQ(d->getPainter(), fromBlueprint);
    run("d:setup({ painter = 'notAPainter' })");
    EXPECT_FALSE(d->getPainter()) << "an entry that makes no painter removes it";
    run("d:setup({ painter = 'framed' })");
    EXPECT_TRUE(d->getPainter());
    run("d:setup({ x = 5 })");
    EXPECT_FALSE(d->getPainter());

    // A painter object is shared, not copied.
    auto shared = std::dynamic_pointer_cast<AbstractPainter>(m_factory->createShared(eval(kCornersAndEdges)));
    ASSERT_TRUE(shared);
    m_state->getGlobal("p") = shared->getLuaObject();
    run("d:setup({ painter = p })");
    EXPECT_EQ(d->getPainter(), shared);
    // The flag is lowered by hand so that a repaint request would show. Setting the same painter
    // again has to leave it down, or each repeated call would cost a repaint.
    shared->setNeedsRepaint(false);
    d->setPainter(shared);
    EXPECT_FALSE(shared->needsRepaint()) << "the painter it has already";
    run("d:setup({ painter = { class = 'Sprite' } })");
    EXPECT_FALSE(d->getPainter());
    run("d:setup({ painter = 5 })");
    EXPECT_FALSE(d->getPainter());

    // Without a global blueprints table, a name makes one and keeps the painter.
    d->setPainter(shared);
    run("blueprints = nil; d:setup({ painter = 'framed' })");
    EXPECT_EQ(d->getPainter(), shared);
    EXPECT_TRUE(eval("type(blueprints) == 'table'").toBool());
}

// The description only stores the name, under __background in the dialog's table. show looks the
// image up and assigns it, and the 64 x 32 image then gives the width of 64. A name that cannot be
// found still counts as a background, so show replaces the old image with none.
TEST_F(DialogTest, BackgroundNameIsKeptForShowAndClearedByADescriptionWithoutIt)
{
    addImage("paper:ui", 64, 32);
    Dialog* d = newDialog("{ class = 'Dialog', background = 'paper:ui' }");
    EXPECT_FALSE(d->getImage()) << "the image comes with show";
    EXPECT_EQ(eval("d.__background").toString(), "paper:ui");
    d->show();
    EXPECT_EQ(d->getImage(), images["paper:ui"]);
    EXPECT_EQ(d->getWidth(), 64.0f);

    run("d:setup({ x = 1 })");
    EXPECT_TRUE(eval("d.__background == nil").toBool());
    run("d:setup({ background = 'nothing:here' })");
    d->show();
    EXPECT_FALSE(d->getImage()) << "a name the resources lack leaves no image";
    run("d:setup({ background = 7 })");
    // No name is stored at this point, so the image is set by hand; show has to leave it in place.
    d->setImage(images["paper:ui"]);
    d->show();
    EXPECT_EQ(d->getImage(), images["paper:ui"]) << "a background that is not a name is ignored";
}

// Follows one dialog through show, close and hide. The Lua log records the script callbacks with
// the childrenInputActive value they saw, and events records the native hooks. Input for the
// components is switched before the callback in both directions: onShow already sees true and
// onClose already sees false.
TEST_F(DialogTest, ShowCloseAndHideRunCallbacksAndHooksInOrder)
{
    run(R"(log = {}
           d = gameTree:newChild({ class = 'RecordingDialog', roundAllPositions = true,
               children = { { class = 'Sprite', name = 'title' } },
               components = { { class = 'TestButton', name = 'ok' } },
               onShow = function(self) table.insert(log, 'onShow ' .. tostring(self.childrenInputActive)) end,
               onClose = function(self) table.insert(log, 'onClose ' .. tostring(self.childrenInputActive)) end,
               onHide = function(self) table.insert(log, 'onHide') end }))");
    Dialog* d = dialog();
    ASSERT_TRUE(d);
    // The flag is absent before show, so finding it afterwards proves that show is what hands
    // roundAllPositions down.
    EXPECT_FALSE(d->hasFlag(GraphicsSettings::RoundPos));
    d->show();
    EXPECT_EQ(eval("log[1]").toString(), "onShow true");
    EXPECT_EQ(events, (EventLog{"build"})) << "build after the script";
    // The dialog, a plain child and a component are checked, because the flag has to reach deeper
    // than the dialog's direct children.
    for (GameNode* node :
         {static_cast<GameNode*>(d), d->getFirstChild(), d->getComponents()->getFirstChild()})
        EXPECT_TRUE(dynamic_cast<Sprite*>(node)->hasFlag(GraphicsSettings::RoundPos)) << node->getName();

    events.clear();
    run("d:close()");
    EXPECT_FALSE(d->childrenInputActive);
    EXPECT_EQ(eval("log[2]").toString(), "onClose false");
    EXPECT_EQ(events, (EventLog{"afterClose"}));
    events.clear();
    d->hide();
    EXPECT_EQ(eval("log[3]").toString(), "onHide");
    EXPECT_EQ(events, (EventLog{"afterHide"}));

    // A script error is reported and the step after it still runs.
    run("d.onShow = function() error('broken') end");
    events.clear();
    // The broken callback must not stop show halfway: build still runs and the components still
    // get their input, else a script error would leave a dialog whose buttons are dead.
    d->show();
    EXPECT_EQ(events, (EventLog{"build"}));
    EXPECT_TRUE(d->childrenInputActive);
}

// The free space is halved on each axis: (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. A
// centre anchor makes the location the middle itself, 512 and 384. Scale counts as well, so at 2
// the dialog measures 400 x 200 and lands on 312 and 284. Without autoCenter the given x and y
// stay.
TEST_F(DialogTest, AutoCenterPlacesTheDialogInTheVisibleArea)
{
    useWindow(1024, 768);
    struct Case
    {
        const char* description;
        PointF expected;
    };
    const Case cases[] = {
        {"{ class = 'Dialog', autoCenter = true, width = 200, height = 100 }", {412, 334}},
        {"{ class = 'Dialog', autoCenter = true, width = 200, height = 100, anchor = 'center' }", {512, 384}},
        {"{ class = 'Dialog', autoCenter = true, width = 200, height = 100, scale = 2 }", {312, 284}},
        {"{ class = 'Dialog', width = 200, height = 100, x = 3, y = 4 }", {3, 4}},
    };
    for (const Case& c : cases) {
        Dialog* d = newDialog(c.description);
        d->show();
        EXPECT_EQ(d->getLocation(), c.expected) << c.description;
    }

    // Below a parent the parent's screen position is taken off; a wide window shows less height.
    run("e = gameTree:newChild({ class = 'GameNode', name = 'scene', x = 12, y = 34 })");
    run("d = e:newChild({ class = 'Dialog', autoCenter = true, width = 200, height = 100 })");
    // The location is relative to the parent at 12, 34: 412 - 12 = 400 and 334 - 34 = 300.
    dialog()->show();
    EXPECT_EQ(dialog()->getLocation(), (PointF{400, 300}));
    useWindow(1280, 720);
    // Showing again centres again, now with 576 units of height: (576 - 100) / 2 = 238, less the
    // parent's 34, gives 204. The width in units is unchanged, and so is x.
    dialog()->show();
    EXPECT_EQ(dialog()->getLocation(), (PointF{400, 204})) << "1280 x 720 pixels show 1024 x 576 units";
}

// The larger of the two ratios is taken so that no strip of the window stays uncovered. With the
// smaller one, 720 / 600 = 1.2, the 800 wide dialog would cover only 960 of the 1280 pixels.
TEST_F(DialogTest, ScaleToFillScreenCoversTheWholeWindow)
{
    Dialog* d = newDialog("{ class = 'Dialog', width = 800, height = 600 }");
    d->scaleToFillScreen();
    EXPECT_EQ(d->getScaleX(), 1.0f) << "nothing without a window";
    useWindow(1280, 720);
    d->scaleToFillScreen();
    // max(1280 / 800, 720 / 600) = 1.6 pixels per dialog unit, over 1.25 pixels per game unit.
    EXPECT_FLOAT_EQ(d->getScaleX(), 1.28f);
    EXPECT_FLOAT_EQ(d->getScaleY(), 1.28f);
    // A zero width has no usable ratio to the window, so the call has to leave the scale of 1.28
    // from before.
    d->setSize(0, 600);
    d->scaleToFillScreen();
    EXPECT_FLOAT_EQ(d->getScaleX(), 1.28f) << "nothing without a width";
}

// For modal and childrenInputActive the writer compares with the values reset leaves, not with
// those of a new dialog. A plain dialog therefore writes modal = true and childrenInputActive =
// false, and the row with the opposite values writes neither. The last row shows that movable,
// minWidth, painter and roundAllPositions are left out even when set.
TEST_F(DialogTest, WriterGivesWhatDiffersFromANewDialog)
{
    struct Case
    {
        const char* description;
        const char* check;
    };
    // A cover colour is written by the parts that differ from white, matching how it is read: r =
    // 1 is dropped, while a, g and b are written as 0. The colour with four zeros is the dialog's
    // default and writes no entry.
    const Case cases[] = {
        {"{ class = 'Dialog' }",
         "w.modal == true and w.autoCenter == nil and w.autoEnlarge == nil and w.coverColor == nil and "
         "w.childrenInputActive == false"},
        {"{ class = 'Dialog', autoCenter = true, autoEnlarge = false, modal = false, childrenInputActive = "
         "true }",
         "w.modal == nil and w.autoCenter == true and w.autoEnlarge == false and w.childrenInputActive == "
         "nil"},
        {"{ class = 'Dialog', coverColor = { a = 0, r = 1, g = 0, b = 0 } }",
         "w.coverColor.a == 0 and w.coverColor.g == 0 and w.coverColor.b == 0 and w.coverColor.r == nil"},
        {"{ class = 'Dialog', coverColor = { 0, 0, 0, 0 } }", "w.coverColor == nil"},
        {"{ class = 'Dialog', movable = true, minWidth = 40, roundAllPositions = true, painter = { class = "
         "'DialogPainter' } }",
         "w.movable == nil and w.minWidth == nil and w.painter == nil and w.roundAllPositions == nil"},
    };
    for (const Case& c : cases) {
        newDialog(c.description);
        LuaVar written = LuaVar::newTable(m_state.get());
        dialog()->writeSetup(written);
        // The checks are Lua expressions that read the written table by the global name w.
        m_state->getGlobal("w") = written;
        EXPECT_TRUE(eval(c.check).toBool()) << c.description;
    }
    run("w = nil");
}

// Properties and methods are used in turn, since both work on the same state. The property takes a
// truthy value, so d.autoCenter = 1 switches centring on, whereas the same number in a description
// is ignored.
TEST_F(DialogTest, LuaMembers)
{
    Dialog* d = newDialog("{ class = 'Dialog' }");
    run("d:setMovable(true); d.autoCenter = 1; d:setAutoEnlarge(false)");
    EXPECT_TRUE(d->isMovable());
    EXPECT_TRUE(d->isAutoCenter());
    EXPECT_FALSE(d->isAutoEnlarge());
    EXPECT_TRUE(eval("d.movable and d:isMovable() and d.autoCenter and d:isAutoCenter()").toBool());
    EXPECT_TRUE(eval("d.autoEnlarge == false and d:isAutoEnlarge() == false").toBool());
    EXPECT_EQ(eval("d:getMinHeight()").toNumber(), -1.0);

    // The listener's names come with the class; modal has none.
    run("d.inputActive = false");
    EXPECT_FALSE(d->selfInputActive);
    EXPECT_TRUE(eval("d.selfInputActive == false and d.modal == nil").toBool());

    // addComponent takes nodes only.
    run("d:addComponent(nil); d:addComponent(5); d:addComponent({})");
    EXPECT_EQ(d->getComponents()->getFirstChild(), nullptr);
    run("b = gameTree:newChild({ class = 'TestButton', name = 'b' }); d:addComponent(b)");
    ASSERT_TRUE(d->getComponents()->getFirstChild());
    EXPECT_EQ(d->getComponents()->getFirstChild()->getName(), "b");
    // The button was a child of gameTree before; addComponent moves it, so its parent is now the
    // container.
    EXPECT_TRUE(eval("d:getComponents() == b.parent").toBool());
    EXPECT_TRUE(eval("type(b.onClick) == 'function'").toBool()) << "connected";

    // Without a dialog as self the call is reported and changes nothing.
    const int before = countLogged("'self' was not provided");
    // The three calls pass something other than a dialog as self: the boolean false, nothing, and
    // a button. Each has to log one report, hence before + 3, and the movable flag set earlier has
    // to survive.
    run("d.setMovable(false); d.close(); local m = getmetatable(d).getMinWidth(b)");
    EXPECT_TRUE(d->isMovable());
    EXPECT_EQ(countLogged("'self' was not provided"), before + 3);
}

// Runs the project's own Lua scripts, so a change to the panel's description can break this test
// without any change in C++.
TEST_F(DialogTest, TheBundledPanelOpensMovableWithThePanelPainterAndAHalfBlackCover)
{
    for (const char* script : {"/data/script/blueprints.lua", "/data/script/dialogs.lua"}) {
        // luaL_dofile gives 0 on success. A script that fails ends the test here, since the checks
        // below need the tables it makes.
        ASSERT_EQ(luaL_dofile(L(), (std::string(OVRA_SOURCE_DIR) + script).c_str()), 0) << script;
    }
    useWindow(1024, 768);
    const SmartPtr<Dialog> panel = m_factory->createAs<Dialog>(eval("dialogs.panel"));
    ASSERT_TRUE(panel);
    // The panel comes from the factory without a parent. Linking gives the tree a reference beside
    // the one held by panel.
    GameNode::linkAsLastChild(panel.get(), &m_runner->root());
    panel->show();
    EXPECT_TRUE(panel->modal);
    EXPECT_TRUE(panel->isMovable());
    EXPECT_TRUE(panel->childrenInputActive);
    EXPECT_EQ(panel->getCoverColor(), Color(0.5f, 0.0f, 0.0f, 0.0f));
    const auto painter = std::dynamic_pointer_cast<DialogPainter>(panel->getPainter());
    ASSERT_TRUE(painter);
    EXPECT_EQ(painter->getSection(), "painters");
    // A positive width keeps the centring check below from passing on a panel without a size.
    EXPECT_GT(panel->getWidth(), 0.0f);
    // Centred in the window.
    EXPECT_FLOAT_EQ(panel->getX() + panel->getWidth() / 2, 512.0f);
    EXPECT_FLOAT_EQ(panel->getY() + panel->getHeight() / 2, 384.0f);
}

} // namespace
} // namespace Ovra
