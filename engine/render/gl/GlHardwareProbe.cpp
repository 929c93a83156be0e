// GlHardwareProbe: each step of the hardware check as an OpenGL operation in a hidden window.
#include "render/gl/GlHardwareProbe.h"

#include "platform/PlatformServices.h"
#include "platform/sdl/SdlGLContext.h"
#include "platform/sdl/XDisplayWatch.h"
#include "platform/sdl/XDragMessages.h"
#include "render/BatchBuffer.h"
#include "render/gl/BatchProgramGL.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Ovra {

namespace {

constexpr std::size_t kPixelCount =
    static_cast<std::size_t>(GlHardwareProbe::kTestSize) * GlHardwareProbe::kTestSize;
constexpr std::size_t kTestBytes = kPixelCount * 4;

// What the staging texture puts into the render target, the texture drawn over it and the
// alpha of the quad's colour (0xAA), as RGBA.
constexpr unsigned char kStagingColour[4] = {16, 32, 48, 255};
constexpr unsigned char kTextureColour[4] = {240, 128, 64, 255};
constexpr uint32_t kQuadColour = 0xAAFFFFFFu; // white, packed 0xAARRGGBB as vertices hold it
constexpr float kQuadAlpha = 170.0f / 255.0f;

uint32_t packRgba(const unsigned char (&rgba)[4])
{
    uint32_t value;
    std::memcpy(&value, rgba, 4);
    return value;
}

void clearErrors()
{
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool noError()
{
    return glGetError() == GL_NO_ERROR;
}

// A test-sized RGBA texture with a full mip chain and linear filtering; 0 on failure. Every
// level is allocated by itself: generating them would have the driver compile a shader for it.
unsigned createTestTexture()
{
    clearErrors();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Made as the renderer makes its textures, so that what the driver compiles for drawing
    // with one here serves the game's first frames too.
    for (int level = 0, size = GlHardwareProbe::kTestSize; size > 0; ++level, size /= 2)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (!noError()) {
        glDeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

bool near(unsigned char actual, float expected)
{
    return std::fabs(static_cast<float>(actual) - expected) <= 3.0f;
}

} // namespace

GlHardwareProbe::~GlHardwareProbe()
{
    release();
}

bool GlHardwareProbe::hasDisplayDriver()
{
    if (!m_video) {
        // The check is the game's first contact with the display; a display lost from here
        // on ends the game in order.
        if (!startWatchedVideo())
            return false;
        m_video = true;
    }
    // SDL's dummy driver is no display at all, and its offscreen driver is one only for a run
    // that asked for it: SDL falls back on it by itself where there is no display, and the game
    // would then run where nobody sees it.
    const char* driver = SDL_GetCurrentVideoDriver();
    return isDisplayVideoDriver(driver, std::getenv("SDL_VIDEODRIVER")) &&
           std::strcmp(driver, "dummy") != 0 && SDL_GetNumVideoDisplays() > 0;
}

bool GlHardwareProbe::loadGraphicsLibrary()
{
    if (!m_library)
        m_library = SDL_GL_LoadLibrary(nullptr) == 0;
    return m_library;
}

bool GlHardwareProbe::hasEntryPoints()
{
    return SDL_GL_GetProcAddress("glGetString") != nullptr;
}

bool GlHardwareProbe::createInstance()
{
    if (m_window)
        return true;
    // The game window's attributes, so that the game can take this context over.
    SdlGLContext::requestAttributes();
    m_window = SDL_CreateWindow("Hardware check", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64, 64,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // The display's first window: SDL handles drag messages sent to any of its windows.
    screenDragMessages(m_window);
    return m_window != nullptr;
}

int GlHardwareProbe::getAdapterCount()
{
    // GL speaks through one context whatever the displays; its driver is the one adapter.
    return m_window ? 1 : 0;
}

bool GlHardwareProbe::getAdapterCaps(int, AdapterCaps& caps)
{
    if (!m_context)
        m_context = SDL_GL_CreateContext(m_window);
    if (!m_context || SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) != 0)
        return false;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    caps.maxTextureWidth = caps.maxTextureHeight = size;
    return size > 0;
}

bool GlHardwareProbe::has32BitMode()
{
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count && i < 1000; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 4)
            return true;
    }
    SDL_DisplayMode desktop;
    return SDL_GetDesktopDisplayMode(0, &desktop) == 0 && SDL_BYTESPERPIXEL(desktop.format) == 4;
}

bool GlHardwareProbe::isPalettedDisplay(int)
{
    SDL_DisplayMode desktop;
    return SDL_GetDesktopDisplayMode(0, &desktop) == 0 && SDL_ISPIXELFORMAT_INDEXED(desktop.format);
}

bool GlHardwareProbe::createDevice(int)
{
    if (!m_context || SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) != 0)
        return false;
    if (epoxy_gl_version() < 33)
        return false;
    if (!m_vertexArray)
        glGenVertexArrays(1, &m_vertexArray);
    return m_vertexArray != 0;
}

bool GlHardwareProbe::supportsRenderTargetFormat(int)
{
    clearErrors();
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    return complete && noError();
}

bool GlHardwareProbe::prepareDevice()
{
    clearErrors();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return noError();
}

bool GlHardwareProbe::createRenderTarget()
{
    if (!m_renderTarget)
        m_renderTarget = createTestTexture();
    return m_renderTarget != 0;
}

