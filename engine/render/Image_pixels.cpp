// Image pixel operations: filling, copying and blending frame rectangles on the CPU.
#include "render/Image.h"

#include "lua/LuaIndexing.h"
#include "render/ImageData.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

namespace {

// Fills, copies and blends rectangles of frame pixels on the CPU. Each operation finds the data
// behind its frames, locks it, walks the rows through pixelAddress and unlocks before answering
// true; setAlphaRect gets there through fillChannels. Where two frames take part, both locks are
// held before the first write, and a failure of the second releases the first, so a failed call
// leaves no lock behind. Pixels are handled as 0xAARRGGBB words, and blending turns alpha and
// opacity into an integer weight over 256.
ImageData* dataOf(const Image::FramePtr& frame)
{
    return frame ? frame->getData().get() : nullptr;
}

// Missing data counts as a failed lock, so callers have a single failure path.
bool lockData(ImageData* data, int flags)
{
    return data && data->lock(flags);
}

// Widens each channel flag to its byte: channels 9, alpha and blue, gives 0xFF0000FF.
uint32_t channelBits(int channels)
{
    uint32_t bits = 0;
    if (channels & 8)
        bits |= 0xFF000000u;
    if (channels & 4)
        bits |= 0x00FF0000u;
    if (channels & 2)
        bits |= 0x0000FF00u;
    if (channels & 1)
        bits |= 0x000000FFu;
    return bits;
}

// c + floor((s - c) * weight / 256) for red, green and blue; the alpha byte stays.
uint32_t blendPixel(uint32_t source, uint32_t target, int weight)
{
    // Starts from the target's alpha; the loop then adds blue, green and red at shifts 0, 8 and
    // 16.
    uint32_t result = target & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int s = static_cast<int>((source >> shift) & 0xFF);
        const int d = static_cast<int>((target >> shift) & 0xFF);
        // From 200 towards 100 at weight 128: -100 * 128 >> 8 is -50, giving 150. Weights from 0
        // to 256 keep the result between both channels, so it needs no mask before it is shifted
        // into place.
        const int c = d + (((s - d) * weight) >> 8); // arithmetic shift: floor
        result |= static_cast<uint32_t>(c) << shift;
    }
    return result;
}

// The opacity as a factor of scale; an opacity outside 0 .. 1 would push channels past a byte.
int opacityFactor(float opacity, int scale)
{
    // Rounds before converting: opacity 0.5 gives 128 on the 255 scale, from 127.5, and 128 on the
    // 256 scale.
    const int factor = LuaIndexing::truncateToInt(std::round(static_cast<double>(opacity) * scale));
    return std::clamp(factor, 0, scale);
}

} // namespace

bool Image::fillRect(const FramePtr& frame, int x, int y, int width, int height, uint32_t colour)
{
    ImageData* data = dataOf(frame);
    if (!lockData(data, Lockable::LockWrite))
        return false;
    for (int row = 0; row < height; ++row) {
        uint32_t* pixel = frame->pixelAddress(x, y + row);
        // A negative width is taken as 0, which keeps the end from falling before the start.
        std::fill(pixel, pixel + std::max(width, 0), colour);
    }
    data->unlock();
    return true;
}

bool Image::fillChannels(const FramePtr& frame, int x, int y, int width, int height, int channels,
                         uint32_t colour)
{
    ImageData* data = dataOf(frame);
    if (!lockData(data, Lockable::LockWrite))
        return false;
    const uint32_t bits = channelBits(channels);
    // Masked once, so colour bits of unselected channels cannot leak in. With channels 8 and
    // colour 0x80FFFFFF, pixel 0xFF102030 becomes 0x80102030.
    const uint32_t added = colour & bits;
    for (int row = 0; row < height; ++row) {
        uint32_t* pixel = frame->pixelAddress(x, y + row);
        for (int column = 0; column < width; ++column)
            pixel[column] = (pixel[column] & ~bits) | added;
    }
    data->unlock();
    return true;
}

bool Image::setAlphaRect(int alpha, const FramePtr& frame, int x, int y, int width, int height)
{
    // Only the low byte of alpha counts, so 256 acts as 0.
    return fillChannels(frame, x, y, width, height, 8, static_cast<uint32_t>(alpha & 0xFF) << 24);
}

