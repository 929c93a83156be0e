// Image: frames read from Lua and laid over their image data.
#include "render/Image.h"

#include "lua/LuaVar.h"
#include "render/ImageData.h"

#include <algorithm>

namespace Ovra {

namespace {
// Turns a Lua table into an ordered list of frames and lays those frames over pixel data. The
// column count chosen while reading decides what happens when data arrives: a positive count cuts
// the picture into equal cells, while the -1 of a frame list leaves each frame its own rectangle.
// The scale comes from a width query held in this function-local static, which all images share,
// so it has to be installed before a table is read. Locking goes through the first frame, because
// setImageData hands the same data to every frame.
std::function<int()>& builtForWidthQuery()
{
    static std::function<int()> query;
    return query;
}
} // namespace

void Image::setBuiltForWidthQuery(std::function<int()> query)
{
    builtForWidthQuery() = std::move(query);
}

Image::Image(const Image& image) : BaseObject(), m_cols(image.m_cols), m_scale(image.m_scale)
{
    m_frames.reserve(image.m_frames.size());
    // An empty slot becomes an empty frame, so indexes match the original's.
    for (const auto& frame : image.m_frames)
        m_frames.pushBack(frame ? std::make_shared<ImageFrame>(*frame) : std::make_shared<ImageFrame>());
}

Image::Image(int frameCount, std::shared_ptr<ImageData> data)
{
    for (int i = 0; i < frameCount; ++i)
        m_frames.pushBack(std::make_shared<ImageFrame>());
    setImageData(data);
}

void Image::readSetup(const LuaVar& table)
{
    m_scale = 1.0f;
    int createdWidth = 0;
    // The scale stays 1 without a query, a non-zero createdWidth or a positive answer. A
    // createdWidth of 1024 in a game built for 2048 gives 2.0.
    if (table.readInt("createdWidth", createdWidth) && createdWidth != 0 && builtForWidthQuery()) {
        const int builtFor = builtForWidthQuery()();
        if (builtFor > 0)
            m_scale = static_cast<float>(builtFor) / static_cast<float>(createdWidth);
    }

    const LuaVar list = table.getFirstOf("f");
    m_frames.clear();
    if (list.isTable()) {
        m_cols = -1;
        const int count = list.length();
        for (int i = 1; i <= count; ++i)
            m_frames.pushBack(std::make_shared<ImageFrame>(list.getAt(i)));
    } else {
        int cols = 1;
        int frames = 1;
        int rows = 1;
        if (table.readInt("cols", cols))
            frames = cols;
        const bool hasFrames = table.readInt("frames", frames);
        // A row count below 1 cannot divide the frames into rows; it is ignored.
        if (table.readInt("rows", rows) && rows > 0) {
            // Rounds up: 10 frames in 3 rows give (3 + 10 - 1) / 3 = 4 columns. Without frames, 4
            // columns and 3 rows give 12 frames.
            if (hasFrames)
                cols = (rows + frames - 1) / rows;
            else
                frames = cols * rows;
        }
        m_cols = cols;
        // At least one full row is made, even when frames is smaller than cols.
        const int count = std::max(frames, cols);
        for (int i = 0; i < count; ++i)
            m_frames.pushBack(std::make_shared<ImageFrame>());
    }

    int w = 0;
    int h = 0;
    if (table.readInt("w", w) && table.readInt("h", h)) {
        for (auto& frame : m_frames) {
            const PointI size = frame->getSize();
            // A zero w or h keeps that side of the frame's own size. This precedes the scaling, so
            // w and h are scaled too.
            frame->setFullSize({w != 0 ? w : size.x, h != 0 ? h : size.y});
        }
    }
    for (auto& frame : m_frames)
        frame->applyScale(m_scale);
}

void Image::setImageData(const std::shared_ptr<ImageData>& data)
{
    if (m_frames.empty())
        return;
    const bool grid = m_cols > 0 && data;
    int cellWidth = 0;
    int cellHeight = 0;
    if (grid) {
        // A partly filled last row counts: 10 frames in 4 columns need 13 / 4 = 3 rows.
        const int rows = (m_frames.size() + m_cols - 1) / m_cols;
        cellWidth = data->getWidth() / m_cols;
        cellHeight = data->getHeight() / rows;
    }
    for (int i = 0; i < m_frames.size(); ++i) {
        ImageFrame& frame = *m_frames[i];
        frame.setData(data);
        frame.computeUV();
        // Only a frame whose sizes were just set from its cell is scaled here; the others were
        // scaled when they were read.
        if (grid) {
            // The zero sizes make setRegion derive them afresh from the cell, so setting data
            // again does not multiply the scale twice.
            frame.setRegion({cellWidth * (i % m_cols), cellHeight * (i / m_cols), cellWidth, cellHeight},
                            {0, 0}, {0, 0}, {0, 0});
            frame.applyScale(m_scale);
        }
    }
}

std::shared_ptr<ImageFrame> Image::getFrame(int index) const
{
    if (index < 0 || index >= m_frames.size())
        return nullptr;
    return m_frames[index];
}

bool Image::lockPixels()
{
    if (m_frames.empty() || !m_frames[0] || !m_frames[0]->getData())
        return false;
    return m_frames[0]->getData()->lock(Lockable::LockWrite);
}

bool Image::unlockPixels()
{
    if (m_frames.empty() || !m_frames[0] || !m_frames[0]->getData())
        return true;
    return m_frames[0]->getData()->unlock();
}

} // namespace Ovra