bool GlHardwareProbe::getRenderTargetSurface()
{
    clearErrors();
    if (!m_framebuffer)
        glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_renderTarget, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete && noError();
}

bool GlHardwareProbe::createStagingTexture()
{
    if (m_staging)
        return true;
    clearErrors();
    glGenBuffers(1, &m_staging);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_staging);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(kTestBytes), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!noError()) {
        glDeleteBuffers(1, &m_staging);
        m_staging = 0;
    }
    return m_staging != 0;
}

bool GlHardwareProbe::lockStagingTexture()
{
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_staging);
    void* pixels = glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, static_cast<GLsizeiptr>(kTestBytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (!pixels) {
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        return false;
    }
    const uint32_t colour = packRgba(kStagingColour);
    auto* words = static_cast<uint32_t*>(pixels);
    for (std::size_t i = 0; i < kPixelCount; ++i)
        words[i] = colour;
    return true;
}

bool GlHardwareProbe::unlockStagingTexture()
{
    const bool unmapped = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE;
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return unmapped;
}

bool GlHardwareProbe::updateRenderTarget()
{
    clearErrors();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, m_staging);
    glBindTexture(GL_TEXTURE_2D, m_renderTarget);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTestSize, kTestSize, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    return noError();
}

bool GlHardwareProbe::createTexture()
{
    if (!m_texture)
        m_texture = createTestTexture();
    return m_texture != 0;
}

bool GlHardwareProbe::lockTexture()
{
    try {
        m_texturePixels.assign(kPixelCount, packRgba(kTextureColour));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool GlHardwareProbe::unlockTexture()
{
    clearErrors();
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The smaller levels take the same colour, the first texels of the written picture.
    for (int level = 0, size = kTestSize; size > 0; ++level, size /= 2)
        glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                        m_texturePixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    m_texturePixels = std::vector<uint32_t>();
    return noError();
}

bool GlHardwareProbe::drawAndReadBack()
{
    // The renderer's own program and vertex layout: a driver that cannot run them fails here.
    if (!m_program) {
        const BatchProgramGL made = createBatchProgramGL();
        m_program = made.program;
        m_projectionLocation = made.projectionLocation;
        m_texturedLocation = made.texturedLocation;
    }
    if (!m_program)
        return false;
    glUseProgram(m_program);
    BatchProgramGL program;
    program.program = m_program;
    program.projectionLocation = m_projectionLocation;
    program.texturedLocation = m_texturedLocation;
    clearErrors();
    // Two triangles as a strip over the whole target, in clip space: the projection is the
    // identity.
    const BatchVertex quad[] = {{-1, -1, 0, 0, kQuadColour},
                                {1, -1, 1, 0, kQuadColour},
                                {-1, 1, 0, 1, kQuadColour},
                                {1, 1, 1, 1, kQuadColour}};
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindVertexArray(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STREAM_DRAW);
    setBatchVertexLayoutGL();

    glUniformMatrix4fv(program.projectionLocation, 1, GL_FALSE, identity);
    glUniform1i(program.texturedLocation, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, kTestSize, kTestSize);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    unsigned char pixels[2][4] = {};
    glReadPixels(kTestSize / 2, kTestSize / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels[0]);
    glReadPixels(0, kTestSize - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels[1]);
    const bool ran = noError();

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
    glDeleteBuffers(1, &buffer);
    if (!ran)
        return false;

    // The texture blended over what the staging texture left in the target.
    for (const auto& pixel : pixels) {
        for (int c = 0; c < 3; ++c)
            if (!near(pixel[c], kTextureColour[c] * kQuadAlpha + kStagingColour[c] * (1.0f - kQuadAlpha)))
                return false;
        if (!near(pixel[3], 255.0f * (kQuadAlpha * kQuadAlpha + (1.0f - kQuadAlpha))))
            return false;
    }
    return true;
}

void GlHardwareProbe::releaseTestObjects()
{
    if (!m_context)
        return;
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_renderTarget)
        glDeleteTextures(1, &m_renderTarget);
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    if (m_staging)
        glDeleteBuffers(1, &m_staging);
    m_framebuffer = m_renderTarget = m_texture = m_staging = 0;
    m_texturePixels = std::vector<uint32_t>();
}

void GlHardwareProbe::handOverToGame()
{
    if (!m_context || !m_window)
        return;
    releaseTestObjects();
    if (m_vertexArray)
        glDeleteVertexArrays(1, &m_vertexArray);
    m_vertexArray = 0;
    if (m_program) {
        BatchProgramGL program;
        program.program = m_program;
        program.projectionLocation = m_projectionLocation;
        program.texturedLocation = m_texturedLocation;
        keepBatchProgramGL(program);
    }
    m_program = 0;
    // The video subsystem and library references go with the context.
    SdlGLContext::leaveForNextWindow(m_context, m_window);
    m_context = nullptr;
    m_window = nullptr;
    m_library = false;
    m_video = false;
}

void GlHardwareProbe::dropHandedOver()
{
    forgetKeptBatchProgramGL();
    SdlGLContext::dropLeftContext();
}

void GlHardwareProbe::release()
{
    releaseTestObjects();
    if (m_context) {
        if (m_program)
            glDeleteProgram(m_program);
        m_program = 0;
        if (m_vertexArray)
            glDeleteVertexArrays(1, &m_vertexArray);
        m_vertexArray = 0;
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_library)
        SDL_GL_UnloadLibrary();
    m_library = false;
    if (m_video)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_video = false;
}

} // namespace Ovra
