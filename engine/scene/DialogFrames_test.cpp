// Dialogs over whole frames: mouse events through the input handler reach components and the
// dialog's drag, commands reach the handlers, the cover is drawn into the recording renderer
// and the painted background is made again only when it must be.
#include "scene/Dialog.h"

#include "core/MessageData.h"
#include "render/BatchBuffer.h"
#include "render/DrawEntry.h"
#include "render/ImageFrame.h"
#include "scene/AbstractPainter.h"
#include "testing/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Ovra {
namespace {

using Testing::DialogFixture;
using Testing::EventLog;

// Fixture for input and commands. newDialog leaves the dialog in the script global d, so a test
// can drive the same object from C++ and from script. The order of entries in events matters as
// much as their presence, since it shows who was asked first.
class DialogFrames : public DialogFixture
{
protected:
    // A full-window listener behind everything, to see what the dialog lets through.
    void addFloor()
    {
        // The tests that use the floor add it before they make the dialog, so the dialog lies
        // above it and gets the mouse first.
        run("gameTree:newChild({ class = 'TestButton', name = 'floor', width = 1024, height = 768 })");
    }
    // A shown dialog at (50, 50), 200 × 100, with a 50 × 20 button "ok" at (10, 10) inside.
    Dialog* shownDialog(const std::string& extra = "")
    {
        // extra is spliced in right after the height, so it must begin with a comma. The button
        // ends up at 60 to 110 across and 60 to 80 down in the window.
        Dialog* d =
            newDialog("{ class = 'RecordingDialog', x = 50, y = 50, width = 200, height = 100" + extra +
                      ", components = { { class = 'TestButton', name = 'ok', x = 10, y = 10, width = 50, "
                      "height = 20 } } }");
        // show lets the components take input. Whatever making and showing the dialog logged is
        // then dropped, so a test compares just the events it caused itself.
        d->show();
        events.clear();
        return d;
    }
    // Press at (100, 100), then moves that start a drag.
    void dragTo(float x, float y)
    {
        // The press lands in the dialog but below the button, which ends at y = 80, so the dialog
        // itself takes it and can arm the drag. The target must be more than about 4.24 units
        // away: 120, 100 gives 20² = 400, well over 18.
        press(100, 100);
        move(x, y);
        frame();
    }
};

// A plain Dialog is used here, so the log holds the button's own events and no line from a native
// command handler.
TEST_F(DialogFrames, ComponentsTakeClicksOnlyWhileTheDialogIsShown)
{
    Dialog* d =
        newDialog("{ class = 'Dialog', x = 50, y = 50, width = 200, height = 100, components = {"
                  "  { class = 'TestButton', name = 'ok', x = 10, y = 10, width = 50, height = 20 } } }");
    struct Step
    {
        const char* what;
        // Called through a member pointer, which still dispatches virtually. A null action leaves
        // the dialog as it was made.
        void (Dialog::*action)();
        bool clicked;
    };
    // The rows run in order on one dialog, and each builds on the state the row before it left.
    // The constructor shuts the components out, show lets them in, and close and hide shut them
    // out again without taking the dialog out of the tree.
    const Step steps[] = {
        {"before show", nullptr, false},        {"after show", &Dialog::show, true},
        {"after close", &Dialog::close, false}, {"shown again", &Dialog::show, true},
        {"after hide", &Dialog::hide, false},
    };
    for (const Step& step : steps) {
        if (step.action)
            (d->*step.action)();
        events.clear();
        // Inside the button: the dialog's 50, 50 plus the button's 10, 10 puts its corner at 60,
        // 60, and without autoCenter show does not move the dialog.
        click(70, 65);
        EXPECT_EQ(events, step.clicked ? (EventLog{"ok down", "ok up"}) : EventLog()) << step.what;
    }
}

TEST_F(DialogFrames, PressesInsideAreConsumedReleasesAndMovesAreNot)
{
    addFloor();
    // Dialogs are modal from construction, so this must be switched off before the floor can
    // receive anything.
    shownDialog(", modal = false");
    // Inside the dialog but clear of the button. The dialog is not movable, so the press arms no
    // drag; the drag state stays idle and the release is answered with false, which lets it
    // through to the floor.
    click(150, 120);
    EXPECT_EQ(events, (EventLog{"floor up"})) << "the press inside stops at the dialog";
    events.clear();
    click(20, 20);
    EXPECT_EQ(events, (EventLog{"floor down", "floor up"})) << "outside it passes on";
    events.clear();
    // onMouseMoved returns false on every path, so the floor sees the move although the pointer is
    // over the dialog.
    move(150, 120);
    frame();
    EXPECT_EQ(events, (EventLog{"floor moved"}));

    // A modal dialog is the last listener asked: what it does not take goes nowhere.
    events.clear();
    run("d:setup({ modal = true })");
    click(20, 20);
    EXPECT_EQ(events, EventLog{});
}

TEST_F(DialogFrames, MovableDialogFollowsThePointerOnceTheMoveIsLongEnough)
{
    addFloor();
    run("calls = {}");
    Dialog* d = shownDialog(
        ", modal = false, movable = true,"
        " onMouseLeftDown = function(self, x, y, double) table.insert(calls, 'down ' .. x .. ',' .. y .. ' ' "
        ".. "
        "tostring(double)) end,"
        " onMouseMoved = function(self, x, y) table.insert(calls, 'moved ' .. x .. ',' .. y) end,"
        " onMouseLeftUp = function(self, x, y, double) table.insert(calls, 'up ' .. x .. ',' .. y) end");
    // One mouse event and the state expected after it: where the dialog is, how far the drag has
    // got and whether its components take input.
    struct Step
    {
        int kind;
        float x, y;
        PointF location;
        int dragState;
        bool componentsTakeInput;
    };
    // The move to 103, 103 is 3² + 3² = 18, which is not more than the threshold, so nothing moves
    // yet. At 104, 103 it is 16 + 9 = 25 and the drag starts. That move applies the whole way from
    // the press, 4 and 3, so the dialog jumps to 54, 53 and no distance is lost. The next move
    // adds 6, and the release gives the components their input back.
    const Step steps[] = {
        {MsgMouseLeftDown, 100, 100, {50, 50}, Dialog::DragPressed, true},
        {MsgMouseMoved, 103, 103, {50, 50}, Dialog::DragPressed, true},
        {MsgMouseMoved, 104, 103, {54, 53}, Dialog::DragMoving, false},
        {MsgMouseMoved, 110, 103, {60, 53}, Dialog::DragMoving, false},
        {MsgMouseLeftUp, 110, 103, {60, 53}, Dialog::DragIdle, true},
    };
    for (const Step& step : steps) {
        mouse(step.kind, step.x, step.y);
        frame();
        EXPECT_EQ(d->getLocation(), step.location) << step.kind << " at " << step.x << "," << step.y;
        EXPECT_EQ(d->getDragState(), step.dragState) << step.kind << " at " << step.x << "," << step.y;
        EXPECT_EQ(d->childrenInputActive, step.componentsTakeInput) << step.kind << " at " << step.x;
    }
    EXPECT_EQ(events, (EventLog{"floor moved", "floor moved", "floor moved"}))
        << "moves are never consumed; the press and the release after a drag are";
    // The script callbacks run before the dialog decides anything, so they also hear the move that
    // was too short to drag.
    EXPECT_EQ(eval("table.concat(calls, '|')").toString(),
              "down 100,100 false|moved 103,103|moved 104,103|moved 110,103|up 110,103");

    // A press and release without a move answer whether the release was inside.
    EXPECT_TRUE(d->onMouseLeftDown(std::make_shared<MouseMessageData>(70, 70, MouseLeft, true).get()));
    // The dialog now lies at 60, 53, so 70, 70 is inside and 500, 500 is not. With a press pending
    // but no drag, the release answers whether it was inside, and returns the state to idle either
    // way.
    EXPECT_FALSE(d->onMouseLeftUp(std::make_shared<MouseMessageData>(500, 500, MouseLeft, false).get()));
    EXPECT_TRUE(d->onMouseLeftDown(std::make_shared<MouseMessageData>(70, 70, MouseLeft, false).get()));
    EXPECT_TRUE(d->onMouseLeftUp(std::make_shared<MouseMessageData>(70, 70, MouseLeft, false).get()));
    EXPECT_FALSE(d->onMouseLeftUp(std::make_shared<MouseMessageData>(70, 70, MouseLeft, false).get()))
        << "a release without a press is not consumed";
    // The five events of the table came first, so the sixth entry is the first direct call, made
    // with the double-click flag set.
    EXPECT_EQ(eval("calls[6]").toString(), "down 70,70 true");
}

// A drag shuts the components out while it lasts. If it ends without a release, the input must
// still come back, or the dialog would stay on screen with dead buttons.
TEST_F(DialogFrames, DragCutOffMidwayGivesTheComponentsTheirInputBack)
{
    struct Case
    {
        const char* interruption;
        std::function<void()> interrupt;
    };
    const Case cases[] = {
        {"a modal dialog appears",
         [this] {
             // This dialog is modal by default. It is small and far to the right, so it does not
             // cover the spot clicked afterwards.
             run("e = gameTree:newChild({ class = 'Dialog', x = 600, width = 10, height = 10 })");
             frame();
             run("e.obsolete = true");
         }},
        {"the window is activated again",
         [this] {
             m_runner->input().onMessage(
                 Message(MsgActivationChanged, std::make_shared<TemplateMessageData<bool>>(true)));
         }},
        {"a script resets it", [this] { run("d:resetInputState()"); }},
        {"it is hidden for a frame",
         [this] {
             run("d.visible = false");
             frame();
             run("d.visible = true");
         }},
    };
    for (const Case& c : cases) {
        Dialog* d = shownDialog(", movable = true");
        // Moves the dialog 20 to the right, to 70, 50, and leaves the button held down: no release
        // follows.
        dragTo(120, 100);
        ASSERT_EQ(d->getDragState(), Dialog::DragMoving) << c.interruption;
        ASSERT_FALSE(d->childrenInputActive);
        c.interrupt();
        EXPECT_EQ(d->getDragState(), Dialog::DragIdle) << c.interruption;
        EXPECT_TRUE(d->childrenInputActive) << c.interruption;
        events.clear();
        // Taken from the dialog's current place because the drag moved it. The offset 20, 15 falls
        // in the button, which spans 10 to 60 and 10 to 30 inside the dialog.
        click(d->getX() + 20, d->getY() + 15);
        // The button has no command of its own, so its name is delivered, and this happens on the
        // press, before the release is logged.
        EXPECT_EQ(events, (EventLog{"ok down", "native ok from ok", "ok up"})) << c.interruption;
        // Removes the dialog before the next case puts a new one in the same area.
        run("d.obsolete = true");
        frame();
    }
}

TEST_F(DialogFrames, ClosedDialogKeepsItsComponentsShutWhateverItsDragDoes)
{
    Dialog* d = shownDialog(", movable = true");
    dragTo(120, 100);
    // close forgets that the drag had taken the input, as well as the drag itself. Otherwise the
    // reset below would open the components of a closed dialog.
    d->close();
    EXPECT_EQ(d->getDragState(), Dialog::DragIdle) << "close ends the drag";
    run("d:resetInputState()");
    EXPECT_FALSE(d->childrenInputActive) << "a reset after close gives nothing back";

    // A dialog dragged while it closes (during its closing animation, say) stays shut too.
    dragTo(130, 100);
    // A closed dialog stays in the tree and movable, so it can be dragged again. This time the
    // components were already shut out when the drag began, so it records that it took nothing,
    // and the release has nothing to give back.
    EXPECT_EQ(d->getDragState(), Dialog::DragMoving);
    release(130, 100);
    frame();
    EXPECT_FALSE(d->childrenInputActive);
    dragTo(140, 100);
    run("d:resetInputState()");
    EXPECT_FALSE(d->childrenInputActive);
    events.clear();
    click(d->getX() + 20, d->getY() + 15);
    EXPECT_EQ(events, EventLog{});

    // Shown again mid-drag: show ends the drag and the components take clicks.
    dragTo(150, 100);
    d->show();
    release(150, 100);
    frame();
    EXPECT_TRUE(d->childrenInputActive);
}

TEST_F(DialogFrames, CommandsOfComponentsReachTheScriptThenTheNativeHandler)
{
    // Four ways for a button to stand: with its own onClick, with a name alone, with a command,
    // and nested in a group that is not a button. The last one is reached because connecting walks
    // the whole subtree of a component.
    run(R"(handled = {}
           d = gameTree:newChild({ class = 'RecordingDialog', width = 400, height = 300,
               handleCommand = function(self, command, sender) table.insert(handled, command .. ' ' .. sender.name) end,
               components = {
                   { class = 'TestButton', name = 'own', x = 0, width = 50, height = 20,
                     onClick = function(self) table.insert(handled, 'own handler') end },
                   { class = 'TestButton', name = 'named', x = 60, width = 50, height = 20 },
                   { class = 'TestButton', name = 'buyButton', command = 'buy', x = 120, width = 50, height = 20 },
                   { class = 'GameNode', name = 'group', x = 180,
                     children = { { class = 'TestButton', name = 'deep', width = 50, height = 20 } } } } }))");
    Dialog* d = dialog();
    d->show();
    events.clear();
    // Each x lies 10 units inside one of the buttons, which start at 0, 60, 120 and 180. A press
    // is enough, as the command goes out on it.
    for (float x : {10.0f, 70.0f, 130.0f, 190.0f}) {
        press(x, 10);
        frame();
    }
    // The first button's entry was already set, so connecting left it alone and the dialog hears
    // nothing from it. The second falls back to its name, the third sends its command instead of
    // its name.
    EXPECT_EQ(eval("table.concat(handled, '|')").toString(),
              "own handler|named named|buy buyButton|deep deep");
    EXPECT_EQ(events, (EventLog{"own down", "named down", "native named from named", "buyButton down",
                                "native buy from buyButton", "deep down", "native deep from deep"}));

    // A script handler may pass the command on to the native one; the native one runs anyway.
    run("handled = {}; d.handleCommand = function(self, command, sender) self:cpp_handleCommand('x' .. "
        "command, "
        "sender) end");
    events.clear();
    press(130, 10);
    frame();
    // The script's call into the native handler comes first with the changed command;
    // deliverCommand then calls the native one itself with the command unchanged.
    EXPECT_EQ(events,
              (EventLog{"buyButton down", "native xbuy from buyButton", "native buy from buyButton"}));

    // Without a script handler only the native one; a component added later is connected.
    run("d.handleCommand = nil; d:addComponent(gameTree:newChild({ class = 'TestButton', name = 'late', x = "
        "250, width = 50, height = 20 }))");
    // The script passed no second argument to addComponent, and the button is expected to be
    // connected all the same.
    events.clear();
    press(260, 10);
    frame();
    EXPECT_EQ(events, (EventLog{"late down", "native late from late"}));
}

TEST_F(DialogFrames, ConnectedEntryOutlivingTheDialogDoesNothing)
{
    run("d = gameTree:newChild({ class = 'RecordingDialog', components = { { class = 'TestButton', name = "
        "'b' } } })");
    // Holds the button alive after the dialog and its container are gone, so the call below really
    // reaches the connected function and finds just the dialog missing.
    const SmartPtr<GameNode> button(dialog()->getComponents()->getFirstChild());
    ASSERT_TRUE(button);
    run("b = d:getComponents():firstChild(); d.obsolete = true; d = nil");
    frame();
    events.clear();
    // The function is still in the button's table. Its weak reference to the dialog no longer
    // locks, so it returns without delivering.
    run("b.onClick(b)");
    EXPECT_EQ(events, EventLog{});
    run("b = nil");
}

// Fixture for what dialogs draw. It tells a cover from a background by texture: the cover is a
// plain colour fill, while a background is drawn from an image.
class DialogDrawing : public DialogFixture
{
protected:
    // The untextured fills of the last frame, the frame's clear left out.
    std::vector<DrawEntry> fills() const
    {
        std::vector<DrawEntry> found;
        for (const DrawEntry& entry : m_runner->renderer().draws)
            if (entry.kind == DrawEntry::KindTriangles && !entry.texture)
                found.push_back(entry);
        return found;
    }
    std::vector<DrawEntry> textured() const
    {
        std::vector<DrawEntry> found;
        for (const DrawEntry& entry : m_runner->renderer().draws)
            if (entry.kind == DrawEntry::KindTriangles && entry.texture)
                found.push_back(entry);
        return found;
    }
    void drawFrame()
    {
        // The recorded draws are emptied first, so that fills and textured describe a single
        // frame.
        m_runner->renderer().draws.clear();
        frame();
    }
    // The bounds and the colour of the vertices of an entry.
    struct Span
    {
        float minX, minY, maxX, maxY;
        uint32_t color;
    };
    // Reads the entry's vertices back from the renderer's buffer, so call it before another frame
    // is drawn. The entry must have at least one vertex, as the first one seeds the bounds and the
    // colour the others must share.
    Span spanOf(const DrawEntry& entry)
    {
        VertexBuffer& vb = *m_runner->renderer().getVertexBuffer();
        EXPECT_TRUE(vb.lock(Lockable::LockRead));
        const BatchVertex* v = vb.vertices() + entry.firstVertex;
        Span span{v[0].x, v[0].y, v[0].x, v[0].y, v[0].color};
        for (int i = 1; i < entry.vertexCount; ++i) {
            span.minX = std::min(span.minX, v[i].x);
            span.minY = std::min(span.minY, v[i].y);
            span.maxX = std::max(span.maxX, v[i].x);
            span.maxY = std::max(span.maxY, v[i].y);
            EXPECT_EQ(v[i].color, span.color);
        }
        vb.unlock();
        return span;
    }
};

TEST_F(DialogDrawing, CoverFillsTheVisibleAreaWithTheDialogsOwnAlphaWhateverItsParentsDo)
{
    // The parent is moved, doubled in size and half transparent, so a cover that followed any of
    // these would miss the window's edges or come out fainter.
    run(R"(e = gameTree:newChild({ class = 'Sprite', name = 'frame', x = 100, y = 50, scale = 2, alpha = 0.5 })
           d = e:newChild({ class = 'Dialog', x = 10, y = 10, alpha = 0.5, coverColor = { a = 0.5, r = 0, g = 0, b = 0 } }))");
    drawFrame();
    std::vector<DrawEntry> drawn = fills();
    ASSERT_EQ(drawn.size(), 1u);
    Span span = spanOf(drawn[0]);
    EXPECT_EQ(span.minX, 0.0f);
    EXPECT_EQ(span.minY, 0.0f);
    EXPECT_EQ(span.maxX, 1024.0f);
    EXPECT_EQ(span.maxY, 768.0f);
    // 0.5 × 0.5 = 0.25, which is 0x40 of 0xFF in the top byte. Had the parent's half counted too,
    // it would be an eighth, about 0x20.
    EXPECT_EQ(span.color, 0x40000000u) << "a quarter: the cover's half times the dialog's own half";

    // In a window of 1280 × 720 pixels the visible area is 1024 × 576 units: all of it.
    useWindow(1280, 720);
    // The scale is now 1280 / 1024 = 1.25 pixels per unit, so a cover of 1024 × 576 units reaches
    // 1280 × 720 in the vertices.
    drawFrame();
    drawn = fills();
    ASSERT_EQ(drawn.size(), 1u);
    span = spanOf(drawn[0]);
    EXPECT_EQ(span.maxX, 1280.0f);
    EXPECT_EQ(span.maxY, 720.0f);
}

TEST_F(DialogDrawing, NoCoverWhileItsAlphaIsZero)
{
    struct Case
    {
        const char* color;
        int fills;
    };
    // The second colour has a red channel but no alpha: alpha alone decides whether a cover is
    // drawn. The third shows that a colour name is accepted as well.
    const Case cases[] = {{"{ 0, 0, 0, 0 }", 0}, {"{ a = 0, r = 1, g = 0, b = 0 }", 0}, {"'red'", 1}};
    for (const Case& c : cases) {
        newDialog(std::string("{ class = 'Dialog', coverColor = ") + c.color + " }");
        drawFrame();
        EXPECT_EQ(static_cast<int>(fills().size()), c.fills) << c.color;
        // Takes the dialog away before the next case, whose count would otherwise include this
        // cover.
        run("d.obsolete = true");
        frame();
    }
    // A hidden dialog covers nothing.
    newDialog("{ class = 'Dialog', coverColor = 'red', visible = false }");
    drawFrame();
    EXPECT_TRUE(fills().empty());
}

TEST_F(DialogDrawing, CoverIsDrawnBehindTheDialogAndOverWhatCameBefore)
{
    addImage("card:ui", 40, 40);
    run(R"(gameTree:newChild({ class = 'Sprite', name = 'scenery', image = 'card:ui' })
           d = gameTree:newChild({ class = 'Dialog', coverColor = 'black', background = 'card:ui' }))");
    // Setup merely stores the background's name; show is what turns it into the dialog's image.
    dialog()->show();
    drawFrame();
    const std::vector<DrawEntry>& draws = m_runner->renderer().draws;
    std::vector<bool> texturedInOrder;
    for (const DrawEntry& entry : draws)
        if (entry.kind == DrawEntry::KindTriangles)
            texturedInOrder.push_back(static_cast<bool>(entry.texture));
    // The scenery, then the untextured cover, then the dialog's own background.
    EXPECT_EQ(texturedInOrder, (std::vector<bool>{true, false, true}));
}

TEST_F(DialogDrawing, PainterMakesTheBackgroundOnlyWhenTheSizeOrThePainterChanges)
{
    Dialog* d = newDialog("{ class = 'Dialog', width = 100, height = 50,"
                          "  painter = { class = 'DialogPainter', centerColor = 'red' } }");
    // Setting the painter makes no image. That waits for the first draw, when the size is known.
    EXPECT_FALSE(d->getImage());
    drawFrame();
    const std::shared_ptr<Image> first = d->getImage();
    ASSERT_TRUE(first);
    std::shared_ptr<ImageFrame> frame0 = first->getFrame(0);
    EXPECT_EQ(frame0->getSize(), (PointI{100, 50}));
    ASSERT_TRUE(frame0->getData()->lock(Lockable::LockRead));
    EXPECT_EQ(*frame0->pixelAddress(50, 25), 0xFFFF0000u) << "painted with the centre colour";
    frame0->getData()->unlock();
    EXPECT_FALSE(d->getPainter()->needsRepaint());
    EXPECT_EQ(textured().size(), 1u) << "the painted image is drawn in the same frame";

    drawFrame();
    drawFrame();
    EXPECT_EQ(d->getImage(), first) << "nothing changed, nothing made";

    // The image is still 100 wide, and this mismatch with the dialog is what asks the painter to
    // paint again.
    d->setSize(120, 50);
    drawFrame();
    const std::shared_ptr<Image> resized = d->getImage();
    EXPECT_NE(resized, first);
    EXPECT_EQ(resized->getFrame(0)->getSize(), (PointI{120, 50}));

    // The size stays the same, so the new image comes from the painter alone: a different painter
    // object is set to repaint when it is stored.
    run("d:setup({ width = 120, height = 50, painter = { class = 'DialogPainter', centerColor = 'blue' } })");
    drawFrame();
    EXPECT_NE(d->getImage(), resized) << "a new painter paints anew";

    // Without a renderer no image can be made: the dialog tries again each frame until one can.
    d->setSize(130, 50);
    sceneHost().renderer = nullptr;
    // The first frame drops the old image, with automatic sizing off for that moment so the dialog
    // keeps 130 × 50. In the second there is no image at all, which asks for a repaint again.
    drawFrame();
    drawFrame();
    EXPECT_FALSE(d->getImage());
    EXPECT_TRUE(d->getPainter()->needsRepaint());
    EXPECT_EQ(d->getSize(), (PointF{130, 50})) << "no image, but the size stays";
    sceneHost().renderer = [this]() -> Renderer* { return &m_runner->renderer(); };
    drawFrame();
    ASSERT_TRUE(d->getImage());
    EXPECT_EQ(d->getImage()->getFrame(0)->getSize(), (PointI{130, 50}));
}

TEST_F(DialogDrawing, DialogPaintedBeforeItWasSizedGetsItsBackgroundOnceItIs)
{
    // A painter without pieces paints exactly the size asked for, here none: an image whose
    // frame has no area, as the dialog has none.
    Dialog* d = newDialog("{ class = 'Dialog', painter = { class = 'DialogPainter', centerColor = 'red' } }");
    drawFrame();
    ASSERT_TRUE(d->getImage());
    EXPECT_EQ(d->getImage()->getFrame(0)->getSize(), (PointI{0, 0}));
    const std::shared_ptr<Image> empty = d->getImage();
    // A frame of 0 × 0 matches a dialog of 0 × 0, so the update stops early instead of making an
    // empty image on every frame.
    drawFrame();
    EXPECT_EQ(d->getImage(), empty) << "nothing to paint at that size, and nothing made again";
    // Now the empty frame no longer matches the dialog's 100 × 60, so it stops counting as a
    // background that is merely waiting, and the painter is asked again.
    run("d.minWidth = 100; d.minHeight = 60");
    drawFrame();
    ASSERT_TRUE(d->getImage());
    EXPECT_EQ(d->getImage()->getFrame(0)->getSize(), (PointI{100, 60}));
    EXPECT_EQ(d->getSize(), (PointF{100, 60}));
}

} // namespace
} // namespace Ovra
