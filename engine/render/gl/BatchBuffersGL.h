// The batch vertex and index buffers on GL buffer objects used as rings: the graphics context
// writes straight into mapped driver memory, one segment after the other, and a fence on each
// finished segment says when the driver is done reading it.
#pragma once

#include "render/BatchBuffer.h"

#include <cstdint>
#include <vector>

namespace Ovra {

// One GL buffer of several batches' room. Each discard lock opens a fresh segment of a whole
// batch behind the last one written; the drawing reads it at the segment's base. Coming round
// to the start again, the ring reuses what the driver has finished with and orphans the buffer
// (a new store, so nothing waits) only when a fence there has not passed yet.
class GLStreamRing
{
public:
    static constexpr int Segments = 3;

    // count elements of stride bytes make one batch.
    GLStreamRing(unsigned target, int stride, int count);
    ~GLStreamRing();
    GLStreamRing(const GLStreamRing&) = delete;
    GLStreamRing& operator=(const GLStreamRing&) = delete;

    bool isValid() const { return m_buffer != 0; }
    // Maps the segment for writing, a new one on discard; null when GL refuses.
    uint8_t* map(bool discard);
    // used: how many elements of the segment were written so far.
    bool unmap(int used);
    // The ring element where the open segment starts.
    int getBase() const { return m_base; }
    void bind() const;
    void release();

    // Times the whole buffer was orphaned because the driver still read where the ring came
    // round to (tests and benchmarks read it).
    int getOrphanCount() const { return m_orphans; }
    int getFenceCount() const { return static_cast<int>(m_fences.size()); }

private:
    struct Fence
    {
        int begin;
        int end;
        void* sync;
    };
    // Makes [begin, begin + count) free to write: passed fences there go, a pending one orphans.
    void claim(int begin);
    void dropFences();

    unsigned m_target;
    unsigned m_buffer = 0;
    int m_stride;
    int m_count;
    int m_capacity;
    int m_base = 0;
    int m_used = 0;
    bool m_mapped = false;
    bool m_opened = false;
    int m_orphans = 0;
    std::vector<Fence> m_fences;
};

class VertexBufferGL : public VertexBuffer
{
public:
    explicit VertexBufferGL(int count);
    void release() override;
    int getBase() const { return m_ring.getBase(); }
    void bind() const { m_ring.bind(); }
    const GLStreamRing& ring() const { return m_ring; }

protected:
    bool doLock(int flags) override;
    bool doUnlock() override;

private:
    GLStreamRing m_ring;
};

class IndexBufferGL : public IndexBuffer
{
public:
    explicit IndexBufferGL(int count);
    void release() override;
    int getBase() const { return m_ring.getBase(); }
    void bind() const { m_ring.bind(); }
    const GLStreamRing& ring() const { return m_ring; }

protected:
    bool doLock(int flags) override;
    bool doUnlock() override;

private:
    GLStreamRing m_ring;
};

} // namespace Ovra
