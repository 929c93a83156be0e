// Tests of the particle device: the kit's blend codes, textures from bitmaps (size, colour
// order, border, sharing by name), and quads turned into batch entries of a Graphics
// (indices, transform, colours, the blending flag, refusals).
#include "media/ParticleDevice.h"

#include "render/BatchBuffer.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Ovra {
namespace {

using Particles::QuadVertex;

// What a sprite hands the Graphics: its settings at a position.
class Placed : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

class ParticleDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { start(40000); }

    void start(int batchVertices)
    {
        device.reset();
        renderer = std::make_shared<RecordingRenderer>();
        renderer->setBatchVertexCount(batchVertices);
        ASSERT_EQ(renderer->init(), 0);
        g = renderer->getScreenGraphics();
        device = std::make_unique<ParticleDevice>(renderer);
    }

    // A texture of a w x h bitmap of one pixel value, made under name.
    std::unique_ptr<Particles::iTexture> texture(const char* name, int w, int h, uint32_t pixel = 0xFFFFFFFFu)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, pixel);
        Particles::Bitmap bitmap(pixels.data(), w, h, 0);
        std::unique_ptr<Particles::iTexture> made;
        EXPECT_EQ(device->createTexture(name, made, &bitmap, 0), 1);
        return made;
    }

    static const ImageFrame& frameOf(const std::unique_ptr<Particles::iTexture>& t)
    {
        return *static_cast<ParticleDevice::ParticleImageData&>(*t).getFrame();
    }

    // A vertex buffer holding the quads (four kit vertices each).
    std::unique_ptr<Particles::iVertexBuffer> quads(const std::vector<QuadVertex>& vertices)
    {
        std::unique_ptr<Particles::iVertexBuffer> buffer;
        EXPECT_EQ(
            device->createVertexBuffer(buffer, static_cast<int>(vertices.size()), sizeof(QuadVertex), 1, 0),
            1);
        buffer->write(vertices.data(), 0, static_cast<int>(vertices.size() * sizeof(QuadVertex)));
        return buffer;
    }

    static std::vector<QuadVertex> square(float x, float y, float side, uint32_t colour)
    {
        return {{x, y, 0, 1, colour, 0, 0},
                {x + side, y, 0, 1, colour, 1, 0},
                {x + side, y + side, 0, 1, colour, 1, 1},
                {x, y + side, 0, 1, colour, 0, 1}};
    }

    // Starts a frame with the settings loaded and the device drawing into it.
    void begin(Placed& settings)
    {
        ASSERT_TRUE(g->beginFrame());
        g->setSprite(settings, nullptr);
        device->setGraphics(g.get());
    }
    void end()
    {
        device->setGraphics(nullptr);
        g->endFrame();
    }
    const BatchVertex& vertex(const GraphicsEntry& e, int i)
    {
        return e.vertexBuffer->vertices()[e.firstVertex + i];
    }

    std::shared_ptr<RecordingRenderer> renderer;
    std::shared_ptr<Graphics> g;
    std::unique_ptr<ParticleDevice> device;
    Placed settings;
};

TEST_F(ParticleDeviceTest, BlendCodePairsGiveTheirModesAndAnyOtherPairBlends)
{
    struct Case
    {
        int source;
        int destination;
        int mode;
    };
    const Case cases[] = {
        {1, 1, Renderer::BlendAdditiveIgnoreAlpha},
        {1, 0, Renderer::BlendCopy},
        {2, 0, Renderer::BlendMultiply},
        {4, 1, Renderer::BlendAdditive},
        {4, 5, Renderer::BlendNormal},
        {0, 1, Renderer::BlendNormal},
        {1, 4, Renderer::BlendNormal},
    };
    begin(settings);
    for (const Case& c : cases) {
        g->setBlendMode(Renderer::BlendCopyColor);
        EXPECT_EQ(device->setBlendFunc(c.source, c.destination), 1);
        EXPECT_EQ(g->getBlendMode(), c.mode) << c.source << ", " << c.destination;
    }
    EXPECT_EQ(device->setRenderState(0, 0), 1);
    EXPECT_FALSE(g->hasFlag(GraphicsSettings::UseAlpha));
    EXPECT_EQ(device->setRenderState(0, 1), 1);
    EXPECT_TRUE(g->hasFlag(GraphicsSettings::UseAlpha));
    // Other states change nothing.
    EXPECT_EQ(device->setRenderState(7, 0), 1);
    EXPECT_TRUE(g->hasFlag(GraphicsSettings::UseAlpha));
    end();
}

