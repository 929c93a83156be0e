// The graphics context over the recording renderer: batching and submission, the stacks,
// frames and nesting, and what each draw style writes into the batch.
#include "render/Graphics.h"

#include "core/Assert.h"
#include "render/BatchBuffer.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"
#include "render/Shader.h"
#include "render/iRenderWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Ovra {
namespace {

// A window that only answers the game size.
class GameSizeWindow : public iRenderWindow
{
public:
    // The client pixel size and the game size return the same two numbers, so a renderer reading
    // either sees one size with no scaling between them. The other answers say no: no native
    // window, no context, no display modes.
    GameSizeWindow(int width, int height) : m_width(width), m_height(height) {}
    bool hasNativeWindow() const override { return false; }
    bool createGLContext(bool) override { return false; }
    void destroyGLContext() override {}
    void swapBuffers() override {}
    bool setSwapInterval(int) override { return false; }
    int getClientPixelWidth() const override { return m_width; }
    int getClientPixelHeight() const override { return m_height; }
    int getGameWidth() const override { return m_width; }
    int getGameHeight() const override { return m_height; }
    bool isFullscreen() const override { return false; }
    bool isMinimized() const override { return false; }
    int getDisplayCount() const override { return 1; }
    int getWindowDisplay() const override { return 0; }
    // Returning false leaves both output arguments as the caller passed them.
    bool getDisplayModes(int, DisplayMode&, OvVector<DisplayMode>&) const override { return false; }
    void setPresentation(const DisplayModeRecord&, const LetterboxTransform&) override {}

private:
    int m_width;
    int m_height;
};

// A target whose surface is gone.
class LostTarget : public iRenderTarget
{
public:
    void releaseSurface() override {}
    void restoreSurface() override {}
    // Always false, and restoreSurface() does nothing, so a frame drawn to this target can never
    // bring the surface back. Since createGraphics() returns null, tests construct a Graphics on
    // this target directly.
    bool hasSurface() override { return false; }
    std::shared_ptr<Graphics> createGraphics() override { return nullptr; }
};

// A sprite stand-in: settings with a position.
class Drawable : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    // Plain members, so writing them marks nothing dirty. Tests that move a sprite already drawn
    // call setMatrixDirty() afterwards, apart from the one that checks an unmarked move.
    float x = 0.0f;
    float y = 0.0f;
};

// Gives each test a recording renderer and its screen context. Draw calls collect in the context's
// entries and in the shared vertex and index buffers, and reach renderer->draws when a frame ends
// or a batch fills up. Tests therefore look at entries inside a frame, and at draws and vertices
// after it.
class GraphicsTest : public ::testing::Test
{
protected:
    // A test that needs another batch size or a window calls start() again, which replaces the
    // renderer and context made here.
    void SetUp() override { start(); }

    void start(int batchVertices = 40000, iRenderWindow* window = nullptr)
    {
        renderer = std::make_shared<RecordingRenderer>(window);
        // The size has to be known before init(), which sets up the buffers: a renderer that was
        // never initialised has none, and beginFrame() fails on it.
        renderer->setBatchVertexCount(batchVertices);
        ASSERT_EQ(renderer->init(), 0);
        g = renderer->getScreenGraphics();
        ASSERT_TRUE(g) << "the render target makes the engine's context by default";
    }

    // Each call creates new texture data, so quads of two frames made here never share a draw,
    // even at equal sizes. A rect of zero width, the default, stands for the whole w x h texture.
    // The frame is untrimmed: its offset is zero, and its region and original size are both the
    // size of rect.
    std::shared_ptr<ImageFrame> frame(int w, int h, bool alpha = true, RectI rect = {})
    {
        auto data = renderer->createTextureData("t", 1, w, h, false);
        data->setHasAlpha(alpha);
        if (rect.width == 0)
            rect = RectI{0, 0, w, h};
        return std::make_shared<ImageFrame>(data, rect, PointI{}, PointI{rect.width, rect.height},
                                            PointI{rect.width, rect.height});
    }

    // Draws a w x h quad of the settings at their position.
    void drawQuad(Drawable& s, float w, float h)
    {
        // A new quad per call, while the settings come from s as they are at this moment. Changing
        // s afterwards affects only later draws, which is how the tests queue several variants of
        // one sprite in a frame.
        g->setSprite(s, std::make_shared<Quad>(RectF{0, 0, w, h}));
        g->draw();
    }

    const BatchVertex& vertex(int i) { return renderer->getVertexBuffer()->vertices()[i]; }
    // Reads the buffers between frames.
    const BatchVertex* vertices()
    {
        // Outside a frame the buffer is not locked, so it is locked for reading just long enough
        // to fetch the pointer. Read through the pointer before the next frame starts, as that
        // writes from the first vertex again. After several batches only the contents of the last
        // are reliable, since each batch starts over at vertex 0.
        vb().lock(Lockable::LockRead);
        const BatchVertex* v = vb().vertices();
        vb().unlock();
        return v;
    }
    uint16_t index(int i)
    {
        ib().lock(Lockable::LockRead);
        const uint16_t value = ib().indices()[i];
        ib().unlock();
        return value;
    }
    VertexBuffer& vb() { return *renderer->getVertexBuffer(); }
    IndexBuffer& ib() { return *renderer->getIndexBuffer(); }

    // Members are destroyed in reverse order, so the context declared below goes before the
    // renderer it draws through. Keep this order.
    std::shared_ptr<RecordingRenderer> renderer;
    std::shared_ptr<Graphics> g;
};

