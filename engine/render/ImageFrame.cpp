// ImageFrame: a rectangle of an image's data, with its coordinates and hit bits.
#include "render/ImageFrame.h"

#include "core/DebugLog.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaVar.h"
#include "render/ImageData.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

// Describes one picture as a rectangle in shared pixel data, with the sizes and offset used to
// draw it. A frame can be read from Lua before its data exists; setData later attaches the data
// and cuts the rectangle to it, after which computeUV has to run to bring the texture coordinates
// up to date. setRegion does both steps itself. Hit bits are built on request from locked pixels
// and belong to the rectangle as it was then, so cutting the rectangle drops them; hitTest reads
// them without any lock.
ImageFrame::ImageFrame(const LuaVar& table)
{
    RectI r;
    // The named key wins; the position in the table is read only when the name gives nothing.
    if (!table.readInt("x", r.x))
        table.readIntAt(1, r.x);
    if (!table.readInt("y", r.y))
        table.readIntAt(2, r.y);
    if (!table.readInt("width|w", r.width))
        table.readIntAt(3, r.width);
    if (!table.readInt("height|h", r.height))
        table.readIntAt(4, r.height);
    int edge = 0;
    // Edges replace x and y once the sides are known, since a negative side runs back from its
    // start. With width -10, minX 5 gives x = 15, covering 5 to 15; with width 20, maxX 50 gives x
    // = 30. Where both edges are given, the max edge is applied last and wins.
    if (table.readInt("minX", edge))
        r.x = r.width < 0 ? edge - r.width : edge;
    if (table.readInt("minY", edge))
        r.y = r.height < 0 ? edge - r.height : edge;
    if (table.readInt("maxX", edge))
        r.x = r.width < 0 ? edge : edge - r.width;
    if (table.readInt("maxY", edge))
        r.y = r.height < 0 ? edge : edge - r.height;
    m_rect = r;
    m_size = {r.width, r.height};
    table.readInt("sw", m_size.x);
    table.readInt("sh", m_size.y);
    // Each size starts from the one before it: w 30 with sw 40 and no ow gives a size and a full
    // size of 40.
    m_fullSize = m_size;
    table.readInt("ow", m_fullSize.x);
    table.readInt("oh", m_fullSize.y);
    table.readInt("rx", m_offset.x);
    table.readInt("ry", m_offset.y);
    refreshShape();
}

ImageFrame::ImageFrame(std::shared_ptr<ImageData> data, const RectI& rect, PointI offset, PointI size,
                       PointI fullSize)
    : m_data(std::move(data))
{
    RectI r = rect;
    if (m_data) {
        // Sides are filled in before setRegion, which derives the missing sizes from them.
        if (r.width == 0)
            r.width = m_data->getWidth();
        if (r.height == 0)
            r.height = m_data->getHeight();
    }
    setRegion(r, offset, size, fullSize);
}

void ImageFrame::setRegion(const RectI& rect, PointI offset, PointI size, PointI fullSize)
{
    m_rect = rect;
    m_offset = offset;
    // Sizes are taken before the rectangle is cut, so a cut does not shrink them. Width 20 with
    // offset 5 and zero sizes gives 25 for both the size and the full size.
    m_size.x = size.x != 0 ? size.x : rect.width + offset.x;
    m_size.y = size.y != 0 ? size.y : rect.height + offset.y;
    m_fullSize.x = fullSize.x != 0 ? fullSize.x : m_size.x;
    m_fullSize.y = fullSize.y != 0 ? fullSize.y : m_size.y;
    clampToData();
    computeUV();
}

void ImageFrame::setData(std::shared_ptr<ImageData> data)
{
    m_data = std::move(data);
    clampToData();
    refreshShape();
}

namespace {

// The span a side covers (a negative side runs left or up from its start), cut to 0 .. limit;
// the side keeps its sign.
void clampSpan(int& start, int& side, int limit)
{
    // Sums in 64 bits, so start plus side cannot overflow. With limit 100, start 90 and side 20
    // become 90 and 10; start 10 and side -20 cover -10 to 10 and become 10 and -10.
    const long long from = std::min<long long>(start, static_cast<long long>(start) + side);
    const long long to = std::max<long long>(start, static_cast<long long>(start) + side);
    const long long low = std::clamp<long long>(from, 0, limit);
    const long long high = std::clamp<long long>(to, 0, limit);
    const int length = static_cast<int>(high - low);
    if (side < 0) {
        start = static_cast<int>(high);
        side = -length;
    } else {
        start = static_cast<int>(low);
        side = length;
    }
}

} // namespace

void ImageFrame::clampToData()
{
    if (!m_data)
        return;
    RectI inside = m_rect;
    clampSpan(inside.x, inside.width, std::max(0, m_data->getWidth()));
    clampSpan(inside.y, inside.height, std::max(0, m_data->getHeight()));
    // An unchanged rectangle keeps its hit bits and writes no log line.
    if (inside.x == m_rect.x && inside.y == m_rect.y && inside.width == m_rect.width &&
        inside.height == m_rect.height)
        return;
    debugLogFormat(
        "Frame (%d, %d, %d, %d) reaches outside its image data '%s' of %d x %d; cut to (%d, %d, %d, %d).\n",
        m_rect.x, m_rect.y, m_rect.width, m_rect.height, m_data->getName().c_str(), m_data->getWidth(),
        m_data->getHeight(), inside.x, inside.y, inside.width, inside.height);
    m_rect = inside;
    // The bits are indexed by the old width and would be misread with the new one. Until they are
    // rebuilt, hitTest accepts the whole rectangle.
    m_hitBits.reset();
}

