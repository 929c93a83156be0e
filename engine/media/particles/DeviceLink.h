// DeviceLink: the kit's one path to the device, shared by a library's files and emitters:
// the quad vertex and index buffers (grown to the largest draw seen, then reused) and the
// drawing of an emitter's quads in chunks the 16-bit indices can reach.
#pragma once

#include "media/particles/EmitterPrototype.h"
#include "media/particles/iDevice.h"

#include <algorithm>
#include <array>
#include <memory>

namespace Ovra::Particles {

class DeviceLink
{
public:
    // 65536 vertices: the most 16-bit indices can name.
    static constexpr int MaxQuadsPerDraw = 16384;
    // Vertices are written in batches this small, so they are still in the cache when copied.
    static constexpr int StagingQuads = 128;

    // Buffers made by another device are dropped: a device knows only its own.
    void attach(iDevice* device);
    // Drops the buffers and forgets the device; nothing is drawn afterwards.
    void detach();
    iDevice* device() const { return m_device; }
    int bufferCapacity() const { return m_capacity; }

    // Draws quadCount quads with the blend mode and texture; fill(first, count, vertices)
    // writes 4 * count vertices for the quads first .. first + count - 1. Nothing is drawn
    // without a device, a texture or buffers.
    template <typename Fill> void drawQuads(int quadCount, BlendMode blend, iTexture* texture, Fill&& fill)
    {
        if (!m_device || !texture || quadCount <= 0 || !reserve(std::min(quadCount, MaxQuadsPerDraw)))
            return;
        const BlendCodes codes = blendCodesOf(blend);
        m_device->setRenderState(RenderStateAlpha, codes.useAlpha);
        m_device->setBlendFunc(codes.source, codes.destination);
        m_device->setTextureFilter(TextureFilterLinear);
        m_device->setTexture(texture);
        for (int first = 0; first < quadCount; first += MaxQuadsPerDraw) {
            const int drawCount = std::min(MaxQuadsPerDraw, quadCount - first);
            for (int done = 0; done < drawCount; done += StagingQuads) {
                const int count = std::min(StagingQuads, drawCount - done);
                fill(first + done, count, m_staging.data());
                m_vertices->write(m_staging.data(), done * QuadBytes, count * QuadBytes);
            }
            m_device->drawQuads(m_vertices.get(), m_indices.get(), drawCount, 0);
        }
        m_device->flush();
    }

private:
    static constexpr int QuadBytes = 4 * static_cast<int>(sizeof(QuadVertex));

    // Buffers for at least quads quads; false when the device made none.
    bool reserve(int quads);

    iDevice* m_device = nullptr;
    std::unique_ptr<iVertexBuffer> m_vertices;
    std::unique_ptr<iIndexBuffer> m_indices;
    int m_capacity = 0;
    std::array<QuadVertex, 4 * StagingQuads> m_staging{};
};

} // namespace Ovra::Particles