TEST_F(GraphicsTest, ConsecutiveQuadsMergeAndAClearOrLineSplitsTheRun)
{
    Drawable s;
    s.setImageFrame(frame(16, 16));
    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 10, 10);
    s.x = 20;
    s.setMatrixDirty();
    drawQuad(s, 10, 10);
    EXPECT_TRUE(g->endFrame());
    // Both quads share texture, blend mode and style, so one draw covers them: 2 x 4 vertices and
    // 2 x 6 indices. Position is no reason to split, because the vertices are already transformed
    // when they are written.
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(renderer->draws[0].vertexCount, 8);
    EXPECT_EQ(renderer->draws[0].indexCount, 12);
    // The second quad's indices go on after the first quad's four vertices: they start at 4 and
    // end at 7.
    EXPECT_EQ(index(6), 4);
    EXPECT_EQ(index(11), 7);

    renderer->draws.clear();
    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 10, 10);
    g->clear();
    drawQuad(s, 10, 10);
    g->drawLine(0, 0, 5, 5);
    drawQuad(s, 10, 10);
    EXPECT_TRUE(g->endFrame());
    ASSERT_EQ(renderer->draws.size(), 5u);
    EXPECT_EQ(renderer->draws[1].kind, DrawEntry::KindClear);
    EXPECT_EQ(renderer->draws[3].kind, DrawEntry::KindLines);
    // Two quads take vertices 0 to 7 and the line takes 8 and 9, so the last quad starts at 10.
    // The clear takes no vertices, but it must keep its place between the quads, which is why it
    // ends the run.
    EXPECT_EQ(renderer->draws[4].firstVertex, 10);

    // Another texture or blend mode breaks the run as well.
    renderer->draws.clear();
    // Three quads, three draws: the second differs from the first in blend mode, and the third
    // keeps that mode but has another texture.
    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 10, 10);
    s.setBlendMode(Renderer::BlendAdditive);
    drawQuad(s, 10, 10);
    s.setImageFrame(frame(8, 8));
    drawQuad(s, 10, 10);
    EXPECT_TRUE(g->endFrame());
    EXPECT_EQ(renderer->draws.size(), 3u);
}

TEST_F(GraphicsTest, ClipRectanglesIntersectAboveTheBaseAndRotateIntoFans)
{
    ASSERT_TRUE(g->beginFrame());
    // The first pushed rectangle is larger than the target and is kept as given, so the base entry
    // does not cut it down. Only from the second push on is a new shape intersected with the one
    // below.
    g->pushClipRect(RectF{-100, -100, 5000, 5000});
    ASSERT_TRUE(g->getClip()->hasShape());
    EXPECT_EQ(*g->getClip()->shape(), (RectF{-100, -100, 5000, 5000}));
    g->pushClipRect(RectF{10, 20, 100, 100});
    EXPECT_EQ(*g->getClip()->shape(), (RectF{10, 20, 100, 100}));
    g->popClip();
    g->popClip();

    // Clip rectangles are given in local coordinates and moved by the current transform when
    // pushed: (0, 0) becomes (5, 5) at the same size.
    g->pushTranslate(5, 5);
    g->pushClipRect(RectF{0, 0, 10, 10});
    EXPECT_EQ(*g->getClip()->shape(), (RectF{5, 5, 10, 10}));
    g->popClip();
    Matrix3x3 turn;
    turn.setTransform({0, 0}, 0, 0, 0.5f, 1, 1, 0, 0);
    g->pushTransform(turn);
    // A rectangle turned by 0.5 radians no longer has sides along the axes, so the entry has no
    // rectangle and holds its shape as fans.
    g->pushClipRect(RectF{0, 0, 10, 10});
    EXPECT_FALSE(g->getClip()->hasShape());
    EXPECT_TRUE(g->getClip()->hasFans());
    g->popClip();
    g->popTransform();
    g->popTransform();
    // Depth 1 with everything popped: the base entry counts towards the depth.
    EXPECT_EQ(g->getClipDepth(), 1);
    g->endFrame();

    // The base entry is never popped.
    setSuppressAssert(true);
    // Popping the base asserts, so the assert is silenced for this one call. It has to be turned
    // on again straight after, or later asserts in the test run would go unnoticed.
    g->popClip();
    setSuppressAssert(false);
    EXPECT_EQ(g->getClipDepth(), 1);
}

TEST_F(GraphicsTest, ClippedQuadsAreCutAsRectanglesOrFans)
{
    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    ASSERT_TRUE(g->beginFrame());
    g->pushClipRect(RectF{0, 0, 100, 100});
    // Intersected with the first clip this leaves x from 50 to 100, so the 100 wide quad is cut to
    // its right half and still needs only four vertices.
    g->pushClipRect(RectF{50, 0, 100, 100});
    drawQuad(s, 100, 100);
    g->popClip();
    Matrix3x3 turn;
    turn.setTransform({50, 50}, 0, 0, 0.785398163f, 1, 1, 0, 0);
    g->pushTransform(turn);
    g->pushClipRect(RectF{0, 0, 100, 100});
    // The clip took the rotation when it was pushed, so popping the transform leaves it turned.
    // The quad drawn next is upright and cut by a square turned by 45 degrees.
    g->popTransform();
    drawQuad(s, 100, 100);
    g->popClip();
    g->popClip();
    EXPECT_TRUE(g->endFrame());

    // The clip is applied to the vertices themselves and is no state of the draw, so quads under
    // different clips can still merge.
    ASSERT_EQ(renderer->draws.size(), 1u) << "a rectangle cut and fans of one state share a call";
    const BatchVertex* v = vertices();
    EXPECT_EQ(v[0].x, 50.0f);
    EXPECT_EQ(v[1].x, 100.0f);
    // The first quad accounts for 4 vertices. The turned clip has to yield more than the 3 of a
    // single triangle.
    EXPECT_GT(renderer->draws[0].vertexCount, 4 + 3);
    // The fans stay inside the rotated square and the target.
    for (int i = 4; i < renderer->draws[0].vertexCount; ++i) {
        EXPECT_GE(v[i].x, -1e-3f);
        EXPECT_LE(v[i].x, 100.0f + 1e-3f);
    }
}

TEST_F(GraphicsTest, ClipEntriesAreReusedWithNothingLeftOfWhatTheyHeld)
{
    ASSERT_TRUE(g->beginFrame());
    Matrix3x3 turn;
    turn.setTransform({0, 0}, 0, 0, 0.5f, 1, 1, 0, 0);
    g->pushClipRect(RectF{0, 0, 200, 200});
    g->pushTransform(turn);
    g->pushClipRect(RectF{0, 0, 50, 50});
    g->popTransform();
    // Kept as a plain pointer to recognise the entry later. A shared one would hold a reference
    // and could change whether the entry is reused.
    const ClipShape* entry = g->getClip().get();
    ASSERT_FALSE(entry->hasShape());
    // The turned clip leaves several fans in the entry. A reused entry that failed to drop them
    // would show more than one fan below.
    ASSERT_GT(entry->fans().size(), 1);
    g->popClip();

    ClipShape held;
    held.setRect(RectF{10, 10, 20, 20});
    g->pushClip(held);
    EXPECT_EQ(g->getClip().get(), entry) << "the popped entry takes the new shape";
    ASSERT_TRUE(g->getClip()->hasShape());
    EXPECT_EQ(*g->getClip()->shape(), (RectF{10, 10, 20, 20}));
    // A rectangle is held as a single fan of its four corners as well, so code that walks the fans
    // can treat both kinds of clip alike.
    ASSERT_EQ(g->getClip()->fans().size(), 1);
    EXPECT_EQ(g->getClip()->fans()[0].size(), 4);
    g->pushTranslate(5, 5);
    g->pushClip(held);
    g->popTransform();
    // Moved by (5, 5), held covers 15 to 35 on both axes. The entry below ends at 30, so 15 to 30
    // remains, a size of 15.
    EXPECT_EQ(*g->getClip()->shape(), (RectF{15, 15, 15, 15}));
    EXPECT_EQ(*held.shape(), (RectF{10, 10, 20, 20})) << "what is pushed is copied";
    g->popClip();
    g->popClip();
    g->popClip();
    EXPECT_EQ(g->getClipDepth(), 1);
    g->endFrame();
}

