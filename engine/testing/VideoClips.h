// Ogg Theora clips made by tests and benchmarks: pictures of known YCbCr colours encoded with
// libtheora, and optionally a sine sound track encoded with libvorbisenc, muxed in time order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Ovra::Testing {

struct Yuv
{
    uint8_t y = 16;
    uint8_t cb = 128;
    uint8_t cr = 128;
};

struct ClipSpec
{
    // The coded frame (multiples of 16) and the picture inside it.
    int frameWidth = 32;
    int frameHeight = 32;
    int picX = 0;
    int picY = 0;
    int picWidth = 32;
    int picHeight = 32;
    // 0 4:2:0, 2 4:2:2, 3 4:4:4 (libtheora's pixel formats).
    int pixelFormat = 0;
    int fps = 10;
    int frames = 4;
    // The colour of frame pixel (x, y) of picture number frame, in frame coordinates; chroma
    // planes take the colour of the top-left pixel each chroma sample covers. The default
    // paints the frame number into the luma (16 + 20 x frame) in neutral grey.
    std::function<Yuv(int frame, int x, int y)> colour;
    // Theora quality 0..63; the highest keeps flat colours within a step or two.
    int quality = 63;
    // 0 for a clip without sound; otherwise a 441 Hz sine of peak 0.5 (0.25 on the second
    // channel) lasting as long as the pictures, or soundSeconds when above 0.
    int soundChannels = 0;
    int soundRate = 22050;
    double soundSeconds = 0;
};

// The clip's bytes; empty when an encoder refused the spec.
std::string makeTheoraClip(const ClipSpec& spec);

// The grey level frame number i shows with the default colour.
inline uint8_t frameLuma(int frame)
{
    return static_cast<uint8_t>(16 + 20 * frame);
}

} // namespace Ovra::Testing
