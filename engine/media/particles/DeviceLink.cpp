// DeviceLink: growing the quad buffers.
#include "media/particles/DeviceLink.h"

namespace Ovra::Particles {

void DeviceLink::attach(iDevice* device)
{
    // Attaching the device already held keeps its buffers and capacity. The detach must come
    // before the assignment, since it clears m_device.
    if (device != m_device)
        detach();
    m_device = device;
}

void DeviceLink::detach()
{
    m_vertices.reset();
    m_indices.reset();
    m_capacity = 0;
    m_device = nullptr;
}

bool DeviceLink::reserve(int quads)
{
    // Capacity is 0 after a detach, so the next draw builds new buffers.
    if (quads <= m_capacity)
        return true;
    // Doubling from 64 keeps rebuilds rare while the count climbs: 100 quads get 128, 5000 get
    // 8192.
    int capacity = 64;
    while (capacity < quads)
        capacity *= 2;
    capacity = std::min(capacity, MaxQuadsPerDraw);
    // Built in locals, so a failure leaves the old buffers and m_capacity as they were.
    std::unique_ptr<iVertexBuffer> vertices;
    std::unique_ptr<iIndexBuffer> indices;
    if (!m_device->createVertexBuffer(vertices, 4 * capacity, sizeof(QuadVertex), BufferUsageDynamic,
                                      BufferPoolDefault) ||
        !vertices ||
        !m_device->createIndexBuffer(indices, 6 * capacity, BufferUsageDynamic, BufferPoolDefault) ||
        !indices)
        return false;
    indices->lock();
    if (uint16_t* out = indices->indices()) {
        for (int quad = 0; quad < capacity; ++quad) {
            // Quad 1 has base 4 and gets 4, 5, 6, 4, 6, 7.
            const auto base = static_cast<uint16_t>(4 * quad);
            const uint16_t pattern[6] = {
                base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)};
            std::copy(pattern, pattern + 6, out + 6 * quad);
        }
    }
    indices->unlock();
    m_vertices = std::move(vertices);
    m_indices = std::move(indices);
    m_capacity = capacity;
    return true;
}

} // namespace Ovra::Particles
