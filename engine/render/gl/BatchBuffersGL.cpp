// The batch buffers as GL stream rings.
#include "render/gl/BatchBuffersGL.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Ovra {

namespace {

constexpr GLenum kArrayBuffer = 0x8892;
constexpr GLenum kElementBuffer = 0x8893;
static_assert(GL_ARRAY_BUFFER == kArrayBuffer && GL_ELEMENT_ARRAY_BUFFER == kElementBuffer);

// Segments start on 16-element boundaries.
int roundUp(int n)
{
    return (n + 15) / 16 * 16;
}

} // namespace

GLStreamRing::GLStreamRing(unsigned target, int stride, int count)
    : m_target(target), m_stride(stride), m_count(count), m_capacity(roundUp(count) * Segments)
{
    glGenBuffers(1, &m_buffer);
    glBindBuffer(m_target, m_buffer);
    glBufferData(m_target, static_cast<GLsizeiptr>(m_stride) * m_capacity, nullptr, GL_STREAM_DRAW);
}

GLStreamRing::~GLStreamRing()
{
    release();
}

void GLStreamRing::dropFences()
{
    for (const Fence& fence : m_fences)
        glDeleteSync(static_cast<GLsync>(fence.sync));
    m_fences.clear();
}

void GLStreamRing::release()
{
    if (m_mapped && m_buffer) {
        glBindBuffer(m_target, m_buffer);
        glUnmapBuffer(m_target);
    }
    m_mapped = false;
    dropFences();
    if (m_buffer)
        glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
}

void GLStreamRing::bind() const
{
    glBindBuffer(m_target, m_buffer);
}

void GLStreamRing::claim(int begin)
{
    // Fences pass in the order they were set: the passed ones are the oldest.
    size_t passed = 0;
    while (passed < m_fences.size()) {
        const GLenum state = glClientWaitSync(static_cast<GLsync>(m_fences[passed].sync), 0, 0);
        if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED)
            break;
        glDeleteSync(static_cast<GLsync>(m_fences[passed].sync));
        ++passed;
    }
    m_fences.erase(m_fences.begin(), m_fences.begin() + static_cast<ptrdiff_t>(passed));
    const int end = begin + m_count;
    const bool busy = std::any_of(m_fences.begin(), m_fences.end(),
                                  [&](const Fence& fence) { return fence.end > begin && fence.begin < end; });
    if (!busy)
        return;
    // The driver still reads there: a new store for the ring, the old one lives on for the
    // draws that read it. With at most two frames in flight this is rare.
    glBufferData(m_target, static_cast<GLsizeiptr>(m_stride) * m_capacity, nullptr, GL_STREAM_DRAW);
    dropFences();
    ++m_orphans;
}

uint8_t* GLStreamRing::map(bool discard)
{
    if (!m_buffer || m_mapped)
        return nullptr;
    glBindBuffer(m_target, m_buffer);
    if (discard || !m_opened) {
        // The segment before is drawn from by now: fenced, the next one starts behind it.
        if (m_opened && m_used > 0) {
            GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            if (sync)
                m_fences.push_back({m_base, m_base + m_used, sync});
        }
        int next = m_opened ? roundUp(m_base + m_used) : 0;
        if (next + m_count > m_capacity)
            next = 0;
        claim(next);
        m_base = next;
        m_used = 0;
        m_opened = true;
    }
    // Unsynchronised: the part written now is one no pending draw reads.
    const GLintptr offset = static_cast<GLintptr>(m_base + m_used) * m_stride;
    const GLsizeiptr length = static_cast<GLsizeiptr>(m_count - m_used) * m_stride;
    if (length <= 0)
        return nullptr;
    void* memory = glMapBufferRange(
        m_target, offset, length, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!memory)
        return nullptr;
    m_mapped = true;
    // Callers index the segment from its start.
    return static_cast<uint8_t*>(memory) - static_cast<ptrdiff_t>(m_used) * m_stride;
}

bool GLStreamRing::unmap(int used)
{
    if (!m_mapped)
        return true;
    m_used = std::clamp(used, m_used, m_count);
    glBindBuffer(m_target, m_buffer);
    m_mapped = false;
    return glUnmapBuffer(m_target) == GL_TRUE;
}

VertexBufferGL::VertexBufferGL(int count)
    : VertexBuffer(count, false), m_ring(kArrayBuffer, sizeof(BatchVertex), count)
{}

bool VertexBufferGL::doLock(int flags)
{
    if (!m_ring.isValid())
        return false;
    if (flags & LockDiscard)
        setCursor(0);
    uint8_t* data = m_ring.map((flags & LockDiscard) != 0);
    setData(data);
    return data != nullptr;
}

bool VertexBufferGL::doUnlock()
{
    setData(nullptr);
    return m_ring.unmap(getCursor());
}

void VertexBufferGL::release()
{
    if (isLocked())
        unlock();
    m_ring.release();
}

IndexBufferGL::IndexBufferGL(int count) : IndexBuffer(count, false), m_ring(kElementBuffer, 2, count)
{}

bool IndexBufferGL::doLock(int flags)
{
    if (!m_ring.isValid())
        return false;
    if (flags & LockDiscard)
        setCursor(0);
    uint8_t* data = m_ring.map((flags & LockDiscard) != 0);
    setData(data);
    return data != nullptr;
}

bool IndexBufferGL::doUnlock()
{
    setData(nullptr);
    return m_ring.unmap(getCursor());
}

void IndexBufferGL::release()
{
    if (isLocked())
        unlock();
    m_ring.release();
}

} // namespace Ovra