TEST_F(GraphicsTest, ASpriteThatDidNotChangeLendsItsMatrixToTheContext)
{
    const auto quad = std::make_shared<Quad>(RectF{0, 0, 10, 10});
    // The matrix a draw uses: after loading the sprite, or after copying its settings, which
    // makes the context build the matrix itself.
    auto loaded = [&](Drawable& s) {
        g->setSprite(s, quad);
        Matrix3x3 m;
        g->applyLocalTransform(m);
        return m;
    };
    // copyFrom() takes the settings without the sprite's finished matrix, so this gives an
    // independent result to compare loaded() with.
    auto built = [&](Drawable& s) {
        g->copyFrom(s);
        Matrix3x3 m;
        g->applyLocalTransform(m);
        return m;
    };
    Drawable a;
    a.x = 100;
    a.y = 50;
    a.setRotation(0.5f);
    a.setPivotPoint(5, 5);
    Drawable b;
    b.x = 10;
    b.y = 300;
    b.setScale(2.0f);

    const Matrix3x3 first = loaded(a);
    EXPECT_EQ(first, built(a));
    EXPECT_FALSE(a.isMatrixDirty()) << "the sprite keeps the matrix it was drawn with";
    // Loading b puts another matrix into the context. When a comes back unchanged below, the
    // context must end up with a's matrix and not with what b left behind.
    EXPECT_EQ(loaded(b), built(b));
    g->setSprite(a, quad);
    EXPECT_FALSE(g->isMatrixDirty()) << "unchanged: nothing to build";
    EXPECT_EQ(loaded(a), first);

    // setRotation() needs no setMatrixDirty() after it: the next load already has to give a
    // different matrix.
    a.setRotation(1.0f);
    EXPECT_NE(loaded(a), first);
    EXPECT_EQ(loaded(a), built(a));
    // An owner that moves without marking its matrix is still drawn where it is.
    a.x = 200;
    EXPECT_EQ(loaded(a), built(a));
    // x went from 100 to 200, but the rotation also went from 0.5 to 1.0 since first was taken.
    // With the pivot at (5, 5) that shifts the translation by a few units more, hence the wide
    // tolerance.
    EXPECT_NEAR(loaded(a).m2 - first.m2, 100.0f, 20.0f);
}

TEST_F(GraphicsTest, RoundPosSnapsTheTranslation)
{
    Drawable s;
    s.setImageFrame(frame(4, 4));
    s.setFlag(GraphicsSettings::RoundPos, true);
    ASSERT_TRUE(g->beginFrame());
    // An exact half goes down here: 10.5 gives 10, where std::round would give 11. 10.6 goes up to
    // 11 and 10.4 down to 10.
    const float xs[] = {10.5f, 10.6f, 10.4f};
    for (float x : xs) {
        s.x = x;
        s.setMatrixDirty();
        drawQuad(s, 4, 4);
    }
    // Same position as the last snapped quad, so the fourth quad shows what the flag alone
    // changes: 10.4 instead of 10.
    s.setFlag(GraphicsSettings::RoundPos, false);
    drawQuad(s, 4, 4);
    g->endFrame();
    const BatchVertex* v = vertices();
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[4].x, 11.0f);
    EXPECT_EQ(v[8].x, 10.0f);
    EXPECT_FLOAT_EQ(v[12].x, 10.4f);
}

TEST_F(GraphicsTest, EffectiveColourCombinesTheStackUnlessIgnored)
{
    Drawable s;
    s.setAlpha(0.5f);
    g->copyFrom(s);
    g->pushAlpha(0.5f);
    // The context's own alpha times the stack's: 0.5 x 0.5 = 0.25. With the parents' alpha ignored
    // only the own 0.5 counts.
    EXPECT_FLOAT_EQ(g->getEffectiveColor().a, 0.25f);
    g->setFlag(GraphicsSettings::IgnoreParentsAlpha, true);
    EXPECT_FLOAT_EQ(g->getEffectiveColor().a, 0.5f);

    g->pushRGB(1.0f, 0.5f, 0.0f);
    g->setFlag(GraphicsSettings::IgnoreParentsAlpha, false);
    Color c = g->getEffectiveColor();
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    // Color takes alpha first, then red, green and blue. The alpha pushed earlier still applies
    // under the pushed RGB, which leaves alpha alone.
    EXPECT_EQ(c.packed, Color(0.25f, 1.0f, 0.5f, 0.0f).packed);
    // The context's own colour is white, so blue returns to 1.0 once the pushed 0.0 is ignored.
    g->setFlag(GraphicsSettings::IgnoreParentsColor, true);
    EXPECT_FLOAT_EQ(g->getEffectiveColor().b, 1.0f);
    g->popColor();
    g->popColor();

    g->pushColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
    // Stack entries multiply with each other and with the own colour. Alpha is 0.5 x 0.5 x 0.5 =
    // 0.125, the last factor being the context's own, and green is 0.5 x 0.5 x 1 = 0.25.
    g->pushColor(Color(0.5f, 1.0f, 0.5f, 1.0f));
    g->setFlag(GraphicsSettings::IgnoreParentsColor, false);
    c = g->getEffectiveColor();
    EXPECT_FLOAT_EQ(c.a, 0.125f);
    EXPECT_FLOAT_EQ(c.g, 0.25f);
    g->popColor();
    g->popColor();
    EXPECT_EQ(g->getColorDepth(), 0);
}

