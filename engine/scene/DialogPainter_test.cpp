// The nine-piece painter: its description, the resolving of its pieces, fitting, image making,
// software composition checked pixel by pixel, and its Lua class and factory.
#include "scene/DialogPainter.h"

#include "lua/ObjectFactory.h"
#include "render/iRenderTarget.h"
#include "scene/CuvPainter.h"
#include "testing/PainterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Ovra {
namespace {

using Testing::nearARGB;

// Packed ARGB, fully opaque and different from one another, so a single pixel tells which piece
// was painted there.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kYellow = 0xFFFFFF00u;
constexpr uint32_t kGray = 0xFF404040u;
constexpr uint32_t kCyan = 0xFF00FFFFu;
constexpr uint32_t kMagenta = 0xFFFF00FFu;
constexpr uint32_t kMaroon = 0xFF800000u;
constexpr uint32_t kOlive = 0xFF008000u;

// The base fixture turns a Lua table text into a painter (makePainter), makes and paints an image
// (paintNew) and serves the images added by name. Tests therefore state a description and a size,
// then probe pixels or getters.
class DialogPainterTest : public Testing::PainterFixture
{
protected:
    // Corners 16 × 12, top and bottom edges 10 × 8, left and right edges 6 × 10, a centre
    // 30 × 30, each a colour of its own, in the section "ui".
    void addNinePieces()
    {
        // Corners are larger than the neighbouring edges are thick (16 against 6, 12 against 8).
        // The limits of corner, edge and centre thus fall on different pixels, and a mix-up of two
        // sizes shows.
        addSolid("tl:ui", 16, 12, kRed);
        addSolid("t:ui", 10, 8, kGreen);
        addSolid("tr:ui", 16, 12, kBlue);
        addSolid("l:ui", 6, 10, kYellow);
        addSolid("c:ui", 30, 30, kGray);
        addSolid("r:ui", 6, 10, kCyan);
        addSolid("bl:ui", 16, 12, kMagenta);
        addSolid("b:ui", 10, 8, kMaroon);
        addSolid("br:ui", 16, 12, kOlive);
    }
    // The position in the list decides the role, row by row from the top-left: index 4 is the
    // centre and index 8 the bottom-right corner.
    static constexpr const char* kNinePieces =
        "{ section = 'ui', images = { 'tl', 't', 'tr', 'l', 'c', 'r', 'bl', 'b', 'br' } }";
};

// A fitted width is the two corners plus a whole number of tiles, rounded up: for 100 that is 32 +
// ceil((100 - 32) / 10) * 10 = 32 + 70 = 102. A width of 102 is already such a sum and stays.
TEST_F(DialogPainterTest, FittingAddsWholeEdgeTilesToTheCorners)
{
    addSolid("corner:ui", 16, 16, kRed);
    addSolid("top:ui", 10, 8, kGreen);
    addSolid("side:ui", 8, 8, kYellow);
    addSolid("middle:ui", 20, 20, kGray);
    const auto corners =
        makePainter<DialogPainter>("{ section = 'ui', images = { 'corner', 'top', 'corner' } }");
    // Here the left and right edges, 8 wide each, take the place of the corners and the centre is
    // the tile: 50 becomes 16 + ceil(34 / 20) * 20 = 56.
    const auto edges =
        makePainter<DialogPainter>("{ section = 'ui', images = { '', '', '', 'side', 'middle', 'side' } }");
    const auto bare = makePainter<DialogPainter>("{}");
    struct Case
    {
        // Not owning: the shared pointers above must stay in scope as long as the table is used.
        DialogPainter* painter;
        bool width;
        float asked;
        float fitted;
    };
    // The heights of the corner painter have no side tile to count in, so 10 is only raised to the
    // corner's 16 and 40 is kept. A painter without pieces returns what it was asked, fractions
    // included.
    const Case cases[] = {
        {corners.get(), true, 100, 102},
        {corners.get(), true, 102, 102},
        // The top edge is not narrower than 5: nothing is added to the corners.
        {corners.get(), true, 5, 32},
        // ceil(-1.2) = -1: a width below the corners takes a tile away.
        {corners.get(), true, 20, 22},
        {corners.get(), false, 10, 16},
        {corners.get(), false, 40, 40},
        {edges.get(), true, 50, 56},
        {bare.get(), true, 123.4f, 123.4f},
        {bare.get(), false, 7, 7},
    };
    for (const Case& c : cases) {
        const float fitted = c.width ? c.painter->fitWidth(c.asked) : c.painter->fitHeight(c.asked);
        EXPECT_FLOAT_EQ(fitted, c.fitted) << (c.width ? "width " : "height ") << c.asked;
    }
}

// First the bounds, then the two colours, then descriptions that are no tables, and last the
// centring flag. Each case reads a fresh painter, so no value carries over from the one before.
TEST_F(DialogPainterTest, DescriptionKeysAndBoundsReaders)
{
    struct Case
    {
        const char* description;
        bool hasBounds;
        PainterBounds bounds;
    };
    // Positions stand for left, right, top, bottom, in that order. In the third case offsetLeft =
    // 3.9 wins over the 5 and gives 3, 'x' gives 0 for right, top is missing and gives 0, and -2.7
    // gives -2. Without a usable bounds table, positions count only when a numeric offset key lets
    // the description itself serve as bounds.
    const Case cases[] = {
        {"{ bounds = { 4, 6, 8, 10 } }", true, {4, 6, 8, 10}},
        {"{ offsetTop = 8 }", true, {0, 0, 8, 0}},
        // Keys before positions; numbers truncated toward zero; strings are no numbers.
        {"{ bounds = { 5, 'x', offsetLeft = 3.9, offsetBottom = -2.7 } }", true, {3, 0, 0, -2}},
        // The description's own positions count too.
        {"{ offsetTop = 8, 1, 2, 3, 4 }", true, {1, 2, 8, 4}},
        {"{ bounds = 5, offsetRight = 2 }", true, {0, 2, 0, 0}},
        // The first offset key present decides.
        {"{ offsetLeft = 'x', offsetTop = 8 }", false, {}},
        {"{ 1, 2, 3, 4 }", false, {}},
    };
    for (const Case& c : cases) {
        const auto painter = makePainter<DialogPainter>(c.description);
        // Fatal on purpose: the code below dereferences the bounds, which are null when the
        // description sets none.
        ASSERT_EQ(painter->getBounds() != nullptr, c.hasBounds) << c.description;
        if (!c.hasBounds)
            continue;
        const PainterBounds& b = *painter->getBounds();
        EXPECT_EQ(b.offsetLeft, c.bounds.offsetLeft) << c.description;
        EXPECT_EQ(b.offsetRight, c.bounds.offsetRight) << c.description;
        EXPECT_EQ(b.offsetTop, c.bounds.offsetTop) << c.description;
        EXPECT_EQ(b.offsetBottom, c.bounds.offsetBottom) << c.description;
    }

    struct ColorCase
    {
        const char* description;
        uint32_t center;
        uint32_t clear;
    };
    // The centre takes its alpha from centerAlpha and its other channels from centerColor, each
    // white and opaque by default. 0.5 * 255 = 127.5 rounds to 0x80 and 0.25 * 255 = 63.75 to
    // 0x40. A numeric string counts as a number, a table gives 0 and true gives full alpha.
    // Channels left out of a colour table are 0xFF, so { g = 0 } is magenta.
    const ColorCase colors[] = {
        {"{ centerAlpha = 0.5 }", 0x80FFFFFFu, 0xFFFFFFFFu},
        {"{ centerAlpha = '0.25' }", 0x40FFFFFFu, 0xFFFFFFFFu},
        {"{ centerAlpha = {} }", 0x00FFFFFFu, 0xFFFFFFFFu},
        {"{ centerAlpha = true }", 0xFFFFFFFFu, 0xFFFFFFFFu},
        // A colour's own alpha never reaches the centre colour.
        {"{ centerColor = 0x20FF0000, centerAlpha = 0.5 }", 0x80FF0000u, 0xFFFFFFFFu},
        {"{ centerColor = { g = 0 } }", 0xFFFF00FFu, 0xFFFFFFFFu},
        {"{ clearColor = 'red', centerColor = 'blue' }", 0xFF0000FFu, 0xFFFF0000u},
        {"{ clearColor = { a = 0, r = 0, g = 0 } }", 0xFFFFFFFFu, 0xFF0000FFu},
    };
    for (const ColorCase& c : colors) {
        const auto painter = makePainter<DialogPainter>(c.description);
        // The getter reports the clear colour with full alpha even for a = 0; the alpha is dropped
        // only when the image is cleared.
        EXPECT_EQ(painter->getCenterColor().packed, c.center) << c.description;
        EXPECT_EQ(painter->getClearColor().packed, c.clear) << c.description;
    }
    // Anything but a table is an empty description.
    for (const char* description : {"nil", "5", "'images'"}) {
        const auto painter = makePainter<CuvPainter>(description);
        EXPECT_TRUE(painter->getImageNames().empty()) << description;
        EXPECT_FALSE(painter->getBounds()) << description;
    }
    // Only a real boolean switches this on. A 1 counts as true in Lua but not here, unlike the
    // argument of setUseSoftwarePainting.
    EXPECT_TRUE(makePainter<DialogPainter>("{ centerImages = true }")->getCenterImages());
    EXPECT_FALSE(makePainter<DialogPainter>("{ centerImages = 1 }")->getCenterImages());
}

// The image is 100 × 60, a size that no tile divides evenly, so the last tile has to be cut in
// each direction. Probes come in pairs on both sides of a border to catch a shift by one pixel.
TEST_F(DialogPainterTest, NinePiecesAreComposedInSoftware)
{
    addNinePieces();
    const auto painter = makePainter<DialogPainter>(kNinePieces);
    const FramePtr frame = paintNew(*painter, 100, 60);
    // A successful paint clears the flag; a caller can thus skip painting until something changes.
    EXPECT_FALSE(painter->needsRepaint());
    struct Case
    {
        int x, y;
        uint32_t expected;
        const char* what;
    };
    // The top edge fills x 16 to 83: six whole tiles reach 76 and the seventh keeps 8 of its 10
    // pixels. The left edge fills y 12 to 47, its fourth tile cut to 6 rows. The centre ends where
    // the edges begin, at 100 - 6 = 94 and 60 - 8 = 52, not at the corners.
    const Case cases[] = {
        {0, 0, kRed, "top-left corner"},
        {15, 11, kRed, "the corner covers exactly its size"},
        {99, 0, kBlue, "top-right corner"},
        {0, 59, kMagenta, "bottom-left corner"},
        {99, 59, kOlive, "bottom-right corner"},
        {16, 0, kGreen, "top edge from the corner on"},
        {83, 7, kGreen, "the last top tile is cut where the corner begins"},
        {84, 7, kBlue, "top-right corner"},
        {3, 12, kYellow, "left edge below the corner"},
        {5, 47, kYellow, "the last left tile is cut above the corner"},
        {5, 48, kMagenta, "bottom-left corner"},
        {96, 30, kCyan, "right edge"},
        {50, 52, kMaroon, "bottom edge"},
        {16, 12, kGray, "centre inside the edges"},
        {93, 30, kGray, "centre tiles cut at the right"},
        {94, 30, kCyan, "right edge next to the centre"},
        {50, 51, kGray, "centre tiles cut at the bottom"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(nearARGB(pixel(frame, c.x, c.y), c.expected)) << c.what << " at " << c.x << "," << c.y;
}

// Clearing writes the colour channels but alpha 0: b = 0.5 gives 0x80, so the band reads
// 0x00000080 although a is 1.
TEST_F(DialogPainterTest, ClearedPixelsAreTransparentWhateverTheClearColorSays)
{
    // No pieces: the bounds leave a band of cleared pixels around the centre colour.
    const auto painter = makePainter<DialogPainter>("{ clearColor = { a = 1, r = 0, g = 0, b = 0.5 }, "
                                                    "centerColor = 'red', bounds = { 10, 10, 10, 10 } }");
    const FramePtr frame = paintNew(*painter, 40, 30);
    EXPECT_EQ(pixel(frame, 2, 2), 0x00000080u);
    EXPECT_EQ(pixel(frame, 39, 29), 0x00000080u);
    // The colour covers x 10 to 29 and y 10 to 19 of the 40 × 30 image. These are its first and
    // last pixel, and x = 30 below is the first one outside.
    EXPECT_EQ(pixel(frame, 10, 10), kRed);
    EXPECT_EQ(pixel(frame, 29, 19), kRed);
    EXPECT_EQ(pixel(frame, 30, 19), 0x00000080u);

    // Without bounds or pieces the centre colour fills everything, alpha included.
    const auto halfWhite = makePainter<DialogPainter>("{ centerAlpha = 0.5 }");
    const FramePtr filled = paintNew(*halfWhite, 8, 6);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{7, 5}, std::pair{3, 2}})
        EXPECT_EQ(pixel(filled, x, y), 0x80FFFFFFu) << x << "," << y;

    // A semi-transparent piece on cleared pixels keeps its alpha; its colour mixes with the clear colour.
    addSolid("glass:ui", 4, 4, 0x80FF0000u);
    // A left bound of 20 lies beyond the 8-pixel image, so the centre area is empty and its
    // default white cannot cover the pixels around the glass. About half of red's 255 over black
    // remains, hence the near comparison.
    const auto glass = makePainter<DialogPainter>(
        "{ section = 'ui', images = { 'glass' }, clearColor = 'black', bounds = { 20 } }");
    const FramePtr mixed = paintNew(*glass, 8, 8);
    EXPECT_TRUE(nearARGB(pixel(mixed, 1, 1), 0x807E0000u));
}

// A pixel's colour gives its place in the tile, so each probe shows which source column and row
// landed there. With 30 columns and 10 rows both numbers fit in a byte.
TEST_F(DialogPainterTest, CenteredTilesBeginHalfAnOverhangBeforeTheArea)
{
    // Each pixel of the centre piece tells its own column (red) and row (green).
    addImage("grid:ui", 30, 10,
             [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8; });
    const auto column = [](uint32_t argb) { return int(argb >> 16 & 0xFF); };
    const auto row = [](uint32_t argb) { return int(argb >> 8 & 0xFF); };
    const char* description =
        "{ section = 'ui', images = { '', '', '', '', 'grid' }, bounds = { 0, 0, 0, 0 }, "
        "centerImages = %s }";
    // Filled twice from the same format, once for each value of centerImages; everything else in
    // the two descriptions is equal.
    char text[200];
    std::snprintf(text, sizeof text, description, "true");
    const FramePtr centered = paintNew(*makePainter<DialogPainter>(text), 100, 25);
    // 100 wide in tiles of 30: 20 over, so the first tile starts 10 before the area and four
    // tiles cover it; 25 high in rows of 10: 5 over, the first row starts 2 above.
    struct Case
    {
        int x, y, column, row;
    };
    // Source column is (x + 10) mod 30 and row (y + 2) mod 10: x = 19 gives 29, the tile's last
    // column, and x = 20 starts the next at 0. For x = 99, 109 mod 30 = 19. Half of the 5 rows
    // over is 2.5, cut to 2, so y = 24 gives 26 mod 10 = 6.
    for (const Case& c : {Case{0, 0, 10, 2}, Case{19, 7, 29, 9}, Case{20, 8, 0, 0}, Case{80, 24, 0, 6},
                          Case{99, 10, 19, 2}}) {
        const uint32_t p = pixel(centered, c.x, c.y);
        EXPECT_EQ(column(p), c.column) << c.x << "," << c.y;
        EXPECT_EQ(row(p), c.row) << c.x << "," << c.y;
    }

    std::snprintf(text, sizeof text, description, "false");
    const FramePtr plain = paintNew(*makePainter<DialogPainter>(text), 100, 25);
    // Without centring the tiles start at the area's own corner, so the offsets drop out: x = 89
    // is column 29, x = 90 is column 0 and x = 99 is column 9.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{89, 9, 29, 9}, Case{90, 10, 0, 0}, Case{99, 24, 9, 4}}) {
        const uint32_t p = pixel(plain, c.x, c.y);
        EXPECT_EQ(column(p), c.column) << c.x << "," << c.y;
        EXPECT_EQ(row(p), c.row) << c.x << "," << c.y;
    }
}

