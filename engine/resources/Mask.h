// Mask: a per-pixel map read from an image file, either one alpha byte per pixel (an
// image's companion alpha) or one bit per pixel set where the value reaches a threshold
// (hit tests).
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

#include <cstdint>
#include <vector>

namespace Ovra {

class Mask : public BaseObject
{
public:
    enum Kind
    {
        AlphaMask = 0,
        BitMask = 1,
    };

    Mask(const utf8string& file, int kind);
    // An alpha mask over values made in memory, width x height bytes row by row; a short
    // vector is padded with 0 so the size always matches.
    Mask(int width, int height, std::vector<uint8_t> values);
    ~Mask() override = default;

    // A resource status code: -1 when the data was read, 4 for an empty file name, 7 when
    // the picture is larger than images may be, 0 when the file did not open or decode.
    int load(float threshold);
    // Bit x + y * width, most significant bit first in each byte; false without data.
    // Coordinates are the caller's to keep inside.
    bool isSet(int x, int y) const;

    const utf8string& getFile() const { return m_file; }
    int getKind() const { return m_kind; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getFrames() const { return m_frames; }
    // Alpha kind: width x height bytes; bit kind: (width x height + 7) / 8 bytes. Null
    // without data.
    const uint8_t* getData() const { return m_data.empty() ? nullptr : m_data.data(); }
    std::size_t getDataSize() const { return m_data.size(); }

    // The threshold as a byte: t x 255 + 0.5 truncated, clamped to 0 .. 255.
    static int thresholdByte(float threshold);

private:
    void convertToBits(float threshold);

    utf8string m_file;
    std::vector<uint8_t> m_data;
    int m_kind;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 1;
};

} // namespace Ovra