TEST_F(ParticleDeviceTest, TextureIsTheBitmapAtOneOneWithItsEdgesRepeatedInTheBorder)
{
    // A 32 x 32 bitmap whose top-left pixel differs from the rest.
    std::vector<uint32_t> pixels(32 * 32, 0xFF0000FFu);
    pixels[0] = 0x11223344u;
    Particles::Bitmap bitmap(pixels.data(), 32, 32, 0);
    std::unique_ptr<Particles::iTexture> made;
    ASSERT_EQ(device->createTexture("fx#star", made, &bitmap, 0), 1);
    const ImageFrame& frame = frameOf(made);
    const std::shared_ptr<ImageData>& data = frame.getData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->getWidth(), 34);
    EXPECT_EQ(data->getHeight(), 34);
    EXPECT_EQ(data->getName(), "fx#star");
    EXPECT_EQ(frame.getRect(), (RectI{1, 1, 32, 32}));
    EXPECT_FLOAT_EQ(frame.getU(), 1.0f / data->getTextureWidth());
    EXPECT_FLOAT_EQ(frame.getUSize(), 32.0f / data->getTextureWidth());

    ASSERT_TRUE(data->lock(Lockable::LockRead));
    const auto at = [&](int x, int y) {
        return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(data->getPixels()) +
                                                 data->getPitch() * y)[x];
    };
    // Bytes 0 and 2 exchanged: the kit's red and blue sit the other way round.
    EXPECT_EQ(at(1, 1), 0x11443322u);
    EXPECT_EQ(at(2, 1), 0xFFFF0000u);
    // The border repeats the nearest edge texel, corners included.
    EXPECT_EQ(at(0, 0), 0x11443322u);
    EXPECT_EQ(at(1, 0), 0x11443322u);
    EXPECT_EQ(at(0, 1), 0x11443322u);
    EXPECT_EQ(at(33, 33), 0xFFFF0000u);
    EXPECT_EQ(at(33, 1), 0xFFFF0000u);
    data->unlock();
}

TEST_F(ParticleDeviceTest, TexturesOfOneNameShareTheirPictureWhileAnyIsAlive)
{
    EXPECT_TRUE(device->isTextureMissing("fx#dot"));
    auto first = texture("fx#dot", 8, 8);
    EXPECT_FALSE(device->isTextureMissing("fx#dot"));
    // A bitmap without pixels asks for the picture by name.
    Particles::Bitmap byName(nullptr, 8, 8, 0);
    std::unique_ptr<Particles::iTexture> second;
    ASSERT_EQ(device->createTexture("fx#dot", second, &byName, 0), 1);
    EXPECT_EQ(frameOf(second).getData(), frameOf(first).getData());
    EXPECT_EQ(renderer->getImageDataCount(), 1);

    first.reset();
    EXPECT_FALSE(device->isTextureMissing("fx#dot"));
    second.reset();
    EXPECT_TRUE(device->isTextureMissing("fx#dot"));
    // Gone: a name alone makes nothing, and the kit draws the pixels again.
    std::unique_ptr<Particles::iTexture> none;
    EXPECT_EQ(device->createTexture("fx#dot", none, &byName, 0), 0);
    EXPECT_FALSE(none);
}

TEST_F(ParticleDeviceTest, TexturesAreRefusedWithoutBitmapOrRenderer)
{
    std::unique_ptr<Particles::iTexture> made;
    EXPECT_EQ(device->createTexture("a", made, nullptr, 0), 0);
    std::vector<uint32_t> pixel(1, 0xFFFFFFFFu);
    Particles::Bitmap empty(pixel.data(), 0, 1, 0);
    EXPECT_EQ(device->createTexture("a", made, &empty, 0), 0);
    // Larger than the renderer makes textures.
    std::vector<uint32_t> wide(3000, 0xFFFFFFFFu);
    Particles::Bitmap tooWide(wide.data(), 3000, 1, 0);
    EXPECT_EQ(device->createTexture("wide", made, &tooWide, 0), 0);

    ParticleDevice withoutRenderer(nullptr);
    Particles::Bitmap one(pixel.data(), 1, 1, 0);
    EXPECT_EQ(withoutRenderer.createTexture("a", made, &one, 0), 0);
    EXPECT_FALSE(made);
    // A renderer that went away makes none either.
    auto gone = std::make_shared<RecordingRenderer>();
    ParticleDevice late(gone);
    gone.reset();
    EXPECT_EQ(late.createTexture("a", made, &one, 0), 0);
}