// An image has two sizes: the pixels it is made of, scaled by builtFor over unit, and the size its
// frame reports, which stays in dialog units. Layout code can then ignore the scale.
TEST_F(DialogPainterTest, ImagesAreMadeAtTheWindowScaleAndReportTheDialogSize)
{
    addSolid("corner:ui", 16, 16, kRed);
    addSolid("top:ui", 10, 8, kGreen);
    const auto painter =
        makePainter<DialogPainter>("{ section = 'ui', images = { 'corner', 'top', 'corner' } }");
    const auto bare = makePainter<DialogPainter>("{}");
    struct Case
    {
        DialogPainter* painter;
        // A unit width of 0 marks a case without a window.
        int unitWidth;
        int builtForWidth;
        float width, height;
        int pixelWidth, pixelHeight;
    };
    // In the scaled corner case 100 becomes 200 pixels first and is fitted after that: ceil((200 -
    // 32) / 10) = 17 tiles, so 202. Fitting before scaling would give 204. The height has no side
    // tiles and is simply doubled.
    const Case cases[] = {
        // No window: scale 1.
        {bare.get(), 0, 0, 100.5f, 50, 101, 50},
        // The window's pixel size (1024 × 768) plays no part: only builtFor over unit does.
        {bare.get(), 1024, 1024, 100, 50, 100, 50},
        {bare.get(), 512, 1024, 100, 50, 200, 100},
        // Fitting adds tiles at the scaled size: 32 + 17 × 10.
        {painter.get(), 512, 1024, 100, 50, 202, 100},
        {bare.get(), 1024, 1024, 2048, 10, 2048, 10},
    };
    for (const Case& c : cases) {
        // Drops the window of the previous case, which would otherwise still set the scale when
        // this case wants none.
        window.reset();
        if (c.unitWidth)
            useWindow(c.unitWidth, c.unitWidth * 3 / 4, c.builtForWidth, c.builtForWidth * 3 / 4);
        const std::shared_ptr<Image> image = c.painter->createImage(c.width, c.height);
        ASSERT_TRUE(image) << c.pixelWidth;
        const FramePtr frame = image->getFrame(0);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->getData()->getWidth(), c.pixelWidth);
        EXPECT_EQ(frame->getData()->getHeight(), c.pixelHeight);
        EXPECT_EQ(frame->getRect(), (RectI{0, 0, c.pixelWidth, c.pixelHeight}));
        // The asked size rounded up, before scaling and fitting: the 202 × 100 pixel image still
        // reports 100 × 50, and 100.5 reports 101.
        const PointI reported{int(std::ceil(c.width)), int(std::ceil(c.height))};
        EXPECT_EQ(frame->getSize(), reported);
        EXPECT_EQ(frame->getFullSize(), reported);
        EXPECT_EQ(frame->getOffset(), (PointI{0, 0}));
        EXPECT_EQ(frame->getData()->getName(), utf8string("Painter background"));
        EXPECT_TRUE(frame->getData()->isTextureData());
    }

    // Above the largest texture after scaling, or without a renderer: no image.
    useWindow(512, 384, 1024, 768);
    EXPECT_FALSE(bare->createImage(1100, 10));
    EXPECT_FALSE(bare->createImage(10, 1025));
    EXPECT_TRUE(bare->createImage(1024, 10));
    sceneHost().renderer = nullptr;
    EXPECT_FALSE(bare->createImage(10, 10));
}

