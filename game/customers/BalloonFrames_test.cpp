// The balloon frame painter on CPU pixels with generated pieces: the tile grid and its least
// width, the tip kinds and sides, the clamped shift, the transparent strip under the frame,
// the window scale, measuring alone, and what it leaves alone when it cannot paint.
#include "sprites/BalloonFramePainter.h"

#include "customers/BalloonDialog.h"
#include "customers/OrderBalloon.h"
#include "testing/BalloonTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::Image;
using Ovra::PointF;
using Ovra::SmartPtr;

// The top byte is alpha: zero here, so these pixels are white but invisible. They are compared
// whole, colour included.
constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;
// The two opaque colours differ from each other, so a single pixel tells which tip was painted.
constexpr uint32_t kLong = 0xFF00FFFFu;
constexpr uint32_t kCustom = 0xFFFF00FFu;

// Paints frames with one shared owner and piece cache, then reads pixels back. Each art piece has
// its own colour, so a pixel shows which piece landed there.
class BalloonFramePainterTest : public Testing::BalloonArtFixture
{
protected:
    void SetUp() override
    {
        BalloonArtFixture::SetUp();
        // This tip is only 4 high, less than the 8 of the bottom row, so it does not reach below
        // the frame.
        addPiece("balloon_pointer3", 6, 4, kLong);
        addSolid("my_tip:gamescene", 4, 20, kCustom);
        owner = new Ovra::Sprite(0.0f, 0.0f, nullptr);
    }
    void TearDown() override
    {
        // The owner holds a painted image, so it is released before the base fixture takes down
        // what it set up.
        owner = nullptr;
        BalloonArtFixture::TearDown();
    }

    // The -1 defaults cannot come from a successful paint, so a value left unset stands out.
    struct Painted
    {
        std::shared_ptr<Image> image;
        int frameHeight = -1;
        PointF tip{-1.0f, -1.0f};
    };
    Painted paint(int width, int height, int tipType, int tipSide = TipSideCenter, int shift = 0,
                  bool measureOnly = false)
    {
        Painted painted;
        painted.image = paintBalloonFrame(owner.get(), cache, width, height, tipType, tipSide, measureOnly,
                                          painted.frameHeight, &painted.tip, shift, Ovra::utf8string());
        return painted;
    }
    // getRect counts the pixels built; getSize gives design units. They differ once the window
    // scale is not 1.
    static int widthOf(const std::shared_ptr<Image>& image) { return image->getFrame(0)->getRect().width; }
    static int heightOf(const std::shared_ptr<Image>& image) { return image->getFrame(0)->getRect().height; }

    BalloonPieceCache cache;
    SmartPtr<Ovra::Sprite> owner;
};

// Checks size first and then one pixel for each kind of piece. For 41 the inside is 25, which
// takes four tiles: 16 + 32 = 48, and the tip's 8 below make 56.
TEST_F(BalloonFramePainterTest, TilesWholePiecesAroundTheRequestAndFillsEveryCell)
{
    struct Case
    {
        int width, height;
        int imageWidth, imageHeight, frameHeight;
    };
    const Case cases[] = {
        // 40 × 40: 24 inside each way, three tiles; the 16-pixel tip hangs 8 below the frame.
        {40, 40, 40, 48, 40},
        // One pixel more takes a whole tile more.
        {41, 41, 48, 56, 48},
        // Narrower than the two corners: still room for the 12-pixel tip (two tiles), no rows.
        {4, 4, 32, 24, 16},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        const Painted p = paint(c.width, c.height, TipPoint);
        ASSERT_TRUE(p.image) << what;
        EXPECT_EQ(widthOf(p.image), c.imageWidth) << what;
        EXPECT_EQ(heightOf(p.image), c.imageHeight) << what;
        EXPECT_EQ(p.frameHeight, c.frameHeight) << what;
        EXPECT_EQ(owner->getImage(), p.image) << what;
        EXPECT_FLOAT_EQ(owner->getWidth(), static_cast<float>(c.imageWidth)) << what;
        EXPECT_FLOAT_EQ(owner->getHeight(), static_cast<float>(c.imageHeight)) << what;
        // The tip's bottom centre, in the middle.
        EXPECT_EQ(p.tip.x, static_cast<float>(c.imageWidth / 2)) << what;
        EXPECT_EQ(p.tip.y, static_cast<float>(c.imageHeight)) << what;

        const auto frame = p.image->getFrame(0);
        const int right = c.imageWidth - 1;
        const int bottom = c.frameHeight - 1;
        EXPECT_EQ(pixel(frame, 0, 0), pieceColour(0)) << what;
        EXPECT_EQ(pixel(frame, right, 0), pieceColour(2)) << what;
        EXPECT_EQ(pixel(frame, 0, bottom), pieceColour(6)) << what;
        EXPECT_EQ(pixel(frame, right, bottom), pieceColour(8)) << what;
        EXPECT_EQ(pixel(frame, 8, 0), pieceColour(1)) << what;
        EXPECT_EQ(pixel(frame, right - 8, 0), pieceColour(1)) << what;
        EXPECT_EQ(pixel(frame, 8, bottom), pieceColour(7)) << what;
        // A frame 16 high is just the top and bottom rows, so it has no side or middle pieces to
        // look at.
        if (c.frameHeight > 16) {
            EXPECT_EQ(pixel(frame, 0, 8), pieceColour(3)) << what;
            EXPECT_EQ(pixel(frame, 8, 8), pieceColour(4)) << what;
            EXPECT_EQ(pixel(frame, right - 8, bottom - 8), pieceColour(4)) << what;
            EXPECT_EQ(pixel(frame, right, 8), pieceColour(5)) << what;
        }
        // The tip lies over the bottom edge.
        EXPECT_EQ(pixel(frame, c.imageWidth / 2, bottom), kPointColour) << what;
    }
}

