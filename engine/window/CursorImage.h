// CursorImage: the frames of a custom mouse cursor as plain 0xAARRGGBB pixels, the
// form the window's colour cursors are made from.
#pragma once

#include <cstdint>
#include <vector>

namespace Ovra {

struct CursorFrame
{
    int width = 0;
    int height = 0;
    // Row by row, width * height pixels.
    std::vector<uint32_t> pixels;

    bool isValid() const
    {
        return width > 0 && height > 0 && pixels.size() == static_cast<std::size_t>(width) * height;
    }
};

class CursorImage
{
public:
    CursorImage() = default;
    explicit CursorImage(std::vector<CursorFrame> frames) : m_frames(std::move(frames)) {}

    void addFrame(CursorFrame frame) { m_frames.push_back(std::move(frame)); }
    int getFrameCount() const { return static_cast<int>(m_frames.size()); }
    // Null when the index is out of range.
    const CursorFrame* getFrame(int index) const
    {
        if (index < 0 || index >= getFrameCount())
            return nullptr;
        return &m_frames[static_cast<std::size_t>(index)];
    }

private:
    std::vector<CursorFrame> m_frames;
};

} // namespace Ovra