TEST_F(ParticleDeviceTest, BuffersAreMadeOnlyForACountAndRefuseWritesOutside)
{
    std::unique_ptr<Particles::iVertexBuffer> vertices;
    std::unique_ptr<Particles::iIndexBuffer> indices;
    EXPECT_EQ(device->createVertexBuffer(vertices, 0, 28, 1, 0), 0);
    EXPECT_EQ(device->createIndexBuffer(indices, 0, 1, 0), 0);
    EXPECT_FALSE(vertices);
    EXPECT_FALSE(indices);
    ASSERT_EQ(device->createVertexBuffer(vertices, 4, 28, 1, 0), 1);
    ASSERT_EQ(device->createIndexBuffer(indices, 6, 1, 0), 1);
    ASSERT_NE(indices->indices(), nullptr);
    indices->indices()[5] = 9;
    EXPECT_EQ(indices->indices()[5], 9);

    auto& buffer = static_cast<ParticleDevice::ParticleVertexBuffer&>(*vertices);
    const std::vector<uint8_t> bytes(112, 0xAB);
    buffer.write(bytes.data(), 0, 112);
    EXPECT_EQ(buffer.bytes()[111], 0xAB);
    const std::vector<uint8_t> other(8, 0x11);
    buffer.write(other.data(), 108, 8); // past the end: refused whole
    buffer.write(other.data(), -4, 8);
    EXPECT_EQ(buffer.bytes()[108], 0xAB);
    EXPECT_EQ(buffer.bytes()[0], 0xAB);
}

