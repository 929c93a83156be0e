// ImageFrame: one picture of an image: a rectangle inside its image data, its texture
// coordinates, its drawing and untrimmed sizes, and on demand one hit bit per pixel.
#pragma once

#include "core/Interface.h"
#include "core/Point.h"
#include "core/Rectangle.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ovra {

class ImageData;
class LuaVar;

using RectI = Rectangle_t<int>;

class ImageFrame : public BaseObject
{
public:
    // No data, zero rectangle, sizes and offset, uv (0, 0, 1, 1).
    ImageFrame() = default;
    // Shares data and hit bits with the original.
    ImageFrame(const ImageFrame& other) = default;
    // Reads x, y, width|w, height|h (or positions 1 to 4), minX, minY, maxX, maxY, sw, sh, ow, oh,
    // rx, ry.
    explicit ImageFrame(const LuaVar& table);
    // A zero rectangle side is taken from the data.
    ImageFrame(std::shared_ptr<ImageData> data, const RectI& rect, PointI offset, PointI size,
               PointI fullSize);

    // A zero size side is the rectangle's side plus the offset; a zero full size side the size's.
    // With data, the rectangle is then held inside it as setData does.
    void setRegion(const RectI& rect, PointI offset, PointI size, PointI fullSize);
    // Keeps the old coordinates when there is no data or its texture has no size.
    void computeUV();
    // Multiplies sizes and offset, truncating toward zero.
    void applyScale(float factor);
    bool coversFullWidth() const { return std::fabs(m_u) <= 0.001f && std::fabs(m_uSize - 1.0f) <= 0.001f; }
    bool coversFullHeight() const { return std::fabs(m_v) <= 0.001f && std::fabs(m_vSize - 1.0f) <= 0.001f; }
    // Both at once, kept from the last change: asked for every sprite drawn.
    bool coversFullTexture() const { return m_coversFull; }
    // The picture is smaller than the untrimmed size and sits at an offset in it. A frame
    // without an untrimmed size has nothing to scale by. Kept from the last change too.
    bool isTrimmed() const { return m_trimmed; }
    // Pixel (x, y) of the frame while the data is locked.
    uint32_t* pixelAddress(int x, int y) const;
    // Reads the alpha channel under a read lock; false, and no hit bits, when it cannot lock.
    bool buildHitBits(float threshold);
    // (x, y) in the untrimmed picture; any set bit within radius hits, and without hit bits
    // every position inside the rectangle does.
    bool hitTest(int radius, int y, int x) const;

    const std::shared_ptr<ImageData>& getData() const { return m_data; }
    // A rectangle reaching outside the data's picture (a description written for another
    // file) is cut to the picture, with a log line, and loses hit bits built for it: hit bits,
    // pixel addresses and texture coordinates never reach past the data. Sizes stay.
    void setData(std::shared_ptr<ImageData> data);
    const std::shared_ptr<std::vector<uint8_t>>& getHitBits() const { return m_hitBits; }
    const RectI& getRect() const { return m_rect; }
    PointI getSize() const { return m_size; }
    PointI getFullSize() const { return m_fullSize; }
    void setFullSize(PointI fullSize)
    {
        m_fullSize = fullSize;
        refreshShape();
    }
    PointI getOffset() const { return m_offset; }
    float getU() const { return m_u; }
    float getV() const { return m_v; }
    float getUSize() const { return m_uSize; }
    float getVSize() const { return m_vSize; }

private:
    void clampToData();
    // Every change of the rectangle, sizes, offset or coordinates ends here.
    void refreshShape();

    std::shared_ptr<ImageData> m_data;
    std::shared_ptr<std::vector<uint8_t>> m_hitBits;
    RectI m_rect;
    PointI m_size;
    PointI m_fullSize;
    PointI m_offset;
    float m_u = 0.0f;
    float m_v = 0.0f;
    float m_uSize = 1.0f;
    float m_vSize = 1.0f;
    bool m_coversFull = true;
    bool m_trimmed = false;
};

} // namespace Ovra
