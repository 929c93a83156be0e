// TextureDataGL: image data over a GL texture.
#include "render/gl/TextureDataGL.h"

#include "render/gl/RendererGL.h"

#include <epoxy/gl.h>

namespace Ovra {

// Keeps a GL texture in step with pixels held in main memory. A write unlock only raises
// m_pixelsChanged; the GL work waits for getTexture(), which makes a missing texture and uploads
// pending pixels before handing out the name. releaseTexture() raises the flag again, so a texture
// made later is filled from the same pixels.
TextureDataGL::TextureDataGL(int flag, const utf8string& name, int width, int height, int textureWidth,
                             int textureHeight, RendererGL* renderer)
    : PixelImageData(flag, name, width, height, textureWidth, textureHeight, renderer), m_rendererGL(renderer)
{}

TextureDataGL::~TextureDataGL()
{
    releaseTexture();
}

bool TextureDataGL::doUnlock()
{
    if (getLockFlags() & LockWrite)
        m_pixelsChanged = true;
    return PixelImageData::doUnlock();
}

unsigned TextureDataGL::getTexture()
{
    if (!m_texture && !createTexture())
        return 0;
    // The texture may outlive the context, so this is checked even when createTexture() had
    // nothing to do.
    if (!m_rendererGL || !m_rendererGL->hasContext())
        return 0;
    if (m_pixelsChanged)
        uploadPixels();
    return m_texture;
}

bool TextureDataGL::createTexture()
{
    if (!m_rendererGL || !m_rendererGL->hasContext() || getTextureWidth() < 1 || getTextureHeight() < 1)
        return false;
    glGenTextures(1, &m_texture);
    if (!m_texture)
        return false;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, getTextureWidth(), getTextureHeight(), 0, GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    if (m_rendererGL)
        m_rendererGL->forgetBoundTexture();
    // The storage was allocated without data, so the flag makes getTexture() upload straight after
    // this returns.
    m_pixelsChanged = true;
    return true;
}

void TextureDataGL::uploadPixels()
{
    // Cleared before the pixels are read: a write unlocked during the upload raises the flag again
    // and gets its own upload. Clearing it afterwards would lose that write.
    m_pixelsChanged = false;
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, getTextureWidth(), getTextureHeight(), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, pixelMemory().data());
    if (m_rendererGL)
        m_rendererGL->forgetBoundTexture();
}

void TextureDataGL::releaseTexture()
{
    if (!m_texture)
        return;
    if (m_rendererGL)
        m_rendererGL->deleteTexture(m_texture);
    m_texture = 0;
    m_pixelsChanged = true;
}

} // namespace Ovra
