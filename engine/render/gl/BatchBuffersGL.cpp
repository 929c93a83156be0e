// The batch buffers on GL buffer objects.
#include "render/gl/BatchBuffersGL.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace Ovra {

static_assert(GL_ARRAY_BUFFER == 0x8892 && GL_ELEMENT_ARRAY_BUFFER == 0x8893);

GLBufferMirror::GLBufferMirror(unsigned target, int stride, int count)
    : m_target(target), m_stride(stride), m_count(count), m_dirtyBegin(count)
{
    glGenBuffers(1, &m_buffer);
    glBindBuffer(m_target, m_buffer);
    glBufferData(m_target, static_cast<GLsizeiptr>(stride) * count, nullptr, GL_DYNAMIC_DRAW);
}

GLBufferMirror::~GLBufferMirror()
{
    release();
}

void GLBufferMirror::release()
{
    if (m_buffer)
        glDeleteBuffers(1, &m_buffer);
    m_buffer = 0;
}

void GLBufferMirror::markWritten(int cursor, bool discard)
{
    if (discard) {
        m_dirtyBegin = 0;
        m_orphan = true;
    } else {
        m_dirtyBegin = std::min(m_dirtyBegin, std::max(0, cursor));
    }
}

void GLBufferMirror::bind() const
{
    glBindBuffer(m_target, m_buffer);
}

void GLBufferMirror::sync(const uint8_t* memory, int first, int count)
{
    if (!m_buffer || !memory)
        return;
    glBindBuffer(m_target, m_buffer);
    if (m_orphan) {
        // A fresh store, so the driver never waits for draws still reading the old one.
        glBufferData(m_target, static_cast<GLsizeiptr>(m_stride) * m_count, nullptr, GL_DYNAMIC_DRAW);
        m_orphan = false;
    }
    const int end = std::min(m_count, first + count);
    const int begin = std::max(first, m_dirtyBegin);
    if (begin >= end)
        return;
    glBufferSubData(m_target, static_cast<GLintptr>(begin) * m_stride,
                    static_cast<GLsizeiptr>(end - begin) * m_stride,
                    memory + static_cast<size_t>(begin) * m_stride);
    if (begin == m_dirtyBegin)
        m_dirtyBegin = end;
}

bool VertexBufferGL::doLock(int flags)
{
    if (!m_mirror.isValid() || !VertexBuffer::doLock(flags))
        return false;
    if (flags & LockWrite)
        m_mirror.markWritten(getCursor(), (flags & LockDiscard) != 0);
    return true;
}

void VertexBufferGL::release()
{
    VertexBuffer::release();
    m_mirror.release();
}

bool IndexBufferGL::doLock(int flags)
{
    if (!m_mirror.isValid() || !IndexBuffer::doLock(flags))
        return false;
    if (flags & LockWrite)
        m_mirror.markWritten(getCursor(), (flags & LockDiscard) != 0);
    return true;
}

void IndexBufferGL::release()
{
    IndexBuffer::release();
    m_mirror.release();
}

} // namespace Ovra
