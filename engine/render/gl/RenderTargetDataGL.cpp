// RenderTargetDataGL: render-target image data on a framebuffer.
#include "render/gl/RenderTargetDataGL.h"

#include "render/gl/RendererGL.h"

#include <epoxy/gl.h>

namespace Ovra {

// Keeps a picture in two places, a GPU texture drawn into through a framebuffer and a main-memory
// copy, and moves pixels between them only when needed. m_drawn says the GPU is ahead, so locking
// or releasing reads back first; m_pixelsChanged says memory is ahead, so the pixels are uploaded
// before the framebuffer is handed out. Texture and framebuffer are made on first use and again
// after a release.
RenderTargetDataGL::RenderTargetDataGL(const utf8string& name, int width, int height, int textureWidth,
                                       int textureHeight, RendererGL* renderer)
    : TextureDataGL(KindRenderTarget, name, width, height, textureWidth, textureHeight, renderer)
{
    setTargetSize(textureWidth, textureHeight);
}

RenderTargetDataGL::~RenderTargetDataGL()
{
    releaseFramebuffer();
}

unsigned RenderTargetDataGL::getTexture()
{
    if (!m_texture)
        restoreDeviceObjects();
    return TextureDataGL::getTexture();
}

bool RenderTargetDataGL::hasSurface()
{
    return getFramebuffer() != 0;
}

std::shared_ptr<Graphics> RenderTargetDataGL::createGraphics()
{
    return makeGraphics(sharedFromThisAs<RenderTargetDataGL>(), getRenderer());
}

unsigned RenderTargetDataGL::getFramebuffer()
{
    if (!m_framebuffer || !m_texture)
        restoreDeviceObjects();
    // Pixels written in main memory go up first, so that new drawing lands on top of them.
    if (m_texture && m_pixelsChanged)
        uploadPixels();
    return m_framebuffer;
}

void RenderTargetDataGL::restoreDeviceObjects()
{
    if (!m_texture && !createTexture())
        return;
    if (m_pixelsChanged)
        uploadPixels();
    if (m_framebuffer)
        return;
    // This can run while another target is bound, so the earlier binding is put back afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // An incomplete framebuffer is dropped, and getFramebuffer then returns 0.
    if (!complete)
        releaseFramebuffer();
}

void RenderTargetDataGL::releaseDeviceObjects()
{
    // Reading back needs the framebuffer, so it comes before the release.
    if (m_drawn)
        readBack();
    releaseFramebuffer();
    releaseTexture();
}

void RenderTargetDataGL::releaseAll()
{
    releaseFramebuffer();
    releaseTexture();
    // The drawn pixels are given up here without a read-back; clearing the flag keeps a later lock
    // from looking for them.
    m_drawn = false;
}

bool RenderTargetDataGL::doLock(int flags)
{
    if (m_drawn)
        readBack();
    return TextureDataGL::doLock(flags);
}

void RenderTargetDataGL::readBack()
{
    // Another thread sees the copy as it was; the drawing thread reads it back later.
    if (!rendererGL() || !rendererGL()->hasContext() || !rendererGL()->onDrawingThread())
        return;
    m_drawn = false;
    if (!m_framebuffer)
        return;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Rows of 32-bit pixels are packed without gaps, as the main-memory copy expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Row 0 of the framebuffer is the top row of the picture: targets are drawn upside down.
    glReadPixels(0, 0, getTextureWidth(), getTextureHeight(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 pixelMemory().data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void RenderTargetDataGL::releaseFramebuffer()
{
    if (!m_framebuffer)
        return;
    if (rendererGL())
        rendererGL()->deleteFramebuffer(m_framebuffer);
    m_framebuffer = 0;
}

} // namespace Ovra
