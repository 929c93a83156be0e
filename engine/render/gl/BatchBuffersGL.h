// The batch vertex and index buffers on GL buffer objects: written in main memory and copied
// to the GL buffer range by range as the renderer draws them.
#pragma once

#include "render/BatchBuffer.h"

namespace Ovra {

// The dirty range and the copy, shared by both buffer kinds.
class GLBufferMirror
{
public:
    GLBufferMirror(unsigned target, int stride, int count);
    ~GLBufferMirror();
    GLBufferMirror(const GLBufferMirror&) = delete;
    GLBufferMirror& operator=(const GLBufferMirror&) = delete;

    bool isValid() const { return m_buffer != 0; }
    // A write lock opened at cursor: everything from there on may change.
    void markWritten(int cursor, bool discard);
    // Copies the dirty part of [first, first + count) to the GL buffer.
    void sync(const uint8_t* memory, int first, int count);
    void bind() const;
    void release();

private:
    unsigned m_target;
    unsigned m_buffer = 0;
    int m_stride;
    int m_count;
    int m_dirtyBegin;
    bool m_orphan = false;
};

class VertexBufferGL : public VertexBuffer
{
public:
    explicit VertexBufferGL(int count)
        : VertexBuffer(count), m_mirror(0x8892 /* GL_ARRAY_BUFFER */, 24, count)
    {}
    void release() override;
    void sync(int first, int count) { m_mirror.sync(memory(), first, count); }
    void bind() const { m_mirror.bind(); }

protected:
    bool doLock(int flags) override;

private:
    GLBufferMirror m_mirror;
};

class IndexBufferGL : public IndexBuffer
{
public:
    explicit IndexBufferGL(int count)
        : IndexBuffer(count), m_mirror(0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, 2, count)
    {}
    void release() override;
    void sync(int first, int count) { m_mirror.sync(memory(), first, count); }
    void bind() const { m_mirror.bind(); }

protected:
    bool doLock(int flags) override;

private:
    GLBufferMirror m_mirror;
};

} // namespace Ovra
