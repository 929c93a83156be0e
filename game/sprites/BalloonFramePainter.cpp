// The balloon frame painter: its pieces, its measures in window pixels and the composition.
#include "sprites/BalloonFramePainter.h"

#include "core/DebugLog.h"
#include "lua/LuaIndexing.h"
#include "render/Image.h"
#include "render/ImageData.h"
#include "render/Renderer.h"
#include "scene/AbstractPainter.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>

namespace Cuv {

using Ovra::AbstractPainter;
using Ovra::utf8string;
using FramePtr = std::shared_ptr<Ovra::ImageFrame>;

namespace {

constexpr int kPieceCount = 9;
const char* const kPieceNames[kPieceCount] = {
    "balloon_topleft", "balloon_top",        "balloon_topright", "balloon_left",        "balloon_middle",
    "balloon_right",   "balloon_bottomleft", "balloon_bottom",   "balloon_bottomright",
};
enum Piece
{
    TopLeft,
    Top,
    TopRight,
    Left,
    Middle,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
const char* const kSection = ":gamescene";

int ceilToInt(float value)
{
    return Ovra::LuaIndexing::truncateToInt(std::ceil(value));
}

FramePtr firstFrame(const utf8string& reference)
{
    const std::shared_ptr<Ovra::Image> image = Ovra::hostImage(reference);
    return image ? image->getFrame(0) : nullptr;
}

// A piece counts only when its bare name names an image; it is then taken from the section.
// Every balloon has a cache of its own, so a missing piece is reported once, not per balloon.
void loadPieces(BalloonPieceCache& cache, const utf8string& suffix)
{
    static std::set<utf8string> reported;
    cache.resize(kPieceCount);
    for (int i = 0; i < kPieceCount; ++i) {
        const utf8string reference = kPieceNames[i] + suffix + kSection;
        cache[i] = Ovra::hostImage(utf8string(kPieceNames[i])) ? firstFrame(reference) : nullptr;
        if (!cache[i] && reported.insert(reference).second)
            Ovra::debugLog("Balloon", "no piece \"" + reference + "\": balloons get no frame");
    }
}

std::shared_ptr<Ovra::Image> tipImage(const Ovra::Sprite* owner, int tipType, const utf8string& suffix)
{
    if (tipType == TipCustom) {
        const auto* own = dynamic_cast<const BalloonCustomTip*>(owner);
        if (own && !own->getCustomTip().empty()) {
            if (std::shared_ptr<Ovra::Image> custom = Ovra::hostImage(own->getCustomTip() + kSection))
                return custom;
        }
        tipType = TipPoint;
    }
    const char* name = nullptr;
    switch (tipType) {
    case TipPoint:
        name = "balloon_pointer1";
        break;
    case TipMediumPoint:
        name = "balloon_pointer2";
        break;
    case TipLongPoint:
        name = "balloon_pointer3";
        break;
    case TipBubble:
        name = "balloon_bubble";
        break;
    default:
        return nullptr;
    }
    return Ovra::hostImage(utf8string(name) + suffix + kSection);
}

// A frame's pixels while its data is locked: the first pixel, the row stride and the size.
struct PixelView
{
    uint32_t* first = nullptr;
    ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// Locks the frame's data in the mode; an empty view (nothing to copy) when it cannot.
PixelView lockView(const FramePtr& frame, int mode)
{
    if (!frame || !frame->getData() || !frame->getData()->lock(mode))
        return PixelView{};
    PixelView view{frame->pixelAddress(0, 0), frame->getData()->getPitch() / 4, frame->getRect().width,
                   frame->getRect().height};
    if (!view.first) {
        frame->getData()->unlock();
        return PixelView{};
    }
    return view;
}

void unlockView(const FramePtr& frame, const PixelView& view)
{
    if (view.first)
        frame->getData()->unlock();
}

// The piece pixel for pixel, no blending, cut to what fits into the target from (x, y). The
// pieces are locked once for the whole paint: a frame copies hundreds of small tiles.
void copyPiece(const PixelView& piece, const PixelView& target, int x, int y)
{
    const int width = std::min(piece.width, target.width - x);
    const int height = std::min(piece.height, target.height - y);
    if (!piece.first || width <= 0 || height <= 0 || x < 0 || y < 0)
        return;
    const uint32_t* from = piece.first;
    uint32_t* to = target.first + y * target.stride + x;
    for (int row = 0; row < height; ++row, from += piece.stride, to += target.stride)
        std::memcpy(to, from, sizeof(uint32_t) * static_cast<size_t>(width));
}

} // namespace

std::shared_ptr<Ovra::Image> paintBalloonFrame(Ovra::Sprite* owner, BalloonPieceCache& cache, int width,
                                               int height, int tipType, int tipSide, bool measureOnly,
                                               int& frameHeight, Ovra::PointF* tipPoint, int tipShift,
                                               const utf8string& suffix)
{
    // A script may ask for any size; past a texture's size the sums below would overflow
    // and the picture could not be made anyway.
    constexpr int kMaxPixels = 16384;
    const float s = AbstractPainter::windowScale();
    const int W = std::clamp(ceilToInt(static_cast<float>(width) * s), -kMaxPixels, kMaxPixels);
    const int H = std::clamp(ceilToInt(static_cast<float>(height) * s), -kMaxPixels, kMaxPixels);
    const int D = std::clamp(ceilToInt(static_cast<float>(tipShift) * s), -kMaxPixels, kMaxPixels);

    if (cache.empty())
        loadPieces(cache, suffix);
    const std::shared_ptr<Ovra::Image> tipPicture = tipImage(owner, tipType, suffix);
    if (!tipPicture)
        return nullptr;
    // A tip image without a frame still gets a frame, only without a tip.
    const FramePtr tip = tipPicture->getFrame(0);
    for (const FramePtr& piece : cache)
        if (!piece)
            return nullptr;

    const int wTL = AbstractPainter::pixelWidth(cache[TopLeft]);
    const int hTL = AbstractPainter::pixelHeight(cache[TopLeft]);
    const int wTR = AbstractPainter::pixelWidth(cache[TopRight]);
    const int wM = AbstractPainter::pixelWidth(cache[Middle]);
    const int hM = AbstractPainter::pixelHeight(cache[Middle]);
    const int hBL = AbstractPainter::pixelHeight(cache[BottomLeft]);
    const int tipW = AbstractPainter::pixelWidth(tip);
    const int tipH = AbstractPainter::pixelHeight(tip);
    if (wTL == 0 || wTR == 0 || wM == 0 || hTL == 0 || hM == 0 || hBL == 0)
        return nullptr;

    // Whole tiles only, and never narrower than the tip.
    const int innerW = std::max(W - wTL - wTR, tipW);
    const int columns = (innerW + wM - 1) / wM;
    const int innerH = std::max(H - hTL - hBL, 0);
    const int rows = (innerH + hM - 1) / hM;
    const int TW = columns * wM + wTL + wTR;
    const int FH = rows * hM + hTL + hBL;
    const int IH = hTL + rows * hM + std::max(hBL, tipH);
    const int bottomY = FH - hBL;
    const int rightX = TW - wTR;

    int tipX = (TW - tipW) / 2;
    if (tip) {
        if (tipSide == TipSideLeft)
            tipX = wTL;
        else if (tipSide == TipSideRight)
            tipX = rightX - tipW;
    }
    tipX += D;
    if (tipX <= wTL)
        tipX = wTL;
    else if (tipX > rightX - tipW)
        tipX = rightX - tipW;

    frameHeight = ceilToInt(static_cast<float>(FH) / s);
    if (tipPoint)
        *tipPoint = {std::floor(static_cast<float>(tipX + tipW / 2) / s), static_cast<float>(IH) / s};
    const float unitWidth = static_cast<float>(TW) / s;
    const float unitHeight = static_cast<float>(IH) / s;

    if (measureOnly) {
        if (owner) {
            owner->setImage(nullptr);
            owner->setSize(unitWidth, unitHeight);
        }
        return nullptr;
    }

    Ovra::Renderer* renderer = Ovra::hostRenderer();
    std::shared_ptr<Ovra::Image> image =
        renderer ? renderer->createImage("Balloon SpriteExt", 1, TW, IH) : nullptr;
    if (!image)
        return nullptr;
    const FramePtr frame = image->getFrame(0);
    const bool hasPixels = frame && frame->getData();
    if (hasPixels) {
        const Ovra::PointI size{static_cast<int>(unitWidth), static_cast<int>(unitHeight)};
        frame->setRegion(frame->getRect(), Ovra::PointI{0, 0}, size, size);
    }
    if (owner) {
        owner->setImage(image);
        owner->setSize(unitWidth, unitHeight);
    }
    if (!hasPixels)
        return image;

    const PixelView target = lockView(frame, Ovra::Lockable::LockWrite);
    if (!target.first)
        return image;
    if (IH > FH)
        for (int y = FH; y < IH; ++y)
            std::fill_n(target.first + y * target.stride, TW, 0x00FFFFFFu);
    PixelView pieces[kPieceCount];
    for (int i = 0; i < kPieceCount; ++i)
        pieces[i] = lockView(cache[i], Ovra::Lockable::LockRead);
    const PixelView tipPixels = lockView(tip, Ovra::Lockable::LockRead);

    copyPiece(pieces[TopLeft], target, 0, 0);
    copyPiece(pieces[TopRight], target, rightX, 0);
    copyPiece(pieces[BottomLeft], target, 0, bottomY);
    copyPiece(pieces[BottomRight], target, rightX, bottomY);
    for (int c = 0; c < columns; ++c) {
        copyPiece(pieces[Top], target, wTL + c * wM, 0);
        copyPiece(pieces[Bottom], target, wTL + c * wM, bottomY);
    }
    // Every row of tiles holds the same pieces at the same places: the first is composed
    // piece by piece, the others copied from it line by line, which gives the same pixels as
    // long as no side piece reaches into the next row.
    const bool sameRows = pieces[Left].height <= hM && pieces[Right].height <= hM;
    for (int r = 0; r < rows; ++r) {
        const int y = hTL + r * hM;
        if (r > 0 && sameRows) {
            const int lines = std::min(hM, target.height - y);
            for (int line = 0; line < lines; ++line)
                std::memcpy(target.first + (y + line) * target.stride,
                            target.first + (hTL + line) * target.stride,
                            sizeof(uint32_t) * static_cast<size_t>(TW));
            continue;
        }
        copyPiece(pieces[Left], target, 0, y);
        for (int c = 0; c < columns; ++c)
            copyPiece(pieces[Middle], target, wTL + c * wM, y);
        copyPiece(pieces[Right], target, rightX, y);
    }
    copyPiece(tipPixels, target, tipX, bottomY);

    unlockView(tip, tipPixels);
    for (int i = kPieceCount - 1; i >= 0; --i)
        unlockView(cache[i], pieces[i]);
    unlockView(frame, target);
    return image;
}

} // namespace Cuv
