// The batch vertex and index buffers: lockable arrays the graphics context fills and the
// renderer draws from, plus the 20-byte vertex record they hold.
#pragma once

#include "render/Lockable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Ovra {

// Position, texture coordinates and packed 0xAARRGGBB colour, as the device reads them. There
// is no depth: what is drawn later lies on top, and a software driver's vertex work follows the
// bytes of a vertex.
struct BatchVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0xFFFFFFFFu;
};
static_assert(sizeof(BatchVertex) == 20, "the device reads 20-byte vertices");

// The elements live in main memory, unless a device backend hands out its own memory while
// the buffer is locked.
class BatchBuffer : public Lockable
{
public:
    BatchBuffer(int stride, int count, bool inMainMemory = true)
        : m_stride(stride), m_byteSize(stride * count), m_count(count),
          m_memory(inMainMemory ? static_cast<size_t>(m_byteSize) : 0)
    {}

    // The buffer's memory while locked, else null.
    void* getData() { return isLocked() ? m_data : nullptr; }
    // Frees the memory (first unlocking once when locked); later locks fail.
    virtual void release()
    {
        if (isLocked())
            unlock();
        m_memory.clear();
        m_memory.shrink_to_fit();
        m_data = nullptr;
    }
    bool isReleased() const { return m_memory.empty(); }

    int getStride() const { return m_stride; }
    int getByteSize() const { return m_byteSize; }
    int getCount() const { return m_count; }
    // The next free element; a discard lock returns it to 0.
    int getCursor() const { return m_cursor; }
    void setCursor(int cursor) { m_cursor = cursor; }

protected:
    bool doLock(int flags) override
    {
        if (flags & LockDiscard)
            m_cursor = 0;
        m_data = m_memory.empty() ? nullptr : m_memory.data();
        return m_data != nullptr;
    }
    // For backends whose memory is their own: what getData hands out while locked.
    void setData(void* data) { m_data = static_cast<uint8_t*>(data); }
    const uint8_t* memory() const { return m_memory.data(); }

private:
    int m_stride;
    int m_byteSize;
    int m_count;
    int m_cursor = 0;
    std::vector<uint8_t> m_memory;
    uint8_t* m_data = nullptr;
};

class VertexBuffer : public BatchBuffer
{
public:
    explicit VertexBuffer(int count, bool inMainMemory = true)
        : BatchBuffer(sizeof(BatchVertex), count, inMainMemory)
    {}
    BatchVertex* vertices() { return static_cast<BatchVertex*>(getData()); }
};

// 16-bit indices.
class IndexBuffer : public BatchBuffer
{
public:
    explicit IndexBuffer(int count, bool inMainMemory = true)
        : BatchBuffer(sizeof(uint16_t), count, inMainMemory)
    {}
    uint16_t* indices() { return static_cast<uint16_t*>(getData()); }
};

} // namespace Ovra
