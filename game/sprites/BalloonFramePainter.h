// paintBalloonFrame: the one painter behind order and speech balloons. It composes a frame
// of nine art pieces and a tip pointing down at the speaker into a new image in window
// pixels, so the frame stays sharp at any window scale, and gives it to the balloon.
#pragma once

#include "core/OvVector.h"
#include "core/Point.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {
class Image;
class ImageFrame;
class Sprite;
} // namespace Ovra

namespace Cuv {

// The nine pieces of one balloon, top-left to bottom-right row by row, looked up on the
// first paint and kept by the balloon.
using BalloonPieceCache = Ovra::OvVector<std::shared_ptr<Ovra::ImageFrame>>;

// Tip kinds, by the names balloon descriptions use: "none", "point", "mediumPoint",
// "longPoint", "bubble", "custom".
enum BalloonTipKind
{
    TipNone = 0,
    TipPoint = 1,
    TipMediumPoint = 2,
    TipLongPoint = 3,
    TipBubble = 4,
    TipCustom = 5,
};

// Where the tip hangs: "center", "left", "right".
enum BalloonTipSide
{
    TipSideCenter = 0,
    TipSideLeft = 1,
    TipSideRight = 2,
};

// An owner whose tip kind "custom" draws an image of its own (the customers' balloon dialog):
// the image's name, empty for none. The painter asks only this of it.
class BalloonCustomTip
{
public:
    virtual ~BalloonCustomTip() = default;
    virtual const Ovra::utf8string& getCustomTip() const = 0;
};

// Paints a frame of at least width × height design units (the frame without its tip) for the
// owner. The edges and middle tile with whole pieces, so the frame grows in steps of the
// middle piece; frameHeight receives the height really painted and tipPoint, when given,
// the bottom centre of the tip in the owner's image, both in design units. tipShift moves
// the tip sideways, never past the inner edge of a corner. The custom tip is the owner's own
// only when the owner has a custom tip (a balloon dialog) whose image exists; otherwise the
// point.
//
// With measureOnly the owner only takes the size (and loses its image). Otherwise the new
// image "Balloon SpriteExt" is answered and installed on the owner; below the frame it is
// transparent except for the tip. Nothing is built, and the owner keeps its image, without a
// tip (kind "none" or an unknown kind or image), with a piece of zero size or missing (which
// is logged when the pieces are looked up), or without a renderer.
std::shared_ptr<Ovra::Image> paintBalloonFrame(Ovra::Sprite* owner, BalloonPieceCache& cache, int width,
                                               int height, int tipType, int tipSide, bool measureOnly,
                                               int& frameHeight, Ovra::PointF* tipPoint, int tipShift,
                                               const Ovra::utf8string& suffix);

} // namespace Cuv