TEST_F(GraphicsTest, NestedContextSubmitsItsOwnAndLeavesTheOuterEntries)
{
    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    auto targetData = renderer->createRenderTargetData("rt", 64, 64, true, false);
    auto target = std::dynamic_pointer_cast<iRenderTarget>(targetData);
    ASSERT_TRUE(target);
    std::shared_ptr<Graphics> inner = target->createGraphics();
    ASSERT_TRUE(inner);

    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 10, 10);
    // Starts while the screen's frame is open. Both contexts append to the same buffers, so the
    // inner quad lands behind the outer one, at vertices 4 to 7.
    ASSERT_TRUE(inner->beginFrame());
    inner->setSprite(s, std::make_shared<Quad>(RectF{0, 0, 5, 5}));
    inner->draw();
    EXPECT_TRUE(inner->endFrame());
    // Only the inner entry was submitted. The outer quad still waits in its own context, although
    // its vertices come first in the buffer.
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(renderer->draws[0].firstVertex, 4);
    // Ending the inner frame does not switch back to the screen. The outer endFrame() has to
    // select its own target again before it submits, and the back buffer is current once it has.
    EXPECT_EQ(renderer->getCurrentTarget(), target);
    EXPECT_TRUE(vb().isLocked()) << "the outer frame goes on appending";

    s.x = 30;
    s.setMatrixDirty();
    drawQuad(s, 10, 10);
    EXPECT_TRUE(g->endFrame());
    // The outer quads around the nested one are two ranges, not one run over the inner quad.
    ASSERT_EQ(renderer->draws.size(), 3u);
    // The buffer holds outer vertices 0 to 3, inner 4 to 7 and outer 8 to 11, with indices 0 to 5,
    // 6 to 11 and 12 to 17. The outer quads match in every setting, but one run over both would
    // draw the inner quad on the screen too, so a run must also be unbroken in the buffer.
    EXPECT_EQ(renderer->draws[1].firstVertex, 0);
    EXPECT_EQ(renderer->draws[1].vertexCount, 4);
    EXPECT_EQ(renderer->draws[2].firstVertex, 8);
    EXPECT_EQ(renderer->draws[2].firstIndex, 12);
    EXPECT_FLOAT_EQ(vertices()[8].x, 30.0f);
    EXPECT_FALSE(vb().isLocked());
    EXPECT_EQ(renderer->getCurrentTarget(), renderer->getBackBufferTarget());
}

TEST_F(GraphicsTest, TargetWithoutSurfaceDrawsNothing)
{
    Graphics lost(std::make_shared<LostTarget>(), renderer.get());
    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    // A missing surface does not stop the frame from starting or recording. It shows only at
    // endFrame(), which returns false, draws nothing and still drops the entries so that they
    // cannot leak into the next frame.
    ASSERT_TRUE(lost.beginFrame());
    lost.setSprite(s, std::make_shared<Quad>(RectF{0, 0, 5, 5}));
    lost.draw();
    EXPECT_EQ(lost.getEntryCount(), 1);
    EXPECT_FALSE(lost.endFrame());
    EXPECT_TRUE(renderer->draws.empty());
    EXPECT_EQ(lost.getEntryCount(), 0);
    ASSERT_TRUE(lost.beginFrame());
    EXPECT_EQ(lost.getEntryCount(), 0);
    EXPECT_FALSE(lost.endFrame()) << "a frame without entries reports nothing drawn";
}

TEST_F(GraphicsTest, ViewportIsAtLeastTheGameSize)
{
    GameSizeWindow window(1024, 768);
    start(40000, &window);
    struct Case
    {
        int w, h;
        RectF viewport;
    };
    // The first target is smaller than the 1024 x 768 game in both directions and gets the game
    // size as its viewport. The second is larger in both and keeps its own size.
    const Case cases[] = {{256, 64, {0, 0, 1024, 768}}, {2048, 1024, {0, 0, 2048, 1024}}};
    for (const Case& c : cases) {
        auto data = renderer->createRenderTargetData("rt", c.w, c.h, true, false);
        std::shared_ptr<Graphics> graphics = std::dynamic_pointer_cast<iRenderTarget>(data)->createGraphics();
        ASSERT_TRUE(graphics->beginFrame());
        EXPECT_EQ(graphics->getViewport(), c.viewport) << c.w;
        graphics->endFrame();
    }
    // The window goes before the fixture's renderer would.
    g.reset();
    renderer.reset();
}

TEST_F(GraphicsTest, ImageStyleSkipsInvisibleAndOffscreenQuadsButColourStyleDoesNot)
{
    Drawable s;
    s.setImageFrame(frame(4, 4));
    ASSERT_TRUE(g->beginFrame());
    s.setAlpha(0.0f);
    drawQuad(s, 10, 10);
    // An image with alpha 0 is dropped before it takes an entry. The same quad in colour style is
    // recorded all the same.
    EXPECT_EQ(g->getEntryCount(), 0);
    s.setDrawStyle(GraphicsSettings::DrawColor);
    drawQuad(s, 10, 10);
    EXPECT_EQ(g->getEntryCount(), 1);

    s.setDrawStyle(GraphicsSettings::DrawImage);
    s.setAlpha(1.0f);
    s.x = 1024; // only touches the right edge
    s.setMatrixDirty();
    drawQuad(s, 10, 10);
    // The sprite is 10 wide, so at -10 its right edge just reaches 0 and nothing shows, while at
    // -9 one column does. The open entry is an untextured colour quad that an image cannot join,
    // so the entry count tells whether the image was skipped.
    s.x = -10;
    s.setMatrixDirty();
    drawQuad(s, 10, 10);
    EXPECT_EQ(g->getEntryCount(), 1);
    s.x = -9;
    s.setMatrixDirty();
    drawQuad(s, 10, 10);
    EXPECT_EQ(g->getEntryCount(), 2);

    // Neither a missing frame nor a quad of zero width adds an entry.
    s.setImageFrame(nullptr);
    drawQuad(s, 10, 10);
    s.setImageFrame(frame(4, 4));
    drawQuad(s, 0, 10);
    EXPECT_EQ(g->getEntryCount(), 2);
    g->endFrame();
}