// The fixture's renderer records clears and draws, so this test follows the calls and the state
// left behind; no pixels are compared.
TEST_F(DialogPainterTest, WithoutSoftwarePaintingTheImageIsARenderTarget)
{
    const auto painter = makePainter<DialogPainter>("{ centerColor = 'red' }");
    painter->setUseSoftwarePainting(false);
    const std::shared_ptr<Image> image = painter->createImage(20, 10);
    ASSERT_TRUE(image);
    EXPECT_TRUE(std::dynamic_pointer_cast<iRenderTarget>(image->getFrame(0)->getData()));
    // Drawn through the renderer: the clear, then the centre colour over the whole image.
    renderer->init();
    EXPECT_TRUE(painter->paint(image->getFrame(0)));
    EXPECT_FALSE(painter->needsRepaint());
    ASSERT_FALSE(renderer->clears.empty());
    // The default clear colour is opaque white, but the renderer receives it with alpha 0,
    // matching the software path.
    EXPECT_EQ(renderer->clears.back().packed, 0x00FFFFFFu);
    ASSERT_FALSE(renderer->draws.empty());
    // The centre colour is the last thing drawn here, and it replaces pixels, so the copy mode is
    // what remains set.
    EXPECT_EQ(renderer->getBlendMode(), Renderer::BlendCopy);

    // A failed paint leaves the repaint pending.
    painter->setNeedsRepaint(true);
    EXPECT_FALSE(painter->paint(nullptr));
    EXPECT_TRUE(painter->needsRepaint());
}

