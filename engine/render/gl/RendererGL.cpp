// RendererGL: the renderer on OpenGL 3.3 core.
#include "render/gl/RendererGL.h"

#include "core/MessageSender.h"
#include "core/ScopedLock.h"
#include "render/BackBuffer.h"
#include "render/Shader.h"
#include "render/gl/BatchBuffersGL.h"
#include "render/gl/BatchProgramGL.h"
#include "render/gl/RenderTargetDataGL.h"
#include "render/gl/TextureDataGL.h"
#include "render/iRenderTarget.h"
#include "render/iRenderWindow.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

namespace Ovra {

namespace {

// Runs the engine's renderer on an OpenGL 3.3 core context that belongs to the window. init
// creates the context, picks a display mode, builds the program and batch buffers and sets the GL
// state; draw then turns batch entries into GL calls, and present swaps, paces the frames and lays
// the screen out anew after a resize. Blend, texture and shader-stage settings are mirrored in
// members so that unchanged state costs no GL call, which works only while members and GL agree.
// GL objects belong to the drawing thread: deletions asked for elsewhere wait in lists under a
// mutex until deletePending runs.
constexpr int MessagePresented = 1794;

struct BlendStates
{
    GLenum src;
    GLenum dest;
    bool separate;
};

// Indexed directly by the blend mode, so the rows must keep the order of the mode constants from
// BlendNormal to BlendBuffer.
const BlendStates BlendTable[] = {
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false}, // blend
    {GL_SRC_ALPHA, GL_ONE, false},                 // additive
    {GL_ONE, GL_ONE, false},                       // additive_ignorealpha
    {GL_DST_COLOR, GL_ZERO, false},                // multiply
    {GL_ONE, GL_ZERO, false},                      // copy
    {GL_ONE, GL_ZERO, false},                      // copy_color
    {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true},  // buffer: destination alpha takes the larger
};

// Sync objects as frame fences.
class GLFrameFences : public iFrameFences
{
public:
    uint64_t insertFence() override
    {
        // The sync pointer travels as an integer. Should glFenceSync fail it is 0: waiting on that
        // reports failure, which counts as passed, and deleting it does nothing.
        return reinterpret_cast<uint64_t>(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    }
    bool hasPassed(uint64_t fence) override
    {
        // A zero timeout only polls. A failed wait counts as passed, since such a fence would
        // otherwise hold its user up for good.
        const GLenum state = glClientWaitSync(toSync(fence), 0, 0);
        return state == GL_ALREADY_SIGNALED || state == GL_CONDITION_SATISFIED || state == GL_WAIT_FAILED;
    }
    void waitFor(uint64_t fence) override
    {
        // A second at a time, so that a driver that never signals cannot hang the game.
        for (int i = 0; i < 5; ++i) {
            // The flush bit sends the commands before the fence to the GPU; without it the fence
            // might never be reached. Five rounds of 1,000,000,000 ns give up after about five
            // seconds, and a signal or an error ends the wait at once.
            const GLenum state = glClientWaitSync(toSync(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
            if (state != GL_TIMEOUT_EXPIRED)
                return;
        }
    }
    void deleteFence(uint64_t fence) override { glDeleteSync(toSync(fence)); }

private:
    static GLsync toSync(uint64_t fence) { return reinterpret_cast<GLsync>(fence); }
};

} // namespace

RendererGL::RendererGL(iRenderWindow* window, MessageSender* messageSender)
    : Renderer(window), m_messageSender(messageSender), m_frameFences(std::make_unique<GLFrameFences>()),
      m_framePacer(*m_frameFences), m_drawingThread(std::this_thread::get_id()),
      m_pendingMutex(Mutex::create("RendererGL"))
{
    makeOrthoProjection(1.0f, 1.0f, 0.0f, 0.0f, m_screenProjection);
}

RendererGL::~RendererGL()
{
    releaseContext();
}

void RendererGL::detachWindow()
{
    // The context is destroyed through the window, so this comes before the base class lets the
    // window go.
    releaseContext();
    Renderer::detachWindow();
}

// Can run more than once: the destructor calls it again after detachWindow, and the second call
// stops at the context check.
void RendererGL::releaseContext()
{
    // Fences are GL objects too, so they are dropped while the context still exists.
    if (m_hasContext)
        m_framePacer.clear();
    releaseBatchObjects();
    m_currentTexture.reset();
    m_currentTarget.reset();
    if (!m_hasContext)
        return;
    releaseDeviceImages();
    for (const auto& data : liveImageData())
        data->releaseAll();
    // Images released just above may have queued names from another thread; once m_hasContext is
    // false the queue would only be forgotten, not deleted.
    deletePending();
    if (m_program)
        glDeleteProgram(m_program);
    if (m_vertexArray)
        glDeleteVertexArrays(1, &m_vertexArray);
    m_program = 0;
    m_vertexArray = 0;
    // Cleared before the context goes, so that images outliving it skip their GL deletes.
    m_hasContext = false;
    m_initialized = false;
    if (getWindow())
        getWindow()->destroyGLContext();
}

// Fills a column-major matrix that maps x from 0..width to -1..1 and y from 0..height to 1..-1, so
// y runs down. The origin shifts the picture in the same units: with width 32 and originX 8,
// out[12] is 16 / 32 - 1 = -0.5, which puts x = 0 a quarter of the way across. Width and height
// must not be 0.
void RendererGL::makeOrthoProjection(float width, float height, float originX, float originY, float out[16])
{
    std::memset(out, 0, sizeof(float) * 16);
    out[0] = 2.0f / width;
    out[5] = -2.0f / height;
    out[10] = 1.0f;
    out[15] = 1.0f;
    out[12] = originX * 2.0f / width - 1.0f;
    out[13] = originY * (-2.0f / height) + 1.0f;
}

int RendererGL::getBackBufferWidth() const
{
    iRenderWindow* window = getWindow();
    return window ? window->getClientPixelWidth() : m_chosenMode.width;
}

int RendererGL::getBackBufferHeight() const
{
    iRenderWindow* window = getWindow();
    return window ? window->getClientPixelHeight() : m_chosenMode.height;
}

bool RendererGL::drawableResized() const
{
    // m_frame.width is 0 until a mode has been chosen, and before that nothing counts as a resize.
    iRenderWindow* window = getWindow();
    return window && m_frame.width > 0 &&
           (window->getClientPixelWidth() != m_frame.width ||
            window->getClientPixelHeight() != m_frame.height);
}

// Brings the renderer up, or runs again on a context it already has. The steps depend on each
// other: the texture limit feeds the mode choice, the default states need the program and vertex
// array, and the projection needs that program in use. m_initialized is set only when the whole
// chain has succeeded.
int RendererGL::init()
{
    iRenderWindow* window = getWindow();
    if (!window || !window->hasNativeWindow())
        return StatusNoWindow;
    if (!m_hasContext) {
        if (!window->createGLContext(m_zBuffer))
            return StatusCreateDeviceFailed;
        // Set before the checks below, so that releaseContext also destroys the context of an init
        // that fails halfway.
        m_hasContext = true;
        // The context is current on the calling thread, so this is the thread on which GL objects
        // may be deleted directly.
        m_drawingThread = std::this_thread::get_id();
    }
    // epoxy gives the version as ten times the major number plus the minor: 33 is OpenGL 3.3.
    if (epoxy_gl_version() < 33)
        return StatusNoAcceleration;

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    m_maxTextureWidth = m_maxTextureHeight = maxTexture;

    const int status = selectDisplayMode();
    if (status != StatusNone)
        return status;

    // Core GL blends alpha separately everywhere and takes any texture size.
    m_separateAlphaBlend = true;
    m_pow2Textures = false;
    m_squareTextures = false;
    m_pixelShaderVersion = 2 << 16;
    window->setSwapInterval(m_vsync ? 1 : 0);

    if (!m_program && !createProgram())
        return StatusCreateDeviceFailed;

    setDefaultStates();
    updateScreenProjection();
    createBatchObjects();
    updateHardwareCursor();
    m_initialized = true;
    return StatusNone;
}

// Chooses a display mode and works out from it the frame and letterbox that projection, back
// buffer and bars use. When the choice fails, the earlier mode, frame and letterbox stay as they
// were.
int RendererGL::selectDisplayMode()
{
    iRenderWindow* window = getWindow();
    OvVector<AdapterModes> adapters;
    const int count = window->getDisplayCount();
    for (int d = 0; d < count; ++d) {
        AdapterModes adapter;
        adapter.hasDesktopMode = window->getDisplayModes(d, adapter.desktop, adapter.modes);
        adapter.maxTextureWidth = m_maxTextureWidth;
        adapter.maxTextureHeight = m_maxTextureHeight;
        adapters.pushBack(std::move(adapter));
    }
    const int display = window->getWindowDisplay();
    DisplayModeRecord chosen;
    // The qualifier is needed: inside the class the plain name finds this member and hides the
    // free function. A negative display index falls back to display 0.
    const int status = Ovra::selectDisplayMode(adapters, display >= 0 ? display : 0, m_chosenMode.adapter,
                                               window->getGameWidth(), window->getGameHeight(), chosen);
    if (status != StatusNone)
        return status;
    m_chosenMode = chosen;
    // Full screen takes the desktop's mode, but the window holds whatever drawable the window
    // system gave it (without a window manager, the windowed size): the game is laid out in that.
    const int width = window->getClientPixelWidth();
    const int height = window->getClientPixelHeight();
    // A drawable without a size, such as a window that is not laid out yet, falls back to the
    // chosen mode.
    m_frame = width > 0 && height > 0 ? makeModeRecord(chosen.format, width, height, chosen.adapter) : chosen;
    m_letterbox = computeLetterbox(window->isFullscreen() && !window->isMinimized(), m_frame,
                                   window->getGameWidth(), window->getGameHeight());
    window->setPresentation(m_frame, m_letterbox);
    return StatusNone;
}

bool RendererGL::createProgram()
{
    const BatchProgramGL program = acquireBatchProgramGL();
    if (!program.program)
        return false;
    m_program = program.program;
    m_projectionLocation = program.projectionLocation;
    m_texturedLocation = program.texturedLocation;
    glGenVertexArrays(1, &m_vertexArray);
    // The core profile draws nothing without a bound vertex array, and this one also records the
    // attribute layout set later.
    glBindVertexArray(m_vertexArray);
    return true;
}

// Sets the GL state and its mirrors together. Changing one without the other would make the
// setters below skip a call that is needed.
void RendererGL::setDefaultStates()
{
    m_untexturedStages = false;
    m_alphaBlendOn = true;
    m_srcBlend = GL_SRC_ALPHA;
    m_destBlend = GL_ONE_MINUS_SRC_ALPHA;
    m_alphaBlendOp = GL_FUNC_ADD;
    m_separateAlphaOn = false;
    // No texture has this name, so the first textured draw is sure to bind, even for name 0.
    m_boundTexture = ~0u;
    glUseProgram(m_program);
    glBindVertexArray(m_vertexArray);
    if (m_zBuffer) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    // glClear obeys the scissor box, so the test has to be off before the clear at the end.
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(m_texturedLocation, 1);
    clear(Color::Black, ClearTarget | ClearDepth);
}

void RendererGL::createBatchObjects()
{
    iRenderWindow* window = getWindow();
    auto backBuffer = std::make_shared<BackBuffer>(getBackBufferWidth(), getBackBufferHeight(), this);
    // Only an active full-screen window with letterboxed content moves the back buffer's origin;
    // otherwise it stays unset.
    const bool plain = !window->isFullscreen() || window->isMinimized() || m_widescreenContent;
    if (!plain)
        backBuffer->setOrigin(static_cast<int>(std::lround(m_letterbox.offsetX)),
                              static_cast<int>(std::lround(m_letterbox.offsetY)));
    setBackBufferTarget(backBuffer);

    // The vertex array remembers the index buffer and the attribute sources, so it is bound before
    // the buffers and the layout.
    glBindVertexArray(m_vertexArray);
    if (!m_vertexBufferGL || !m_indexBufferGL) {
        m_vertexBufferGL = std::make_shared<VertexBufferGL>(m_batchVertexCount);
        // Quads take 4 vertices and 6 indices, hence three indices for two vertices: 39,996
        // vertices, or 9,999 quads, need 59,994.
        m_indexBufferGL = std::make_shared<IndexBufferGL>(m_batchVertexCount * 3 / 2);
    }
    m_vertexBuffer = m_vertexBufferGL;
    m_indexBuffer = m_indexBufferGL;
    m_vertexBufferGL->bind();
    m_indexBufferGL->bind();
    setBatchVertexLayoutGL();
}

// Frees the buffers' GL objects now, even if another owner still holds the shared pointers.
// Without the buffers draw returns at once, so nothing is drawn until createBatchObjects has run
// again.
void RendererGL::releaseBatchObjects()
{
    setBackBufferTarget(nullptr);
    if (m_vertexBufferGL)
        m_vertexBufferGL->release();
    if (m_indexBufferGL)
        m_indexBufferGL->release();
    m_vertexBufferGL.reset();
    m_indexBufferGL.reset();
    m_vertexBuffer.reset();
    m_indexBuffer.reset();
}

int RendererGL::restoreDevice()
{
    // Render targets read their pixels back while being released, so this comes before anything
    // else changes.
    releaseDeviceImages();
    // A mode change keeps the context and the batch buffers in it (megabytes the driver would
    // clear again); a lost device or a failed restore gives them up.
    if (m_deviceLost)
        releaseBatchObjects();
    else
        setBackBufferTarget(nullptr);
    if (!m_hasContext || !getWindow()) {
        releaseBatchObjects();
        return StatusNoDevice;
    }
    const int status = selectDisplayMode();
    if (status != StatusNone) {
        releaseBatchObjects();
        return status;
    }
    getWindow()->setSwapInterval(m_vsync ? 1 : 0);
    // Forgetting the target makes the next setRenderTarget bind again rather than stop at its
    // same-target check.
    m_currentTarget.reset();
    m_currentTexture.reset();
    bindFramebuffer(0, getWindow()->getClientPixelWidth(), getWindow()->getClientPixelHeight());
    setDefaultStates();
    updateScreenProjection();
    createBatchObjects();
    updateHardwareCursor();
    // Reached only on success; the early returns above leave the flag as it was.
    m_deviceLost = false;
    return StatusNone;
}

void RendererGL::applyProjection(const float matrix[16])
{
    if (m_hasContext)
        glUniformMatrix4fv(m_projectionLocation, 1, GL_FALSE, matrix);
}

void RendererGL::updateScreenProjection()
{
    // The projection spans the back buffer's size times the letterbox scale, and the offset is in
    // those scaled units. With scaleX 0.5, a back buffer 1920 wide and offsetX 80, the span is 960
    // units and x = 0 falls on pixel 160.
    makeOrthoProjection(m_letterbox.scaleX * static_cast<float>(getBackBufferWidth()),
                        m_letterbox.scaleY * static_cast<float>(getBackBufferHeight()), m_letterbox.offsetX,
                        m_letterbox.offsetY, m_screenProjection);
    setScreenProjection();
}

void RendererGL::setScreenProjection()
{
    applyProjection(m_screenProjection);
}

void RendererGL::setTargetProjection(float width, float height)
{
    float matrix[16];
    makeOrthoProjection(width, height, 0.0f, 0.0f, matrix);
    // Framebuffer row 0 holds the picture's top row, as texture memory does.
    matrix[5] = -matrix[5];
    matrix[13] = -matrix[13];
    applyProjection(matrix);
}

void RendererGL::bindFramebuffer(unsigned framebuffer, int width, int height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

void RendererGL::beginScene()
{
    // A frame's start is one of the points where names queued by other threads are deleted.
    deletePending();
    clear(Color::Black, ClearDepth);
}

void RendererGL::fillLetterboxBars()
{
    iRenderWindow* window = getWindow();
    const int W = m_frame.width;
    const int H = m_frame.height;
    if (W <= 0 || H <= 0)
        return;
    const OvVector<BarRect> bars = letterboxBars(m_letterbox, W, H);
    if (bars.empty())
        return;
    // Bars are in frame pixels with y down; the drawable may have changed since, and is y up.
    const double sx = static_cast<double>(window->getClientPixelWidth()) / W;
    const double sy = static_cast<double>(window->getClientPixelHeight()) / H;
    const int drawableHeight = window->getClientPixelHeight();
    // Within the scissor box glClear paints just the bar, whatever blending, program or projection
    // is set.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    for (const BarRect& bar : bars) {
        // Edges are rounded outwards so that scaling leaves no uncovered sliver: at sx = 1.5 a
        // right edge of 33 becomes 49.5 and then 50.
        const int left = static_cast<int>(std::floor(bar.left * sx));
        const int right = static_cast<int>(std::ceil(bar.right * sx));
        const int top = static_cast<int>(std::floor(bar.top * sy));
        const int bottom = static_cast<int>(std::ceil(bar.bottom * sy));
        if (right <= left || bottom <= top)
            continue;
        // GL wants the lower left corner counted from the bottom. A bar from row 0 to 60 in a
        // drawable 1080 high starts at y = 1020 and is 60 high.
        glScissor(left, drawableHeight - bottom, right - left, bottom - top);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

bool RendererGL::endScene()
{
    iRenderWindow* window = getWindow();
    // The bars are cleared in the bound framebuffer, so this must happen only while the back
    // buffer is the target.
    if (m_currentTarget && m_currentTarget == m_backBufferTarget && window && window->isFullscreen() &&
        !window->isMinimized() && (m_letterbox.offsetX > 0.0f || m_letterbox.offsetY > 0.0f))
        fillLetterboxBars();
    if (checkDeviceLost()) {
        restoreDevice();
        // False reports that the device was lost during this frame, even if restoring it worked.
        return false;
    }
    return true;
}

void RendererGL::present()
{
    if (getWindow() && m_hasContext) {
        getWindow()->swapBuffers();
        // A driver that queues frames without end makes input show seconds late.
        m_framePacer.framePresented();
        // A resize (a window manager granting full screen late, a user dragging the border)
        // lays the next frame out anew, as a switch of full screen does.
        if (drawableResized())
            restoreDevice();
    }
    m_drawCallsLastFrame = m_drawCalls;
    m_drawCalls = 0;
    deletePending();
    if (m_messageSender)
        m_messageSender->send(Message(MessagePresented));
}

// Clears what the flags ask for in the bound framebuffer. A depth clear without a depth buffer
// leaves the mask empty and does nothing.
void RendererGL::clear(const Color& color, int flags)
{
    GLbitfield mask = 0;
    if (flags & ClearTarget)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((flags & ClearDepth) && m_zBuffer)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (!mask || !m_hasContext)
        return;
    // Packing happens in a copy, as the argument is const. The packed value is 0xAARRGGBB:
    // 0x80FF0000 gives red 1.0 and alpha 128 / 255, about 0.5.
    Color packed = color;
    packed.updatePacked();
    const uint32_t p = packed.packed;
    glClearColor(static_cast<float>((p >> 16) & 0xFF) / 255.0f, static_cast<float>((p >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(p & 0xFF) / 255.0f, static_cast<float>(p >> 24) / 255.0f);
    glClearDepth(1.0);
    glClear(mask);
    // A colour clear changes GPU pixels as a draw does, so the target must read back on its next
    // lock. The cast gives null for the back buffer, which keeps no copy.
    if (auto* target = dynamic_cast<RenderTargetDataGL*>(m_currentTarget.get());
        target && (mask & GL_COLOR_BUFFER_BIT))
        target->markDrawn();
}

void RendererGL::setBlendMode(int mode)
{
    if (!m_hasContext || mode < BlendNormal || mode > BlendBuffer)
        return;
    const BlendStates& s = BlendTable[mode];
    const bool separate = s.separate && m_separateAlphaBlend;
    const GLenum alphaOp = separate ? GL_MAX : GL_FUNC_ADD;
    // Modes with the same factors, such as copy and copy_color, count as no change.
    if (s.src == m_srcBlend && s.dest == m_destBlend && separate == m_separateAlphaOn &&
        (!separate || alphaOp == m_alphaBlendOp))
        return;
    if (separate) {
        // The factors do not apply to a max equation.
        glBlendFuncSeparate(s.src, s.dest, GL_ONE, GL_ONE);
        glBlendEquationSeparate(GL_FUNC_ADD, alphaOp);
        m_alphaBlendOp = alphaOp;
    } else {
        glBlendFunc(s.src, s.dest);
        // Only a separate alpha equation has to be undone; otherwise the equation is still plain
        // addition.
        if (m_separateAlphaOn)
            glBlendEquation(GL_FUNC_ADD);
    }
    m_srcBlend = s.src;
    m_destBlend = s.dest;
    m_separateAlphaOn = separate;
}

void RendererGL::setAlphaBlending(bool enabled)
{
    if (!m_hasContext || enabled == m_alphaBlendOn)
        return;
    if (enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    m_alphaBlendOn = enabled;
}

void RendererGL::setTextureStages(bool textured)
{
    // The member holds the opposite sense, hence the negation in the comparison.
    if (!m_hasContext || textured == !m_untexturedStages)
        return;
    glUniform1i(m_texturedLocation, textured ? 1 : 0);
    m_untexturedStages = !textured;
}

void RendererGL::setRenderTarget(std::shared_ptr<iRenderTarget> target)
{
    if (target == m_currentTarget) {
        noteUse(target.get());
        return;
    }
    if (m_hasContext) {
        if (target && target == m_backBufferTarget) {
            bindFramebuffer(0, getWindow()->getClientPixelWidth(), getWindow()->getClientPixelHeight());
        } else if (auto* data = dynamic_cast<RenderTargetDataGL*>(target.get())) {
            const unsigned framebuffer = data->getFramebuffer();
            // Name 0 is the window's own framebuffer, so it must not be bound in place of a target
            // that could not be made.
            if (framebuffer)
                bindFramebuffer(framebuffer, data->getTextureWidth(), data->getTextureHeight());
        }
    }
    Renderer::setRenderTarget(std::move(target));
}

void RendererGL::setPixelShader(std::shared_ptr<Shader> shader)
{
    // Shaders never hold a device shader, so there is nothing to bind.
    if (shader == m_currentShader)
        return;
    Renderer::setPixelShader(std::move(shader));
}

// Draws one batch entry from the shared vertex and index buffers. State is set first and goes
// through the mirrored setters, so neighbouring entries with equal state cost few GL calls.
// Entries with too few vertices or indices for a single primitive draw nothing.
void RendererGL::draw(const DrawEntry& entry)
{
    if (m_deviceLost || !m_hasContext || !m_vertexBufferGL || !m_indexBufferGL)
        return;
    if (entry.kind == DrawEntry::KindClear) {
        clear(entry.clearColor, ClearTarget);
        return;
    }
    if (entry.kind != DrawEntry::KindTriangles && entry.kind != DrawEntry::KindLines)
        return;
    setBlendMode(entry.blendMode);
    setAlphaBlending(entry.alphaBlending);
    setTextureStages(entry.texture != nullptr);
    setPixelShader(entry.shader);

    GLenum mode = 0;
    int count = 0;
    if (entry.kind == DrawEntry::KindTriangles) {
        // A locked texture's pixels are being edited in main memory, so the entry is dropped.
        if (entry.texture && entry.texture->isLocked())
            return;
        setTexture(entry.texture);
        if (auto* texture = dynamic_cast<TextureDataGL*>(m_currentTexture.get())) {
            // Asked for on each draw, even if the texture is unchanged, because a render target
            // may have to make its texture again here.
            const unsigned id = texture->getTexture();
            if (id != m_boundTexture) {
                glBindTexture(GL_TEXTURE_2D, id);
                m_boundTexture = id;
            }
        }
        switch (entry.primitive) {
        case DrawEntry::PrimitiveList:
            // An incomplete last triangle is cut off: 8 indices draw 6. Indices are 16 bits wide,
            // so the byte offset is twice the index position, and the base vertex is added by GL
            // because a 16-bit index could not reach far into the ring.
            if (entry.indexCount < 3)
                return;
            // Indices count from the batch's first vertex; the batch lies at its ring segment.
            glDrawRangeElementsBaseVertex(
                GL_TRIANGLES, entry.firstVertex, entry.firstVertex + entry.vertexCount - 1,
                entry.indexCount / 3 * 3, GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(
                    static_cast<uintptr_t>(m_indexBufferGL->getBase() + entry.firstIndex) * 2),
                m_vertexBufferGL->getBase());
            ++m_drawCalls;
            break;
        case DrawEntry::PrimitiveStrip:
            mode = GL_TRIANGLE_STRIP;
            count = entry.vertexCount;
            break;
        case DrawEntry::PrimitiveFan:
            mode = GL_TRIANGLE_FAN;
            count = entry.vertexCount;
            break;
        default:
            return;
        }
        // The indexed list above leaves mode at 0 and has already been drawn, so only strips and
        // fans get in here.
        if (mode && count >= 3) {
            glDrawArrays(mode, m_vertexBufferGL->getBase() + entry.firstVertex, count);
            ++m_drawCalls;
        }
    } else {
        if (entry.primitive == DrawEntry::PrimitiveList) {
            mode = GL_LINES;
            // Lines take vertices in pairs, so 5 vertices draw 2 lines from the first 4.
            count = entry.vertexCount / 2 * 2;
        } else if (entry.primitive == DrawEntry::PrimitiveStrip) {
            mode = GL_LINE_STRIP;
            count = entry.vertexCount;
        } else {
            return;
        }
        if (count >= 2) {
            glDrawArrays(mode, m_vertexBufferGL->getBase() + entry.firstVertex, count);
            ++m_drawCalls;
        }
    }
    // The target's main-memory copy is now out of date and has to be read back before it is next
    // locked.
    if (auto* target = dynamic_cast<RenderTargetDataGL*>(m_currentTarget.get()))
        target->markDrawn();
}

std::shared_ptr<ImageData> RendererGL::createTextureData(const utf8string& name, int, int width, int height,
                                                         bool clear)
{
    // Returns null for a negative or too large side, or without a context; a side of 0 passes.
    if (!m_hasContext || width > MaxTextureSide || height > MaxTextureSide || width < 0 || height < 0)
        return nullptr;
    int tw = width;
    int th = height;
    adjustTextureSize(tw, th);
    auto data = std::make_shared<TextureDataGL>(ImageData::KindTexture, name, width, height, tw, th, this);
    if (clear)
        data->clearToTransparentWhite();
    // Registered images can be found again when the device is restored or the context released.
    registerImageData(data);
    return data;
}

std::shared_ptr<ImageData> RendererGL::createRenderTargetData(const utf8string& name, int width, int height,
                                                              bool withAlpha, bool clear)
{
    if (!m_hasContext || width > MaxTextureSide || height > MaxTextureSide || width < 0 || height < 0)
        return nullptr;
    int tw = width;
    int th = height;
    adjustTextureSize(tw, th);
    auto data = std::make_shared<RenderTargetDataGL>(name, width, height, tw, th, this);
    data->setHasAlpha(withAlpha);
    if (clear)
        data->clearToTransparentWhite();
    registerImageData(data);
    return data;
}

// Copies the window's back buffer into new image data, or returns null without a context, window
// or drawable area. The pixels go straight into main memory and the data is not marked as drawn,
// so a lock will not overwrite them from a framebuffer. Call it before the swap, after which the
// back buffer is undefined.
std::shared_ptr<ImageData> RendererGL::captureBackBuffer()
{
    if (!m_hasContext || !getWindow())
        return nullptr;
    const int width = getWindow()->getClientPixelWidth();
    const int height = getWindow()->getClientPixelHeight();
    if (width <= 0 || height <= 0)
        return nullptr;
    auto data = std::make_shared<RenderTargetDataGL>("BackBuffer", width, height, width, height, this);
    std::vector<uint32_t>& pixels = data->capturedPixels();
    GLint previous = 0;
    // Capturing may happen while a render target is bound, so its binding is restored after the
    // read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // The drawable's rows run bottom-up; image data's top-down.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + static_cast<ptrdiff_t>(y) * width,
                         pixels.begin() + static_cast<ptrdiff_t>(y + 1) * width,
                         pixels.begin() + static_cast<ptrdiff_t>(height - 1 - y) * width);
    registerImageData(data);
    return data;
}

std::shared_ptr<Shader> RendererGL::createShader()
{
    return std::make_shared<Shader>(this);
}

void RendererGL::deleteTexture(unsigned texture)
{
    // Without the context its objects are gone already.
    if (!texture || !m_hasContext)
        return;
    if (onDrawingThread()) {
        glDeleteTextures(1, &texture);
        // GL may hand a freed name out again. With the old name still remembered, draw would take
        // the new texture for the bound one and skip the bind.
        if (m_boundTexture == texture)
            forgetBoundTexture();
        return;
    }
    // GL calls need the thread that has the context, so other threads only leave the name for
    // deletePending.
    ScopedLock lock(*m_pendingMutex);
    m_pendingTextures.push_back(texture);
}

void RendererGL::deleteFramebuffer(unsigned framebuffer)
{
    if (!framebuffer || !m_hasContext)
        return;
    if (onDrawingThread()) {
        glDeleteFramebuffers(1, &framebuffer);
        return;
    }
    ScopedLock lock(*m_pendingMutex);
    m_pendingFramebuffers.push_back(framebuffer);
}

// Deletes the queued names; call it only on the drawing thread. The mutex is held throughout, so a
// name queued meanwhile waits for the next call.
void RendererGL::deletePending()
{
    ScopedLock lock(*m_pendingMutex);
    if (!m_hasContext) {
        // These names belonged to a context that is gone, and in a later context the same numbers
        // could mean other objects.
        m_pendingTextures.clear();
        m_pendingFramebuffers.clear();
        return;
    }
    if (!m_pendingTextures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(m_pendingTextures.size()), m_pendingTextures.data());
        m_pendingTextures.clear();
        forgetBoundTexture();
    }
    if (!m_pendingFramebuffers.empty()) {
        glDeleteFramebuffers(static_cast<GLsizei>(m_pendingFramebuffers.size()),
                             m_pendingFramebuffers.data());
        m_pendingFramebuffers.clear();
    }
}

} // namespace Ovra