TEST_F(GraphicsTest, TrimmedFramesDrawTheirRegionAtItsOffset)
{
    auto data = renderer->createTextureData("t", 1, 64, 64, false);
    // A 20 x 10 picture trimmed to a 8 x 4 region that sat at (5, 3).
    auto trimmed =
        std::make_shared<ImageFrame>(data, RectI{0, 0, 8, 4}, PointI{5, 3}, PointI{8, 4}, PointI{20, 10});
    Drawable s;
    s.setImageFrame(trimmed);
    s.x = 100;
    s.setMatrixDirty();
    ASSERT_TRUE(g->beginFrame());
    // The quad has the full 20 x 10 size of the untrimmed picture. Drawing narrows it to the
    // region: x runs from 100 + 5 = 105 to 105 + 8 = 113, and y from 3 to 3 + 4 = 7.
    drawQuad(s, 20, 10);
    s.setFlipHorizontal(true);
    drawQuad(s, 20, 10);
    g->endFrame();
    const BatchVertex* v = vertices();
    EXPECT_FLOAT_EQ(v[0].x, 105.0f);
    EXPECT_FLOAT_EQ(v[0].y, 3.0f);
    EXPECT_FLOAT_EQ(v[2].x, 113.0f);
    EXPECT_FLOAT_EQ(v[2].y, 7.0f);
    // The texture rectangle is the region's within the 64 x 64 data.
    EXPECT_FLOAT_EQ(v[2].u, 8.0f / 64.0f);
    // Flipped, the offset is mirrored: 20 - 5 - 8 = 7.
    EXPECT_FLOAT_EQ(v[4].x, 107.0f);
    // Flipping swaps the texture coordinates, not the corners: vertex 4 is still the left one on
    // screen but reads the region's right edge.
    EXPECT_FLOAT_EQ(v[4].u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(v[5].u, 0.0f);
}

TEST_F(GraphicsTest, TileRectanglesAndFlipsMapTextureCoordinates)
{
    Drawable s;
    s.setImageFrame(frame(16, 16));
    s.setTileRect(RectF{0, 0, 2, 2});
    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 10, 10); // fills its texture: wraps (mirrored by the device)
    // Tiling stays at 2 x 2 from above. The frame starts at u = 16 / 32 = 0.5 and is 0.5 wide, so
    // two tiles end at 0.5 + 2 x 0.5 = 1.5. In v it starts at 0 and ends at 2 x 0.5 = 1.0.
    s.setImageFrame(frame(32, 32, true, RectI{16, 0, 16, 16}));
    drawQuad(s, 10, 10); // part of a larger texture: the frame's rectangle scaled
    s.setTileRect(RectF{0, 0, 1, 1});
    s.setFlipVertical(true);
    drawQuad(s, 10, 10);
    g->endFrame();
    const BatchVertex* v = vertices();
    EXPECT_FLOAT_EQ(v[2].u, 2.0f);
    EXPECT_FLOAT_EQ(v[2].v, 2.0f);
    EXPECT_FLOAT_EQ(v[4].u, 0.5f);
    EXPECT_FLOAT_EQ(v[6].u, 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(v[6].v, 1.0f);
    EXPECT_FLOAT_EQ(v[8].u, 0.5f);
    // Flipped vertically, the top edge reads the frame's bottom, v = 0.5, and the bottom left
    // corner, vertex 11, reads v = 0.
    EXPECT_FLOAT_EQ(v[8].v, 0.5f);
    EXPECT_FLOAT_EQ(v[11].v, 0.0f);
}

// A sprite that only moves has its vertices written straight from its quad: each corner
// moved and, for a frame within a larger texture, its coordinates mapped into the frame. A
// colour other than white takes the general loop, which must agree on all but the colour.
TEST_F(GraphicsTest, MovedSpritesWriteEveryCornerOfTheirFrame)
{
    struct Case
    {
        const char* name;
        RectI frameRect; // within a 64 x 64 texture
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        {"whole texture", {0, 0, 64, 64}, 0.0f, 0.0f, 1.0f, 1.0f},
        {"atlas frame", {16, 8, 16, 16}, 0.25f, 0.125f, 0.5f, 0.375f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(g->beginFrame());
        Drawable s;
        s.setImageFrame(frame(64, 64, true, c.frameRect));
        // Fractions that a float holds exactly. The corners, such as 100.25 + 10, and the
        // sixteenths used as texture coordinates are exact too, so the test can compare with
        // EXPECT_EQ and leave no room for the two ways of writing to differ.
        s.x = 100.25f;
        s.y = 50.5f;
        s.setMatrixDirty();
        drawQuad(s, 10, 12);
        s.setColor(Color(1.0f, 0.5f, 1.0f, 1.0f)); // half red
        drawQuad(s, 10, 12);
        g->endFrame();
        const BatchVertex* v = vertices();
        // Corners run top left, top right, bottom right, bottom left.
        const float xs[] = {100.25f, 110.25f, 110.25f, 100.25f};
        const float ys[] = {50.5f, 50.5f, 62.5f, 62.5f};
        const float us[] = {c.u0, c.u1, c.u1, c.u0};
        const float vs[] = {c.v0, c.v0, c.v1, c.v1};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, xs[i]) << c.name << " corner " << i;
            EXPECT_EQ(v[i].y, ys[i]) << c.name << " corner " << i;
            EXPECT_EQ(v[i].u, us[i]) << c.name << " corner " << i;
            EXPECT_EQ(v[i].v, vs[i]) << c.name << " corner " << i;
            EXPECT_EQ(v[i].color, 0xFFFFFFFFu) << c.name << " corner " << i;
            const BatchVertex& tinted = v[4 + i];
            EXPECT_EQ(tinted.x, v[i].x) << c.name << " corner " << i;
            EXPECT_EQ(tinted.y, v[i].y) << c.name << " corner " << i;
            EXPECT_EQ(tinted.u, v[i].u) << c.name << " corner " << i;
            EXPECT_EQ(tinted.v, v[i].v) << c.name << " corner " << i;
            // Packed as alpha, red, green, blue from the highest byte down; red 0.5 becomes 0x80.
            EXPECT_EQ(tinted.color, 0xFF80FFFFu) << c.name << " corner " << i;
        }
    }
}