void ImageFrame::computeUV()
{
    if (!m_data || m_data->getTextureWidth() < 1 || m_data->getTextureHeight() < 1)
        return;
    const float tw = static_cast<float>(m_data->getTextureWidth());
    const float th = static_cast<float>(m_data->getTextureHeight());
    // Divides by the texture's size, not the picture's, as the texture may be larger: x 64 and
    // width 32 in a texture 256 wide give 0.25 and 0.125. A negative side gives a negative span.
    m_u = static_cast<float>(m_rect.x) / tw;
    m_v = static_cast<float>(m_rect.y) / th;
    m_uSize = static_cast<float>(m_rect.width) / tw;
    m_vSize = static_cast<float>(m_rect.height) / th;
    refreshShape();
}

void ImageFrame::refreshShape()
{
    m_coversFull = coversFullWidth() && coversFullHeight();
    // Scaling alone can set this flag, because the rectangle stays in data pixels: 20 wide with a
    // full size scaled to 40 counts as trimmed.
    m_trimmed = (m_rect.width != m_fullSize.x || m_rect.height != m_fullSize.y || m_fullSize.x != m_size.x ||
                 m_fullSize.y != m_size.y) &&
                m_fullSize.x > 0 && m_fullSize.y > 0;
}

void ImageFrame::applyScale(float factor)
{
    // Works on the current values, so repeated calls compound. A factor of 1.5 turns 3 into 4 and
    // -3 into -4.
    auto scaled = [factor](int value) { return static_cast<int>(static_cast<float>(value) * factor); };
    m_fullSize = {scaled(m_fullSize.x), scaled(m_fullSize.y)};
    m_size = {scaled(m_size.x), scaled(m_size.y)};
    m_offset = {scaled(m_offset.x), scaled(m_offset.y)};
    refreshShape();
}

uint32_t* ImageFrame::pixelAddress(int x, int y) const
{
    if (!m_data)
        return nullptr;
    uint8_t* first = reinterpret_cast<uint8_t*>(m_data->getPixels());
    if (!first)
        return nullptr;
    // The offset is in bytes and is not checked against the rectangle. For a rectangle at (10, 5)
    // and a pitch of 1024, pixel (2, 1) lies 1024 * 6 + 4 * 12 = 6192 bytes in.
    return reinterpret_cast<uint32_t*>(first + static_cast<ptrdiff_t>(m_data->getPitch()) * (y + m_rect.y) +
                                       4 * static_cast<ptrdiff_t>(x + m_rect.x));
}

bool ImageFrame::buildHitBits(float threshold)
{
    if (!m_data || !m_data->lock(Lockable::LockRead)) {
        m_hitBits.reset();
        return false;
    }
    // The threshold comes from descriptions: any number, NaN too, gives a byte.
    const int threshold8 = std::clamp(LuaIndexing::truncateToInt(threshold * 255.0f + 0.5f), 0, 255);
    const int width = std::max(0, m_rect.width);
    const int height = std::max(0, m_rect.height);
    // Bits run on from row to row without padding, rounded up to whole bytes: 10 x 3 pixels need
    // 30 bits, so 4 bytes.
    auto bits = std::make_shared<std::vector<uint8_t>>((static_cast<size_t>(width) * height + 7) / 8, 0);
    const uint8_t* row = reinterpret_cast<const uint8_t*>(pixelAddress(0, 0));
    size_t k = 0;
    for (int j = 0; row && j < height; ++j, row += m_data->getPitch()) {
        const uint32_t* pixel = reinterpret_cast<const uint32_t*>(row);
        for (int i = 0; i < width; ++i, ++k) {
            uint8_t& byte = (*bits)[k / 8];
            if (k % 8 == 0)
                byte = 0;
            // The highest bit comes first: pixel 9 sets 0x40 in byte 1. hitTest must use the same
            // order.
            if (static_cast<int>(pixel[i] >> 24) >= threshold8)
                byte |= static_cast<uint8_t>(1u << (7 - k % 8));
        }
    }
    m_hitBits = std::move(bits);
    m_data->unlock();
    return true;
}

bool ImageFrame::hitTest(int radius, int y, int x) const
{
    // Removes the offset, so the point is relative to the rectangle, where the bits start.
    const int cx = x - m_offset.x;
    const int cy = y - m_offset.y;
    for (int i = cx - radius; i <= cx + radius; ++i) {
        if (i < 0 || i >= m_rect.width)
            continue;
        for (int j = cy - radius; j <= cy + radius; ++j) {
            if (j < 0 || j >= m_rect.height)
                continue;
            if (!m_hitBits)
                return true;
            // Uses the same row width as buildHitBits, or the bit found would belong to another
            // pixel.
            const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * m_rect.width;
            if (k / 8 < m_hitBits->size() && ((*m_hitBits)[k / 8] >> (7 - k % 8)) & 1u)
                return true;
        }
    }
    return false;
}

} // namespace Ovra