// Pieces are looked up late, as name, colon and section ("a:ui"), and kept until the names or the
// section change. The same painter goes through all the steps, so each one starts from the state
// the last one left.
TEST_F(DialogPainterTest, PiecesResolveUnderTheSectionAndFollowNameChanges)
{
    addSolid("a:ui", 4, 4, kRed);
    addSolid("b:ui", 4, 4, kGreen);
    addSolid("c:ui", 4, 4, kBlue);
    addSolid("a:alt", 4, 4, kYellow);
    const auto painter = makePainter<DialogPainter>("{ section = 'ui', images = { 'a', '', 'b', 3 } }");
    // Reading the description loads nothing; the first getPiece below does, for the whole list at
    // once.
    EXPECT_FALSE(painter->imagesLoaded());
    EXPECT_EQ(painter->getPiece(0), images["a:ui"]->getFrame(0));
    EXPECT_FALSE(painter->getPiece(1)) << "an empty name leaves the piece absent";
    EXPECT_EQ(painter->getPiece(2), images["b:ui"]->getFrame(0));
    EXPECT_FALSE(painter->getPiece(4)) << "beyond the names";
    EXPECT_FALSE(painter->getPiece(-1));
    EXPECT_TRUE(painter->imagesLoaded());
    // A number in the list is turned into its text and keeps its place, so later positions do not
    // shift.
    EXPECT_EQ(painter->getImageNames()[3], utf8string("3"));

    // A section change reloads every piece at the next request.
    painter->setNeedsRepaint(false);
    painter->setSection("alt");
    EXPECT_TRUE(painter->needsRepaint());
    EXPECT_EQ(painter->getPiece(0), images["a:alt"]->getFrame(0));
    // The name "b" exists under "ui" but not under "alt". A null here shows that the old piece was
    // dropped and not kept as a fallback.
    EXPECT_FALSE(painter->getPiece(2));

    // New names from a second description replace the old pieces, however many there were.
    painter->readSetup(eval("{ section = 'ui', images = { 'c' } }"));
    EXPECT_EQ(painter->getPiece(0), images["c:ui"]->getFrame(0));
    EXPECT_EQ(painter->getPieces().size(), 1);
    EXPECT_FALSE(painter->getPiece(2));
    // A description without images keeps them.
    painter->readSetup(eval("{ centerColor = 'red' }"));
    EXPECT_EQ(painter->getPiece(0), images["c:ui"]->getFrame(0));

    // The hint dialog's way of swapping a corner.
    painter->readSetup(eval("{ images = { 'a', '', 'b', '', '', '', 'c', '', 'a' } }"));
    EXPECT_EQ(painter->getPiece(8), images["a:ui"]->getFrame(0));
    // Writing into the list goes past the painter, which cannot notice it. The caller has to mark
    // the images as not loaded, or loadImages would keep the old corner, and has to ask for the
    // repaint too.
    painter->getImageNames()[8] = "b";
    painter->setImagesLoaded(false);
    painter->setNeedsRepaint(true);
    painter->loadImages();
    EXPECT_EQ(painter->getPiece(8), images["b:ui"]->getFrame(0));
    EXPECT_EQ(painter->getPieces().size(), 9);
}