// A moved sprite is drawn whole while it lies inside the clip rectangle, touching edges
// included, is cut where it crosses an edge, and draws nothing when it only touches the
// rectangle from outside.
TEST_F(GraphicsTest, MovedSpritesAreDrawnWholeCutOrNotAtTheClipsEdges)
{
    // Spans x from 100 to 300 and y from 100 to 200. A 10 x 12 sprite at (290, 188) therefore ends
    // exactly on the right and bottom edges, and one at (90, 150) ends at x = 100 without
    // entering. At x = 95 half its width is cut off, leaving 5.
    const RectF clip{100, 100, 200, 100};
    struct Case
    {
        const char* name;
        float x, y;     // of a 10 x 12 sprite
        RectF expected; // the bounds of its vertices; empty for none
    };
    const Case cases[] = {
        {"inside at the top left", 100, 100, {100, 100, 10, 12}},
        {"inside at the bottom right", 290, 188, {290, 188, 10, 12}},
        {"across the left edge", 95, 150, {100, 150, 5, 12}},
        {"across the right edge", 295, 150, {295, 150, 5, 12}},
        {"across the top edge", 150, 95, {150, 100, 10, 7}},
        {"across the bottom edge", 150, 195, {150, 195, 10, 5}},
        {"touching the left edge outside", 90, 150, {}},
        {"touching the right edge outside", 300, 150, {}},
        {"touching the top edge outside", 150, 88, {}},
        {"touching the bottom edge outside", 150, 200, {}},
    };
    Drawable s;
    s.setImageFrame(frame(16, 16));
    for (const Case& c : cases) {
        renderer->draws.clear();
        ASSERT_TRUE(g->beginFrame());
        g->pushClipRect(clip);
        s.x = c.x;
        s.y = c.y;
        s.setMatrixDirty();
        drawQuad(s, 10, 12);
        g->popClip();
        g->endFrame();
        // Added up over all draws, so a sprite that produced no draw at all gives 0.
        int count = 0;
        for (const DrawEntry& draw : renderer->draws)
            count += draw.vertexCount;
        if (c.expected.width == 0.0f) {
            EXPECT_EQ(count, 0) << c.name;
            continue;
        }
        ASSERT_EQ(count, 4) << c.name;
        const BatchVertex* v = vertices();
        // The bounds are compared, not single corners, as a cut quad need not start at the same
        // corner as a whole one.
        float left = v[0].x, right = v[0].x, top = v[0].y, bottom = v[0].y;
        for (int i = 1; i < 4; ++i) {
            left = std::min(left, v[i].x);
            right = std::max(right, v[i].x);
            top = std::min(top, v[i].y);
            bottom = std::max(bottom, v[i].y);
        }
        const RectF drawn{left, top, right - left, bottom - top};
        EXPECT_TRUE(drawn == c.expected) << c.name << ": drawn at " << drawn.x << ", " << drawn.y << ", "
                                         << drawn.width << " x " << drawn.height;
    }
}

TEST_F(GraphicsTest, AlphaBlendingFollowsTheBlendModeAndTheData)
{
    struct Case
    {
        int blend;
        bool dataAlpha;
        float alpha;
        bool useAlpha;
        bool expected;
    };
    // Normal mode blends only if the data has alpha or the colour's alpha is below 1. The two copy
    // modes never blend here, even where the data has alpha, and additive blends with opaque data
    // too. With UseAlpha off nothing blends, whatever the mode.
    const Case cases[] = {
        {Renderer::BlendNormal, true, 1.0f, true, true},
        {Renderer::BlendNormal, false, 1.0f, true, false},
        {Renderer::BlendNormal, false, 0.5f, true, true},
        {Renderer::BlendCopyColor, true, 1.0f, true, false},
        {Renderer::BlendCopy, false, 1.0f, true, false},
        {Renderer::BlendAdditive, false, 1.0f, true, true},
        {Renderer::BlendAdditive, true, 1.0f, false, false},
    };
    for (const Case& c : cases) {
        renderer->draws.clear();
        Drawable s;
        s.setImageFrame(frame(4, 4, c.dataAlpha));
        s.setBlendMode(c.blend);
        s.setAlpha(c.alpha);
        s.setFlag(GraphicsSettings::UseAlpha, c.useAlpha);
        ASSERT_TRUE(g->beginFrame());
        drawQuad(s, 4, 4);
        g->endFrame();
        ASSERT_EQ(renderer->draws.size(), 1u);
        EXPECT_EQ(renderer->draws[0].alphaBlending, c.expected)
            << c.blend << " " << c.dataAlpha << " " << c.alpha;
        EXPECT_EQ(renderer->draws[0].blendMode, c.blend);
    }
}

TEST_F(GraphicsTest, OutlinesAreFivePointStripsThatAlwaysBlend)
{
    // The first entry is used once without blending...
    Drawable s;
    s.setImageFrame(frame(4, 4, false));
    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 4, 4);
    g->endFrame();
    ASSERT_FALSE(renderer->draws[0].alphaBlending);

    // ...and an outline in it next frame does not inherit that.
    renderer->draws.clear();
    s.setDrawStyle(GraphicsSettings::DrawLines);
    s.setColor32(Color(0.5f, 1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(g->beginFrame());
    drawQuad(s, 10, 10);
    g->drawLine(1, 2, 3, 4);
    g->endFrame();
    ASSERT_EQ(renderer->draws.size(), 2u);
    const DrawEntry& outline = renderer->draws[0];
    EXPECT_EQ(outline.kind, DrawEntry::KindLines);
    EXPECT_EQ(outline.primitive, DrawEntry::PrimitiveStrip);
    EXPECT_EQ(outline.vertexCount, 5);
    EXPECT_TRUE(outline.alphaBlending);
    EXPECT_FALSE(outline.texture);
    const BatchVertex* v = vertices();
    // The outline of a 10 x 10 quad runs from 0 to 9, one less than its size, so that the line
    // stays on the quad's last pixels. The fifth point repeats the first to close the strip.
    const float expected[5][2] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].color, 0x80FF0000u);
    }
    EXPECT_TRUE(renderer->draws[1].alphaBlending);
    // Outline and line are both line entries, but a strip and a list cannot share a draw. The
    // line's points follow the strip's five as vertices 5 and 6.
    EXPECT_EQ(renderer->draws[1].primitive, DrawEntry::PrimitiveList);
    EXPECT_EQ(v[6].x, 3.0f);
}

