// DrawnEntries: what a recording renderer was given, read back for tests: the entries of one
// kind and the screen bounds and colour of an entry's vertices.
#pragma once

#include "render/BatchBuffer.h"
#include "render/DrawEntry.h"
#include "render/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Ovra::Testing {

// The bounds of an entry's vertices and their one colour.
struct DrawnSpan
{
    float minX, minY, maxX, maxY;
    uint32_t color;
};

// Untextured triangles (fills), textured ones, or outlines.
enum class Drawn
{
    Fills,
    Textured,
    Lines,
};

inline std::vector<DrawEntry> drawnEntries(const RecordingRenderer& renderer, Drawn which)
{
    std::vector<DrawEntry> found;
    for (const DrawEntry& entry : renderer.draws) {
        const bool wanted = which == Drawn::Lines                    ? entry.kind == DrawEntry::KindLines
                            : entry.kind != DrawEntry::KindTriangles ? false
                            : which == Drawn::Textured               ? entry.texture != nullptr
                                                                     : entry.texture == nullptr;
        if (wanted)
            found.push_back(entry);
    }
    return found;
}

// Every vertex is expected to carry the first one's colour.
inline DrawnSpan spanOf(RecordingRenderer& renderer, const DrawEntry& entry)
{
    VertexBuffer& vb = *renderer.getVertexBuffer();
    EXPECT_TRUE(vb.lock(Lockable::LockRead));
    const BatchVertex* v = vb.vertices() + entry.firstVertex;
    DrawnSpan span{v[0].x, v[0].y, v[0].x, v[0].y, v[0].color};
    for (int i = 1; i < entry.vertexCount; ++i) {
        span.minX = std::min(span.minX, v[i].x);
        span.minY = std::min(span.minY, v[i].y);
        span.maxX = std::max(span.maxX, v[i].x);
        span.maxY = std::max(span.maxY, v[i].y);
        EXPECT_EQ(v[i].color, span.color);
    }
    vb.unlock();
    return span;
}

} // namespace Ovra::Testing
