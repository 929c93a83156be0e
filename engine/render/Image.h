// Image: the ordered frames a sprite shows, described in Lua as a grid or a frame list and
// laid out over their image data when it arrives.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "render/ImageFrame.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Ovra {

class ImageData;
class LuaVar;

class Image : public BaseObject
{
public:
    // Copies cols and scale and makes a new copy of every frame.
    explicit Image(const Image& image);
    // cols 1, scale 1, frameCount empty frames laid over data.
    Image(int frameCount, std::shared_ptr<ImageData> data);
    ~Image() override = default;

    // Reads f (a frame list) or cols, frames, rows; w and h; createdWidth.
    virtual void readSetup(const LuaVar& table);
    // Gives every frame the data; grid frames get their cells. Each frame is scaled once.
    void setImageData(const std::shared_ptr<ImageData>& data);

    // Empty for an index out of range.
    std::shared_ptr<ImageFrame> getFrame(int index) const;
    int getFrameCount() const { return m_frames.size(); }
    int getCols() const { return m_cols; }
    float getScale() const { return m_scale; }

    // Write-locks the first frame's data; false without a frame or data.
    bool lockPixels();
    // True when there is nothing to unlock.
    bool unlockPixels();

    // Pixel work on the CPU for pictures composed at run time (Image_pixels.cpp). The
    // rectangles are the caller's to keep inside both frames; each answers false, with every
    // pixel untouched, when a frame has no data or a lock fails.
    using FramePtr = std::shared_ptr<ImageFrame>;
    static bool fillRect(const FramePtr& frame, int x, int y, int width, int height, uint32_t colour);
    // channels: 8 alpha, 4 red, 2 green, 1 blue; the others keep their value.
    static bool fillChannels(const FramePtr& frame, int x, int y, int width, int height, int channels,
                             uint32_t colour);
    static bool setAlphaRect(int alpha, const FramePtr& frame, int x, int y, int width, int height);
    // The source's rectangle (0, 0, width, height) onto the target at (x, y).
    static bool copyPixels(const FramePtr& source, int width, int height, const FramePtr& target, int x,
                           int y);
    // Raises the target's alpha to the source's where the source's is larger; colours stay.
    static bool maxAlphaOnto(const FramePtr& source, int width, int height, const FramePtr& target, int x,
                             int y);
    // Blends colours by the source's alpha times the opacity; the target's alpha stays.
    static bool blendOnto(const FramePtr& source, int sourceX, int sourceY, int width, int height,
                          const FramePtr& target, int targetX, int targetY, float opacity);

    // The width the game was built for, 0 without a game window; the window installs it.
    static void setBuiltForWidthQuery(std::function<int()> query);

private:
    OvVector<std::shared_ptr<ImageFrame>> m_frames;
    int m_cols = 1;
    float m_scale = 1.0f;
};

} // namespace Ovra
