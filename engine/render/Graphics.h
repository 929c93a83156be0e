// Graphics: the drawing context of one render target. It holds the settings and quad of the
// thing being drawn, the clip, transform, colour and shader stacks the tree walk pushes, and
// turns draws into batch vertices and draw entries that it submits at the end of a frame.
#pragma once

#include "core/Color.h"
#include "core/Fans.h"
#include "core/Interface.h"
#include "core/Matrix3x3.h"
#include "core/OvVector.h"
#include "core/Rectangle.h"
#include "render/DrawEntry.h"
#include "render/GraphicsSettings.h"
#include "render/Quad.h"

#include <memory>

namespace Ovra {

class Image;
class IndexBuffer;
struct BatchVertex;
class Renderer;
class Shader;
class VertexBuffer;
class iRenderTarget;

// A draw entry with the buffers its ranges were taken from.
struct GraphicsEntry : DrawEntry
{
    GraphicsEntry() { clearColor = Color::White; }
    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
};

class Graphics : public GraphicsSettings, public BaseObject
{
public:
    static constexpr int InitialEntries = 20;
    // How far past the viewport the base clip reaches.
    static constexpr float BaseClipMargin = 1024.0f;
    // The largest vertex number a 16-bit index reaches.
    static constexpr int MaxIndexedVertex = 65535;

    // The renderer is not owned.
    Graphics(std::shared_ptr<iRenderTarget> target, Renderer* renderer);
    // A context drawing into the image's first frame when its data is a render target, with
    // the renderer that made the data; otherwise one without a target (Graphics_image.cpp).
    static std::shared_ptr<Graphics> createForImage(const Image& image);
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The settings, then the source's position.
    void copyFrom(const GraphicsSettings& other) override;
    void reset() override;
    // Top of the transform stack (unless the settings ignore the parents' transform) times
    // the own transform and anchor, snapped under roundPos; true when m is not the identity.
    bool applyLocalTransform(Matrix3x3& m) override;
    float getX() const override { return m_x; }
    float getY() const override { return m_y; }
    // Moves the drawing origin (the painters move it between tiles).
    void setPosition(float x, float y);

    // Frames: false when the batch buffers cannot be locked; nested contexts share them.
    bool beginFrame();
    // Submits the entries; false when nothing was drawn or the device was lost.
    bool endFrame();
    bool isInFrame() const { return m_inFrame; }

    // The settings, the quad and the position of a drawable thing. The thing's matrix is
    // brought up to date and taken over, so one that did not change is not built again.
    void setSprite(GraphicsSettings& settings, const std::shared_ptr<Quad>& quad);
    // setSprite and draw, the quad lent for this one draw: the context keeps no reference to it
    // (which would cost two atomic counts per sprite) and goes back to the quad it held.
    void drawSprite(GraphicsSettings& settings, const Quad& quad);
    // The context's own quad over the rectangle becomes the one drawn.
    void setQuadRect(const RectF& rect);
    // The frame becomes the image frame and the quad its untrimmed size from the origin.
    void resetQuadToFrame(std::shared_ptr<ImageFrame> frame);
    // The quad drawn next, keeping the settings; the context does not own it.
    void setSourceQuad(std::shared_ptr<Quad> quad)
    {
        m_sourceQuad = std::move(quad);
        m_quad = m_sourceQuad.get();
        m_ownQuad = false;
    }
    const Quad* getSourceQuad() const { return m_quad; }
    Color getEffectiveColor() const;
    // The settings' own shader when set or when the stack is empty, else the stack's top.
    const std::shared_ptr<Shader>& currentShader() const
    {
        return getShader() || m_shaderStack.empty() ? getShader() : m_shaderStack.back();
    }

    // Clip entries keep their storage when popped: pushing as deep as before allocates nothing.
    void pushClipRect(const RectF& rect);
    void pushClip(const ClipShape& shape);
    void popClip();
    void pushTransform(const Matrix3x3& m);
    void pushTranslate(float dx, float dy);
    void popTransform();
    void pushAlpha(float a);
    void pushRGB(float r, float g, float b);
    void pushColor(const Color& color);
    void popColor();
    void pushShader(std::shared_ptr<Shader> shader);
    void popShader();

    // Drawing: the source quad in the draw style, filled rectangles, segments and clears.
    void draw();
    void fillRect(const RectF& rect);
    void drawLine(float x0, float y0, float x1, float y1);
    void clear();

    // The next entry with ranges reserved in the batch buffers. A batch too full for them is
    // drawn first (every active context's entries) and filling goes on in an empty one; null
    // (and nothing counted) when even an empty batch cannot hold them or the buffers are not
    // locked.
    GraphicsEntry* allocateEntry(int vertexCount, int indexCount);
    // Draws what the active contexts hold so far and starts an empty batch; false when the
    // buffers could not be locked again.
    bool flushBatch();