// One bad name must not spoil the dialog: its piece is null, the other eight still load and
// painting goes on.
TEST_F(DialogPainterTest, AMissingPieceIsLoggedOnceAndLeftOut)
{
    addNinePieces();
    const auto painter =
        makePainter<DialogPainter>("{ section = 'ui', images = { 'tl', 't', 'tr', 'l', 'nothing', 'r', 'bl', "
                                   "'b', 'br' }, centerColor = 'red' }");
    EXPECT_FALSE(painter->getPiece(DialogPainter::Center));
    EXPECT_TRUE(painter->getPiece(DialogPainter::TopLeft));
    // Setting the section it already has, and painting afterwards, must not add a second log entry
    // for the same missing image.
    painter->setSection("ui");
    const FramePtr frame = paintNew(*painter, 100, 60);
    // The rest is painted; the centre colour stands in for the missing centre.
    EXPECT_TRUE(nearARGB(pixel(frame, 0, 0), kRed));
    EXPECT_EQ(pixel(frame, 50, 30), kRed);
    // Counts entries that hold the full reference in quotes, so messages about other images do not
    // matter.
    const auto mentions = std::count_if(logged.begin(), logged.end(), [](const std::string& entry) {
        return entry.find("\"nothing:ui\"") != std::string::npos;
    });
    EXPECT_EQ(mentions, 1);
    for (const std::string& entry : logged)
        EXPECT_EQ(entry.find("Assertion"), std::string::npos) << entry;
}