// A failed paint must leave the owner's earlier picture in place, whether the cause is the tip
// kind or the art.
TEST_F(BalloonFramePainterTest, WithoutATipOrAPieceNothingIsBuiltAndTheOwnerKeepsItsPicture)
{
    const std::shared_ptr<Image> before = addSolid("before", 5, 5, 0xFF123456u);
    owner->setImage(before);
    // The last two values lie outside the known tip kinds, one on each side.
    for (int tipType :
         {int(TipNone), int(TipMediumPoint) /* no image */, int(TipBubble) /* no image */, 6, -1}) {
        const Painted p = paint(40, 40, tipType);
        EXPECT_FALSE(p.image) << tipType;
        EXPECT_EQ(owner->getImage(), before) << tipType;
    }

    // A piece missing from the art (of the suffix "_x", which only this test uses): logged
    // once when the pieces are looked up, and no frame.
    for (int i = 0; i < 9; ++i)
        if (i != 5)
            addSolid((std::string(kPieces[i]) + "_x:gamescene").c_str(), 8, 8, pieceColour(i));
    // The tip is present under this suffix, so the missing right-hand piece alone stops the frame.
    addSolid("balloon_pointer1_x:gamescene", 12, 16, kPointColour);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A new cache each time forces the lookup to run again, so one log entry in total shows
        // that the report is not repeated per cache.
        BalloonPieceCache fresh;
        int frameHeight = -1;
        EXPECT_FALSE(paintBalloonFrame(owner.get(), fresh, 40, 40, TipPoint, TipSideCenter, false,
                                       frameHeight, nullptr, 0, Ovra::utf8string("_x")));
        EXPECT_EQ(owner->getImage(), before);
    }
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("balloon_right_x:gamescene"), std::string::npos) << logged[0];
}

// The first three rows fall back to the ordinary point: an owner of another class, a dialog with
// no tip name and one whose name matches no image.
TEST_F(BalloonFramePainterTest, CustomTipOnlyForABalloonDialogThatHasOne)
{
    struct Case
    {
        const char* what;
        SmartPtr<Ovra::Sprite> owner;
        uint32_t tipColour;
    };
    SmartPtr<BalloonDialog> withTip(new BalloonDialog());
    withTip->setCustomTip("my_tip");
    SmartPtr<BalloonDialog> missingTip(new BalloonDialog());
    missingTip->setCustomTip("no_such_tip");
    const Case cases[] = {
        {"order balloon", SmartPtr<Ovra::Sprite>(new OrderBalloon(1, 6)), kPointColour},
        {"dialog without a tip", SmartPtr<Ovra::Sprite>(new BalloonDialog()), kPointColour},
        {"dialog whose tip has no image", SmartPtr<Ovra::Sprite>(missingTip.get()), kPointColour},
        {"dialog with its tip", SmartPtr<Ovra::Sprite>(withTip.get()), kCustom},
    };
    for (const Case& c : cases) {
        // Each owner gets its own cache, so pieces found for one row cannot decide the next.
        BalloonPieceCache own;
        int frameHeight = 0;
        const std::shared_ptr<Image> image =
            paintBalloonFrame(c.owner.get(), own, 40, 40, TipCustom, TipSideCenter, false, frameHeight,
                              nullptr, 0, Ovra::utf8string());
        ASSERT_TRUE(image) << c.what;
        // The tip overlaps the frame's last row, so its centre pixel there has the colour of the
        // tip used.
        EXPECT_EQ(pixel(image->getFrame(0), widthOf(image) / 2, frameHeight - 1), c.tipColour) << c.what;
    }
}