TEST_F(GraphicsTest, AFullBatchIsDrawnAndTheFrameGoesOnInAnEmptyOne)
{
    // 12 vertices and 18 indices: two quads fit (the index buffer keeps one index free).
    start(12);
    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    ASSERT_TRUE(g->beginFrame());
    for (int i = 0; i < 5; ++i) {
        s.x = static_cast<float>(10 * i);
        s.setMatrixDirty();
        drawQuad(s, 4, 4);
    }
    // Two batches of two quads went out; the fifth quad waits in the third.
    ASSERT_EQ(renderer->draws.size(), 2u);
    EXPECT_EQ(g->getEntryCount(), 1);
    EXPECT_EQ(vb().getCursor(), 4);
    g->drawLine(0, 0, 1, 1); // four vertices are still free
    g->clear();
    // The waiting quad, the line and the clear. With the two batches already sent, endFrame()
    // brings the draws to five.
    EXPECT_EQ(g->getEntryCount(), 3);
    EXPECT_TRUE(g->endFrame());
    ASSERT_EQ(renderer->draws.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(renderer->draws[i].indexCount, i < 2 ? 12 : 6) << i;
    // The last quad is the one at x = 40, at the start of its batch.
    EXPECT_EQ(renderer->draws[2].firstVertex, 0);
    EXPECT_EQ(vertices()[0].x, 40.0f);

    // What not even an empty batch holds is dropped, and the frame goes on.
    ASSERT_TRUE(g->beginFrame());
    // Thirteen vertices exceed the buffer of 12, and 18 indices exceed the usable 17. Callers must
    // be ready for a null entry. Twelve vertices without indices fit exactly, which also shows
    // that the refused requests used up no room.
    EXPECT_EQ(g->allocateEntry(13, 0), nullptr);
    EXPECT_EQ(g->allocateEntry(4, 18), nullptr);
    EXPECT_NE(g->allocateEntry(12, 0), nullptr);
    g->endFrame();
}

TEST_F(GraphicsTest, FiftyThousandSpritesOfOneFrameAllReachTheRenderer)
{
    // The default batch holds 9,999 quads.
    auto f = frame(8, 8);
    Drawable s;
    s.setImageFrame(f);
    auto quad = std::make_shared<Quad>(RectF{0, 0, 8, 8});
    constexpr int Sprites = 50000;
    ASSERT_TRUE(g->beginFrame());
    for (int i = 0; i < Sprites; ++i) {
        // Rows of 1000 keep each 8 x 8 sprite on the screen, as a sprite wholly outside would be
        // skipped and missing from the count.
        s.x = static_cast<float>(i % 1000);
        s.y = static_cast<float>(i / 1000);
        s.setMatrixDirty();
        g->setSprite(s, quad);
        g->draw();
    }
    EXPECT_TRUE(g->endFrame());
    long quads = 0;
    for (const DrawEntry& d : renderer->draws)
        quads += d.indexCount / 6;
    EXPECT_EQ(quads, Sprites);
    // Five batches of 9,999 quads make 49,995, which leaves 5 quads for a sixth.
    EXPECT_EQ(renderer->draws.size(), 6u);
    // The last sprite is the last quad of the last batch.
    const DrawEntry& last = renderer->draws.back();
    const BatchVertex& corner = vertices()[last.firstVertex + last.vertexCount - 4];
    EXPECT_EQ(corner.x, static_cast<float>((Sprites - 1) % 1000));
    EXPECT_EQ(corner.y, static_cast<float>((Sprites - 1) / 1000));
}

TEST_F(GraphicsTest, AFlushInANestedFrameDrawsTheOuterEntriesFirstIntoTheirOwnTarget)
{
    // Notes the target each draw went to.
    class TargetRecorder : public RecordingRenderer
    {
    public:
        void draw(const DrawEntry& entry) override
        {
            // The base records the draw first; the target current at that moment is then stored at
            // the same position as its entry in draws.
            RecordingRenderer::draw(entry);
            targets.push_back(getCurrentTarget().get());
        }
        std::vector<const iRenderTarget*> targets;
    };
    auto recorder = std::make_shared<TargetRecorder>();
    recorder->setBatchVertexCount(12);
    ASSERT_EQ(recorder->init(), 0);
    std::shared_ptr<Graphics> screen = recorder->getScreenGraphics();
    auto data = recorder->createRenderTargetData("inner", 32, 32, true, true);
    auto target = std::dynamic_pointer_cast<iRenderTarget>(data);
    ASSERT_TRUE(target);
    std::shared_ptr<Graphics> inner = target->createGraphics();

    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    auto quad = std::make_shared<Quad>(RectF{0, 0, 4, 4});
    ASSERT_TRUE(screen->beginFrame());
    screen->setSprite(s, quad);
    screen->draw();
    ASSERT_TRUE(inner->beginFrame());
    // The screen's quad and the first inner quad fill the batch, so the second inner quad forces a
    // flush. The outer entry has to go out as well, because its vertices lie in the buffer that is
    // about to be reused. It goes first, into the back buffer, and the inner target must then be
    // selected again for the rest.
    for (int i = 0; i < 3; ++i) {
        inner->setSprite(s, quad);
        inner->draw();
    }
    EXPECT_TRUE(inner->endFrame());
    screen->setSprite(s, quad);
    screen->draw();
    EXPECT_TRUE(screen->endFrame());

    // Screen quad, then the inner target's first quad (the batch was full), then the inner
    // target's other two, then the screen's second quad.
    ASSERT_EQ(recorder->targets.size(), 4u);
    EXPECT_EQ(recorder->targets[0], recorder->getBackBufferTarget().get());
    EXPECT_EQ(recorder->targets[1], target.get());
    EXPECT_EQ(recorder->targets[2], target.get());
    EXPECT_EQ(recorder->targets[3], recorder->getBackBufferTarget().get());
    long quads = 0;
    for (const DrawEntry& d : recorder->draws)
        quads += d.indexCount / 6;
    EXPECT_EQ(quads, 5);
}

TEST_F(GraphicsTest, IndexedDrawsStartAnEmptyBatchWhereSixteenBitIndicesEnd)
{
    start(70000);
    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    ASSERT_TRUE(g->beginFrame());
    // Moves the write position so that the test need not fill the buffer first. The buffer has
    // 70000 vertices, so it is not full at this point: only the range of a 16-bit index, up to
    // 65535, can force a new batch.
    vb().setCursor(65532);
    drawQuad(s, 4, 4); // vertices 65532 to 65535: the last ones an index reaches
    EXPECT_EQ(g->getEntry(0).firstVertex, 65532);
    drawQuad(s, 4, 4);
    // The first quad went out; the second starts the next batch.
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(g->getEntry(0).firstVertex, 0);
    g->drawLine(0, 0, 1, 1); // unindexed
    EXPECT_EQ(g->getEntryCount(), 2);
    g->endFrame();
    EXPECT_EQ(renderer->draws.size(), 3u);
}

TEST_F(GraphicsTest, MissingBuffersMarkTheDeviceLost)
{
    // Never initialised, so it has no buffers. beginFrame() reports that by failing and marking
    // the device lost, and endFrame() after such a failed begin returns false.
    auto bare = std::make_shared<RecordingRenderer>();
    Graphics graphics(std::make_shared<LostTarget>(), bare.get());
    EXPECT_FALSE(graphics.beginFrame());
    EXPECT_TRUE(bare->isDeviceLost());
    EXPECT_FALSE(graphics.endFrame());

    // With the device lost, a quad's vertices are written but not its indices.
    renderer->setDeviceLost();
    Drawable s;
    s.setDrawStyle(GraphicsSettings::DrawColor);
    // Still succeeds with the device lost, as this renderer does have its buffers. The loss shows
    // in the missing indices and in endFrame(), which submits nothing.
    ASSERT_TRUE(g->beginFrame());
    // A marker that no index of a first quad can have, since these lie between 0 and 3. If it is
    // still there after the draw, no index was written.
    ib().indices()[0] = 777;
    drawQuad(s, 4, 4);
    EXPECT_EQ(g->getEntryCount(), 1);
    EXPECT_EQ(ib().indices()[0], 777);
    EXPECT_FALSE(g->endFrame());
    EXPECT_TRUE(renderer->draws.empty());
}

TEST_F(GraphicsTest, EntryListGrowsPastItsFirstTwenty)
{
    // Two frames with textures of their own, used in turn, so that no two neighbouring quads merge
    // and 45 quads need 45 entries.
    auto a = frame(4, 4);
    auto b = frame(4, 4);
    Drawable s;
    ASSERT_TRUE(g->beginFrame());
    for (int i = 0; i < 45; ++i) {
        s.setImageFrame(i % 2 ? a : b);
        drawQuad(s, 4, 4);
    }
    EXPECT_EQ(g->getEntryCount(), 45);
    g->endFrame();
    EXPECT_EQ(renderer->draws.size(), 45u);
}

TEST_F(GraphicsTest, ShadersComeFromTheSettingsOrTheStack)
{
    auto own = renderer->createShader();
    auto inherited = renderer->createShader();
    EXPECT_FALSE(g->currentShader());
    g->pushShader(inherited);
    EXPECT_EQ(g->currentShader(), inherited);
    // The context's own shader wins over the one on the stack, which applies only while none is
    // set. reset() clears the own one.
    g->setShader(own);
    EXPECT_EQ(g->currentShader(), own);
    g->popShader();
    g->reset();
    EXPECT_FALSE(g->getShader());
}

TEST_F(GraphicsTest, FillRectUsesTheTransformAndTheEffectiveColour)
{
    g->reset();
    g->setColor32(Color(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(g->beginFrame());
    g->pushTranslate(10, 20);
    g->pushAlpha(0.5f);
    g->fillRect(RectF{0, 0, 5, 5});
    // An empty rectangle adds no draw of its own.
    g->fillRect(RectF{0, 0, 0, 5});
    g->popColor();
    g->popTransform();
    EXPECT_TRUE(g->endFrame());
    ASSERT_EQ(renderer->draws.size(), 1u);
    EXPECT_FALSE(renderer->draws[0].texture);
    // The colour is opaque, but the pushed alpha of 0.5 makes the effective one translucent, and
    // that is what turns blending on. In the packed colour it shows as 0x80 above full blue.
    EXPECT_TRUE(renderer->draws[0].alphaBlending);
    const BatchVertex* v = vertices();
    EXPECT_EQ(v[0].x, 10.0f);
    EXPECT_EQ(v[2].y, 25.0f);
    EXPECT_EQ(v[0].color, 0x800000FFu);
}

// drawSprite draws as setSprite and draw do, takes the settings over the same way, and lends
// the quad for that draw only: no reference kept, the context's own quad back afterwards.
TEST_F(GraphicsTest, DrawSpriteDrawsLikeSetSpriteAndKeepsNoQuad)
{
    struct Case
    {
        const char* what;
        float x, y, rotation;
        Color color;
        bool flip;
    };
    const Case cases[] = {
        {"moved", 10, 20, 0, Color::White, false},
        {"rotated", 30, 40, 0.5f, Color::White, false},
        {"tinted and flipped", 5, 5, 0, Color(0.5f, 1.0f, 0.25f, 1.0f), true},
    };
    const auto image = frame(16, 8);
    for (const Case& c : cases) {
        Drawable s;
        s.x = c.x;
        s.y = c.y;
        s.setRotation(c.rotation);
        s.setColor32(c.color);
        s.setFlipHorizontal(c.flip);
        s.setImageFrame(image);
        const auto quad = std::make_shared<Quad>(RectF{0, 0, 16, 8});
        BatchVertex expected[4];
        ASSERT_TRUE(g->beginFrame());
        g->setSprite(s, quad);
        g->draw();
        g->endFrame();
        const BatchVertex* v = vertices();
        // Copied because the next frame writes over the same vertices, and v would then show the
        // second draw.
        std::copy(v, v + 4, expected);

        // Gives the context a quad of its own to get back after the draw. It also releases the
        // quad that setSprite() held, so the use count of 1 checked below tells about drawSprite()
        // alone.
        g->setQuadRect(RectF{0, 0, 3, 3});
        const Quad* own = g->getSourceQuad();
        ASSERT_TRUE(g->beginFrame());
        g->drawSprite(s, *quad);
        g->endFrame();
        v = vertices();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v[i].x, expected[i].x) << c.what << " " << i;
            EXPECT_EQ(v[i].y, expected[i].y) << c.what << " " << i;
            EXPECT_EQ(v[i].color, expected[i].color) << c.what << " " << i;
            EXPECT_EQ(v[i].u, expected[i].u) << c.what << " " << i;
        }
        EXPECT_EQ(quad.use_count(), 1) << c.what;
        EXPECT_EQ(g->getSourceQuad(), own) << c.what;
        EXPECT_EQ(g->getColor(), s.getColor()) << c.what;
        EXPECT_EQ(g->getImageFrame(), image) << c.what;
    }
}

TEST_F(GraphicsTest, ResetQuadToFrameCoversTheUntrimmedSize)
{
    auto data = renderer->createTextureData("t", 1, 64, 64, false);
    auto trimmed =
        std::make_shared<ImageFrame>(data, RectI{0, 0, 8, 4}, PointI{5, 3}, PointI{8, 4}, PointI{20, 10});
    g->resetQuadToFrame(trimmed);
    EXPECT_EQ(g->getImageFrame(), trimmed);
    // The quad covers the untrimmed 20 x 10 picture from (0, 0), not the 8 x 4 region. The offset
    // of (5, 3) stays out of it, since drawing applies the offset itself and would otherwise count
    // it twice.
    EXPECT_EQ(g->getSourceQuad()->getBoundingRect(), (RectF{0, 0, 20, 10}));
}

} // namespace
} // namespace Ovra