// Goes through the whole life of a painter as scripts see it: made by the factory, read and
// changed through its table, passed back to C++, derived from in Lua, and finally destroyed while
// a script still holds the table.
TEST_F(DialogPainterTest, ScriptsSeeTheSoftwarePaintingFlagAndCanHandThePainterOver)
{
    ObjectFactory factory(m_state.get());
    factory.registerSharedFactory("DialogPainter", std::make_shared<DialogPainter::_Factory>());
    factory.registerSharedFactory("CuvPainter", std::make_shared<CuvPainter::_Factory>());
    addSolid("a:ui", 4, 4, kRed);

    // The class key picks the registered factory, so both must be registered before this call. The
    // result shares ownership with the cast pointer below.
    std::shared_ptr<BaseObject> made =
        factory.createShared(eval("{ class = 'CuvPainter', section = 'ui', images = { 'a' } }"));
    auto painter = std::dynamic_pointer_cast<CuvPainter>(made);
    ASSERT_TRUE(painter);
    EXPECT_EQ(painter->getPiece(0), images["a:ui"]->getFrame(0)) << "the factory reads the description";
    m_state->getGlobal("painter") = painter->getLuaObject();
    EXPECT_TRUE(eval("getmetatable(painter) == getClass('CuvPainter')").toBool());
    // The Lua parents follow the C++ inheritance, so a CuvPainter table finds the members bound
    // for DialogPainter. AbstractPainter is the root and has no parent.
    EXPECT_TRUE(eval("getClass('CuvPainter').__parent == getClass('DialogPainter')").toBool());
    EXPECT_TRUE(eval("getClass('DialogPainter').__parent == getClass('AbstractPainter')").toBool());
    EXPECT_TRUE(eval("getClass('AbstractPainter').__parent == nil").toBool());

    // Assigning the property runs the bound setter, which is why the C++ object changes and not
    // just the table.
    run("painter.useSoftwarePainting = false");
    EXPECT_FALSE(painter->useSoftwarePainting());
    EXPECT_TRUE(
        eval("painter:useSoftwarePainting() == false and painter.softwarePainting == false").toBool());
    // In Lua only nil and false are false, so 0 switches the flag on, unlike in C++.
    run("painter:setUseSoftwarePainting(0)");
    EXPECT_TRUE(painter->useSoftwarePainting()) << "taken by its Lua truth";
    // The name softwarePainting has a getter but no setter effect: the assignment changes nothing
    // and reading still gives the C++ value.
    run("painter.softwarePainting = false");
    EXPECT_TRUE(painter->useSoftwarePainting()) << "read-only";
    EXPECT_TRUE(eval("painter.softwarePainting").toBool());

    // A description may hand the painter over as an object.
    const LuaVar table = eval("painter");
    // The table yields a plain pointer without ownership. sharedFromThisAs turns it into a pointer
    // that shares ownership with the existing one, so whoever receives it can keep the painter
    // alive.
    auto* carried = dynamic_cast<AbstractPainter*>(table.toCppObject());
    ASSERT_EQ(carried, painter.get());
    EXPECT_EQ(carried->sharedFromThisAs<AbstractPainter>(), painter);

    // A class written in Lua is made through its native ancestor.
    run("createClass('FramedPanel', 'DialogPainter')");
    const auto derived =
        std::dynamic_pointer_cast<DialogPainter>(factory.createShared(eval("{ class = 'FramedPanel' }")));
    ASSERT_TRUE(derived);
    // The nearest native class above FramedPanel is DialogPainter, so that is what gets built,
    // while the object's metatable is the Lua class. Software painting is on, the default for a
    // new painter.
    EXPECT_FALSE(std::dynamic_pointer_cast<CuvPainter>(derived));
    m_state->getGlobal("derived") = derived->getLuaObject();
    EXPECT_TRUE(
        eval("getmetatable(derived) == getClass('FramedPanel') and derived:useSoftwarePainting()").toBool());

    // Scripts holding the table of a painter that is gone can tell.
    made.reset();
    painter.reset();
    EXPECT_TRUE(eval("painter.__cpp == '<deleted>' and painter.__deleted").toBool());
    // The globals are emptied while the Lua state and the derived painter still exist.
    m_state->getGlobal("painter").setNil();
    m_state->getGlobal("derived").setNil();
}

} // namespace
} // namespace Ovra