// Centred, the tip starts at (80 - 12) / 2 = 34, and a shift of 10 makes it 44. The last start
// that keeps off the right corner is 72 - 12 = 60.
TEST_F(BalloonFramePainterTest, TipSidesAndShiftsStopAtTheCornersInnerEdges)
{
    // 80 wide: corners 8, right column at 72; the 12-pixel tip stands between 8 and 60.
    struct Case
    {
        int side;
        int shift;
        int tipLeft;
    };
    const Case cases[] = {
        {TipSideCenter, 0, 34},    {TipSideLeft, 0, 8},       {TipSideRight, 0, 60}, {TipSideCenter, 10, 44},
        {TipSideCenter, -1000, 8}, {TipSideCenter, 1000, 60}, {TipSideLeft, -5, 8},  {TipSideRight, 5, 60},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.side) + " shifted " + std::to_string(c.shift);
        const Painted p = paint(80, 40, TipPoint, c.side, c.shift);
        ASSERT_TRUE(p.image) << what;
        // The reported point is the tip's centre, 6 from its left edge.
        EXPECT_EQ(p.tip.x, static_cast<float>(c.tipLeft + 6)) << what;
        const auto frame = p.image->getFrame(0);
        EXPECT_EQ(pixel(frame, c.tipLeft, 39), kPointColour) << what;
        EXPECT_EQ(pixel(frame, c.tipLeft + 11, 39), kPointColour) << what;
        // The pixels just outside on both sides must differ, which fixes the tip's place and width
        // exactly.
        EXPECT_NE(pixel(frame, c.tipLeft - 1, 39), kPointColour) << what;
        EXPECT_NE(pixel(frame, c.tipLeft + 12, 39), kPointColour) << what;
    }
}

TEST_F(BalloonFramePainterTest, BelowTheFrameOnlyTheTipShows)
{
    const Painted p = paint(40, 40, TipPoint);
    ASSERT_TRUE(p.image);
    const auto frame = p.image->getFrame(0);
    // Fatal, because the loop below reads rows up to 47.
    ASSERT_EQ(heightOf(p.image), 48);
    for (int y = 40; y < 48; ++y)
        for (int x = 0; x < 40; ++x) {
            // The tip covers x from (40 - 12) / 2 = 14 up to 25.
            const bool underTip = x >= 14 && x < 26;
            EXPECT_EQ(pixel(frame, x, y), underTip ? kPointColour : kTransparentWhite) << x << ", " << y;
        }

    // A tip shorter than the bottom row leaves no strip: the image is the frame.
    const Painted shortTip = paint(40, 40, TipLongPoint);
    ASSERT_TRUE(shortTip.image);
    EXPECT_EQ(heightOf(shortTip.image), 40);
    // The 6-wide tip starts at x = 17 and lies in rows 32 to 35, at the top of the bottom row of
    // pieces.
    EXPECT_EQ(pixel(shortTip.image->getFrame(0), 17, 33), kLong);
}

TEST_F(BalloonFramePainterTest, BuildsInWindowPixelsAndSizesInDesignUnits)
{
    const Painted unit = paint(100, 50, TipPoint);
    ASSERT_TRUE(unit.image);
    // 100 needs eleven tiles inside: 16 + 88 = 104. 50 needs five: 16 + 40 = 56, and 8 of tip make
    // 64.
    EXPECT_EQ(widthOf(unit.image), 104);
    EXPECT_EQ(heightOf(unit.image), 64);

    // Built for twice the unit size: the art's scale is 2, whatever the window's pixels.
    useWindow(1024, 768, 2048, 1536);
    // A new cache makes the painter look the pieces up at the new scale.
    BalloonPieceCache again;
    int frameHeight = 0;
    PointF tip;
    const std::shared_ptr<Image> doubled =
        paintBalloonFrame(owner.get(), again, 100, 50, TipPoint, TipSideCenter, false, frameHeight, &tip, 0,
                          Ovra::utf8string());
    ASSERT_TRUE(doubled);
    // The request doubles to 200 × 100 pixels while the tiles stay 8: 16 + 23 × 8 = 200 fits
    // exactly. The height becomes 16 + 88 = 104, plus 8 of tip, 112.
    EXPECT_EQ(widthOf(doubled), 200);
    EXPECT_EQ(heightOf(doubled), 112);
    // Results go back to design units: the frame's 104 pixels are 52 and the whole height's 112
    // are 56.
    EXPECT_EQ(frameHeight, 52);
    EXPECT_FLOAT_EQ(owner->getWidth(), 100.0f);
    EXPECT_FLOAT_EQ(owner->getHeight(), 56.0f);
    EXPECT_EQ(doubled->getFrame(0)->getSize(), (Ovra::PointI{100, 56}));
    EXPECT_EQ(tip, (PointF{50.0f, 56.0f}));
}

TEST_F(BalloonFramePainterTest, MeasuringSizesTheOwnerWithoutAnImage)
{
    // The owner starts with a picture so the check below shows that measuring takes it away,
    // unlike a failed paint.
    owner->setImage(addSolid("before", 5, 5, 0xFF123456u));
    const Painted p = paint(40, 40, TipPoint, TipSideLeft, 0, true);
    EXPECT_FALSE(p.image);
    EXPECT_EQ(owner->getImage(), nullptr);
    EXPECT_FLOAT_EQ(owner->getWidth(), 40.0f);
    EXPECT_FLOAT_EQ(owner->getHeight(), 48.0f);
    EXPECT_EQ(p.frameHeight, 40);
    // The left tip starts at 8 and its centre is 6 further in.
    EXPECT_EQ(p.tip, (PointF{14.0f, 48.0f}));
    EXPECT_EQ(renderer->findImageData("Balloon SpriteExt"), nullptr) << "no image is made";
}

} // namespace
} // namespace Cuv
