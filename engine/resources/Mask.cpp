// Mask: reading the values from an image and packing them into bits.
#include "resources/Mask.h"

#include "core/DebugLog.h"
#include "resources/ImageLoader.h"
#include "resources/ResourceObject.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

// Turns a picture into one byte per pixel or, for hit tests, one bit. load() checks the header's
// size, decodes, takes the bytes and for the bit kind packs them in place, so m_data changes
// meaning with m_kind. isSet() reads the packed form and needs a bit mask that has loaded.
Mask::Mask(const utf8string& file, int kind) : m_file(file), m_kind(kind)
{}

Mask::Mask(int width, int height, std::vector<uint8_t> values)
    : m_data(std::move(values)), m_kind(AlphaMask), m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    // A longer vector is cut to size too.
    m_data.resize(std::size_t(m_width) * std::size_t(m_height), 0);
}

int Mask::load(float threshold)
{
    if (m_file.empty())
        return 4;
    {
        ImageLoader loader(m_file);
        int width = 0;
        int height = 0;
        // Refused by its header, before the decoder takes memory for it.
        if (loader.getSize(width, height) && !ImageLoader::canDecode(width, height)) {
            debugLogFormat("Mask '%s' is %d x %d pixels; nothing past %d a side is decoded.\n",
                           m_file.c_str(), width, height, ImageLoader::MaxDecodedSide);
            return ResourceObject::StatusTooBig;
        }
        // Leaving this block frees the loader before the packing allocates more.
        if (loader.decode() && loader.getSize(width, height)) {
            m_width = width;
            m_height = height;
            m_data = loader.extractMaskBytes();
        }
    }
    if (m_data.empty())
        return 0;
    if (m_kind == BitMask)
        convertToBits(threshold);
    return -1;
}

int Mask::thresholdByte(float threshold)
{
    // Clamped before the cast, as converting an out-of-range float to int is undefined.
    const float scaled = threshold * 255.0f + 0.5f;
    if (!(scaled > 0.0f))
        return 0; // also NaN
    if (scaled >= 255.0f)
        return 255;
    return static_cast<int>(scaled);
}

void Mask::convertToBits(float threshold)
{
    const int limit = thresholdByte(threshold);
    // Rounded up, so 9 pixels take 2 bytes; rows follow each other without padding.
    std::vector<uint8_t> bits((m_data.size() + 7) / 8, 0);
    for (std::size_t k = 0; k < m_data.size(); ++k)
        if (m_data[k] >= limit)
            bits[k / 8] |= uint8_t(0x80u >> (k % 8));
    m_data = std::move(bits);
}

bool Mask::isSet(int x, int y) const
{
    if (m_data.empty())
        return false;
    // Widened so that the product cannot overflow int. An x past the row lands in the next one:
    // with width 3, (3, 0) reads (0, 1).
    const long long bit = static_cast<long long>(x) + static_cast<long long>(y) * m_width;
    if (bit < 0 || static_cast<std::size_t>(bit / 8) >= m_data.size())
        return false; // outside the data: nothing is set there
    return (m_data[std::size_t(bit / 8)] & (0x80u >> (bit % 8))) != 0;
}

} // namespace Ovra