    const std::shared_ptr<iRenderTarget>& getTarget() const { return m_target; }
    Renderer* getRenderer() const { return m_renderer; }
    const RectF& getViewport() const { return m_viewport; }
    // The top clip entry; its shape changes when an entry is pushed in its place.
    const std::shared_ptr<ClipShape>& getClip() const { return m_clipStack[m_clipDepth - 1]; }
    int getClipDepth() const { return m_clipDepth; }
    int getTransformDepth() const { return m_transformStack.size(); }
    int getColorDepth() const { return m_colorStack.size(); }
    int getShaderDepth() const { return m_shaderStack.size(); }
    int getEntryCount() const { return m_entryCount; }
    const GraphicsEntry& getEntry(int index) const { return m_entries[index]; }

private:
    // applyLocalTransform for an m that is the identity.
    bool localTransform(Matrix3x3& m);
    // That matrix as a move by (dx, dy); false when it does more than move.
    [[gnu::always_inline]] inline bool localMove(float& dx, float& dy);
    void prepareQuad(bool trimFrames);
    // With the local-to-target matrix already known.
    void prepareQuad(bool trimFrames, const Matrix3x3& m, bool transformed);
    void drawImage();
    // Part of drawImage, inlined there (one call per sprite).
    [[gnu::always_inline]] inline bool drawMovedImage(const Color& color, const ImageFrame& frame, float dx,
                                                      float dy);
    bool imageAlphaBlending(const Color& color, const ImageData* data) const;
    void drawColor();
    void drawLines();
    void emitQuad(const Quad& quad, const std::shared_ptr<ImageData>& texture, bool alphaBlending);
    // Where one quad goes: its entry and its place in both buffers.
    struct QuadRoom
    {
        GraphicsEntry* entry = nullptr;
        BatchVertex* vertices = nullptr;
        uint16_t* indices = nullptr;
        int firstVertex = 0;
    };
    // Room for one quad, joined to the last entry when it can be; no entry when there is none.
    // Inlined into the drawing code of GraphicsDrawing.cpp, where it is defined: it runs per quad.
    [[gnu::always_inline]] inline QuadRoom quadEntry(const std::shared_ptr<ImageData>& texture,
                                                     bool alphaBlending);
    // The same in a new entry, or after a flush.
    QuadRoom newQuadEntry(const std::shared_ptr<ImageData>& texture, bool alphaBlending);
    void writeQuadIndices(const QuadRoom& room);
    void emitFans(const QuadFans& clipped, const std::shared_ptr<ImageData>& texture, bool alphaBlending);
    void emitClipped(int clip, uint32_t mask, const std::shared_ptr<ImageData>& texture, bool alphaBlending);
    int classifyWorkQuad() const;
    void fillEntry(GraphicsEntry& entry, int kind, int primitive, const std::shared_ptr<ImageData>& texture,
                   bool alphaBlending) const;
    // Room for the counts at the buffers' cursors, flushing a full batch; false when there is none.
    bool reserve(int vertexCount, int indexCount);
    // The last entry, when it draws indexed triangles in these states and ends at the cursors,
    // so that what is reserved next can be added to it. Per quad, like quadEntry.
    [[gnu::always_inline]] inline GraphicsEntry* extendableEntry(const std::shared_ptr<ImageData>& texture,
                                                                 bool alphaBlending);
    // One more quad in the entry, whose buffers' cursors stand at its end.
    [[gnu::always_inline]] inline void extendEntry(GraphicsEntry& entry, int vertexCursor, int indexCursor);
    // Draws the entries into the target and empties the list; true when they were drawn.
    bool drawEntries(bool& lost);
    void submit();
    void lockBuffers(int flags);
    // The settings part of setSprite and drawSprite, inlined into both.
    inline void takeSprite(GraphicsSettings& settings);
    // Pushes m_clipAdded under the current transform.
    void pushAddedClip();

    std::shared_ptr<iRenderTarget> m_target;
    Renderer* m_renderer;
    // The entries in use are the first m_clipDepth; those above are kept for reuse.
    OvVector<std::shared_ptr<ClipShape>> m_clipStack;
    int m_clipDepth = 1;
    // The shape being pushed, before it is transformed and intersected.
    ClipShape m_clipAdded;
    OvVector<Matrix3x3> m_transformStack;
    OvVector<Color> m_colorStack;
    OvVector<std::shared_ptr<Shader>> m_shaderStack;
    RectF m_viewport;
    Quad m_workQuad;
    // The effective colour of an image drawn under pushed colours; a member, so that the draws
    // without any spend nothing on it.
    Color m_mixedColor;
    QuadFans m_clipped;
    // The quad held, and the one drawn: the held one, or one lent by drawSprite.
    std::shared_ptr<Quad> m_sourceQuad;
    const Quad* m_quad = nullptr;
    bool m_ownQuad = false;
    OvVector<GraphicsEntry> m_entries;
    int m_entryCount = 0;
    bool m_inFrame = false;
    // A flush drew part of this frame already.
    bool m_drawnInFrame = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

} // namespace Ovra