bool Image::copyPixels(const FramePtr& source, int width, int height, const FramePtr& target, int x, int y)
{
    ImageData* to = dataOf(target);
    ImageData* from = dataOf(source);
    if (!lockData(to, Lockable::LockWrite))
        return false;
    if (!lockData(from, Lockable::LockRead)) {
        // The target is already locked here and has to be released before giving up.
        to->unlock();
        return false;
    }
    for (int row = 0; row < height; ++row) {
        const uint32_t* in = source->pixelAddress(0, row);
        // Copies whole words, so the source's alpha replaces the target's as well.
        std::copy(in, in + std::max(width, 0), target->pixelAddress(x, y + row));
    }
    from->unlock();
    to->unlock();
    return true;
}

bool Image::maxAlphaOnto(const FramePtr& source, int width, int height, const FramePtr& target, int x, int y)
{
    ImageData* to = dataOf(target);
    ImageData* from = dataOf(source);
    if (!lockData(to, Lockable::LockWrite))
        return false;
    if (!lockData(from, Lockable::LockRead)) {
        to->unlock();
        return false;
    }
    for (int row = 0; row < height; ++row) {
        const uint32_t* in = source->pixelAddress(0, row);
        uint32_t* out = target->pixelAddress(x, y + row);
        for (int column = 0; column < width; ++column) {
            const uint32_t alpha = in[column] & 0xFF000000u;
            // Compares the alpha bytes in place; being unsigned, values from 0x80 up still rank as
            // larger.
            if (alpha > (out[column] & 0xFF000000u))
                out[column] = alpha | (out[column] & 0x00FFFFFFu);
        }
    }
    to->unlock();
    from->unlock();
    return true;
}

bool Image::blendOnto(const FramePtr& source, int sourceX, int sourceY, int width, int height,
                      const FramePtr& target, int targetX, int targetY, float opacity)
{
    if (opacity == 0.0f)
        return true;
    ImageData* from = dataOf(source);
    ImageData* to = dataOf(target);
    if (!lockData(from, Lockable::LockRead))
        return false;
    if (!lockData(to, Lockable::LockWrite)) {
        from->unlock();
        return false;
    }
    // Pairs are weighted on a 255 scale, the lone last pixel of an odd row on a 256 scale.
    const int pairFactor = opacityFactor(opacity, 255);
    const int singleFactor = opacityFactor(opacity, 256);
    // Clears the lowest bit: a width of 7 gives 6 paired columns and leaves column 6 for the end
    // of the row.
    const int pairedWidth = width > 0 ? width & ~1 : 0;
    for (int row = 0; row < height; ++row) {
        const uint32_t* in = source->pixelAddress(sourceX, sourceY + row);
        uint32_t* out = target->pixelAddress(targetX, targetY + row);
        for (int column = 0; column < pairedWidth; column += 2) {
            // The largest weight here is 255 * 255 >> 8 = 254, which is why 254 stands for full
            // cover below.
            const int first = static_cast<int>(in[column] >> 24) * pairFactor >> 8;
            const int second = static_cast<int>(in[column + 1] >> 24) * pairFactor >> 8;
            if (first == 0 && second == 0)
                continue;
            // Copies the colours exactly. Blending at 254 would fall short: from 0 towards 255 it
            // reaches only 253. A pair with just one pixel at 254 is still blended.
            if (first == 254 && second == 254) {
                for (int k = column; k < column + 2; ++k)
                    out[k] = (out[k] & 0xFF000000u) | (in[k] & 0x00FFFFFFu);
                continue;
            }
            out[column] = blendPixel(in[column], out[column], first);
            out[column + 1] = blendPixel(in[column + 1], out[column + 1], second);
        }
        if (width > pairedWidth) {
            const int last = width - 1;
            // On this scale alpha 255 at full opacity gives 255, and alpha 128 gives 128 where a
            // paired pixel gets 127.
            const int weight = static_cast<int>(in[last] >> 24) * singleFactor >> 8;
            if (weight != 0)
                out[last] = blendPixel(in[last], out[last], weight);
        }
    }
    from->unlock();
    to->unlock();
    return true;
}

} // namespace Ovra
