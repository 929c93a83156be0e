// CustomCursor: a registered cursor of type 1000 or above, with its image, hot spot
// and frame animation.
#pragma once

#include "core/Point.h"
#include "window/CursorImage.h"

#include <memory>

namespace Ovra {

class CustomCursor
{
public:
    // A frame time below 1 ms means the cursor is not animated.
    CustomCursor(std::shared_ptr<const CursorImage> image, PointI hotSpot, int frameTime);

    // Moves the animation on by ms; answers whether the shown frame changed.
    bool advance(int ms);
    // Back to the first frame with nothing elapsed.
    void rewind();
    // Null without an image or with the index out of range.
    const CursorFrame* currentFrame() const;

    const std::shared_ptr<const CursorImage>& getImage() const { return m_image; }
    PointI getHotSpot() const { return m_hotSpot; }
    int getFrameTime() const { return m_frameTime; }
    int getFrameIndex() const { return m_frame; }
    int getElapsed() const { return m_elapsed; }

private:
    std::shared_ptr<const CursorImage> m_image;
    PointI m_hotSpot;
    int m_frameTime;
    int m_elapsed = 0;
    int m_frame = 0;
};

} // namespace Ovra