TEST_F(ParticleDeviceTest, QuadsBecomeOneEntryWithTheKitIndexPatternTransformedAndMappedIntoTheFrame)
{
    auto t = texture("fx#a", 8, 8);
    settings.x = 100;
    settings.y = 50;
    begin(settings);
    // Something drawn before: the particles' indices start past its vertices.
    ASSERT_TRUE(g->allocateEntry(4, 6));
    ASSERT_EQ(device->setTexture(t.get()), 1);
    std::vector<QuadVertex> v = square(0, 0, 10, 0xFFFFFFFFu);
    const std::vector<QuadVertex> second = square(20, 30, 4, 0xFFFFFFFFu);
    v.insert(v.end(), second.begin(), second.end());
    auto buffer = quads(v);
    ASSERT_EQ(device->drawQuads(buffer.get(), nullptr, 2, 0), 1);
    ASSERT_EQ(g->getEntryCount(), 2);
    const GraphicsEntry& e = g->getEntry(1);
    EXPECT_EQ(e.firstVertex, 4);
    EXPECT_EQ(e.vertexCount, 8);
    EXPECT_EQ(e.indexCount, 12);
    EXPECT_EQ(e.texture, frameOf(t).getData());
    EXPECT_EQ(e.primitive, DrawEntry::PrimitiveList);
    const std::vector<uint16_t> expected = {4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(e.indexBuffer->indices()[e.firstIndex + i], expected[i]) << i;
    // Moved by the settings' position; texture coordinates inside the frame at (1, 1).
    EXPECT_FLOAT_EQ(vertex(e, 0).x, 100);
    EXPECT_FLOAT_EQ(vertex(e, 0).y, 50);
    EXPECT_FLOAT_EQ(vertex(e, 6).x, 124);
    EXPECT_FLOAT_EQ(vertex(e, 6).y, 84);
    const ImageFrame& frame = frameOf(t);
    EXPECT_FLOAT_EQ(vertex(e, 0).u, frame.getU());
    EXPECT_FLOAT_EQ(vertex(e, 2).u, frame.getU() + frame.getUSize());
    EXPECT_FLOAT_EQ(vertex(e, 2).v, frame.getV() + frame.getVSize());
    end();
}

TEST_F(ParticleDeviceTest, VertexColoursAreReorderedUnderWhiteAndScaledByTheDrawingColour)
{
    auto t = texture("fx#a", 2, 2);
    struct Case
    {
        Color drawing;
        uint32_t kit;
        uint32_t engine;
    };
    const Case cases[] = {
        // Opaque red in the kit's order is opaque red in the engine's.
        {Color::White, 0xFF0000FFu, 0xFFFF0000u},
        {Color::White, 0x80332211u, 0x80112233u},
        // Each channel times the colour's byte, divided by 256.
        {Color(1.0f, 1.0f, 0.0f, 0.5f), 0xFFFFFFFFu, 0xFEFE007Fu},
        {Color(0.5f, 1.0f, 1.0f, 1.0f), 0xFF0000FFu, 0x7FFE0000u},
    };
    for (const Case& c : cases) {
        settings.setColor32(c.drawing);
        begin(settings);
        device->setTexture(t.get());
        auto buffer = quads(square(0, 0, 4, c.kit));
        ASSERT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
        ASSERT_EQ(g->getEntryCount(), 1);
        EXPECT_EQ(vertex(g->getEntry(0), 3).color, c.engine) << std::hex << c.kit;
        end();
    }
}

TEST_F(ParticleDeviceTest, BlendingFlagFollowsAlphaThenTheModeThenTheTexture)
{
    auto withAlpha = texture("fx#alpha", 2, 2);
    auto opaque = texture("fx#opaque", 2, 2);
    frameOf(opaque).getData()->setHasAlpha(false);
    struct Case
    {
        float alpha;
        int blendSource;
        int blendDestination;
        bool useAlpha;
        bool textureAlpha;
        bool blended;
    };
    const Case cases[] = {
        // Half alpha is always blended, whatever the mode.
        {0.5f, 1, 0, false, false, true},
        {0.5f, 4, 1, false, false, true},
        {0.5f, 4, 5, false, false, true},
        // Opaque "blend" and "copy" go by the texture's alpha.
        {1.0f, 4, 5, false, true, true},
        {1.0f, 4, 5, true, false, false},
        {1.0f, 1, 0, false, true, true},
        {1.0f, 1, 0, true, false, false},
        // Other modes go by the use-alpha state.
        {1.0f, 4, 1, true, false, true},
        {1.0f, 4, 1, false, true, false},
        {1.0f, 2, 0, false, true, false},
    };
    for (const Case& c : cases) {
        settings.setAlpha(c.alpha);
        begin(settings);
        device->setRenderState(0, c.useAlpha ? 1 : 0);
        device->setBlendFunc(c.blendSource, c.blendDestination);
        device->setTexture(c.textureAlpha ? withAlpha.get() : opaque.get());
        auto buffer = quads(square(0, 0, 4, 0xFFFFFFFFu));
        ASSERT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
        ASSERT_EQ(g->getEntryCount(), 1);
        EXPECT_EQ(g->getEntry(0).alphaBlending, c.blended)
            << c.alpha << " " << c.blendSource << "," << c.blendDestination << " useAlpha " << c.useAlpha;
        EXPECT_EQ(g->getEntry(0).blendMode, ParticleDevice::blendModeOf(c.blendSource, c.blendDestination));
        end();
    }
}

TEST_F(ParticleDeviceTest, NothingIsDrawnWithoutGraphicsColourOrTextureAndAFullBatchIsDrawnFirst)
{
    auto t = texture("fx#a", 2, 2);
    auto buffer = quads(square(0, 0, 4, 0xFFFFFFFFu));
    // No Graphics held: refused.
    EXPECT_EQ(device->setTexture(t.get()), 0);
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 0);

    begin(settings);
    // No texture selected and not untextured: nothing, yet done.
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
    device->setTexture(t.get());
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 0, 0), 1);
    // More quads than the buffer holds are not read.
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 2, 0), 0);
    EXPECT_EQ(g->getEntryCount(), 0);
    // A foreign texture selects none and draws untextured.
    Particles::iTexture foreign;
    EXPECT_EQ(device->setTexture(&foreign), 1);
    EXPECT_FALSE(device->getTexture());
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
    ASSERT_EQ(g->getEntryCount(), 1);
    EXPECT_FALSE(g->getEntry(0).texture);
    end();

    settings.setAlpha(0.0f);
    begin(settings);
    device->setTexture(t.get());
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
    EXPECT_EQ(g->getEntryCount(), 0);
    end();

    // Eight vertices of batch: one quad fits; the second draw finds it full, draws it and
    // starts an empty one. Two quads at once never fit.
    start(8);
    t = texture("fx#a", 2, 2);
    buffer = quads(square(0, 0, 4, 0xFFFFFFFFu));
    settings.setAlpha(1.0f);
    begin(settings);
    device->setTexture(t.get());
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
    EXPECT_EQ(device->drawQuads(buffer.get(), nullptr, 1, 0), 1);
    EXPECT_EQ(renderer->draws.size(), 1u);
    EXPECT_EQ(g->getEntryCount(), 1);
    std::vector<QuadVertex> eight = square(0, 0, 4, 0xFFFFFFFFu);
    const std::vector<QuadVertex> more = square(8, 0, 4, 0xFFFFFFFFu);
    eight.insert(eight.end(), more.begin(), more.end());
    auto two = quads(eight);
    EXPECT_EQ(device->drawQuads(two.get(), nullptr, 2, 0), 0);
    EXPECT_EQ(g->getEntryCount(), 1);
    end();
}

} // namespace
} // namespace Ovra
