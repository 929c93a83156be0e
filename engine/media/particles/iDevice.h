// iDevice: everything the particle kit draws with. The engine implements it over its
// renderer; RecordingDevice keeps the calls for tests. Device objects (vertex and index
// buffers, textures) are made by the device and owned by the kit.
#pragma once

#include "core/utf8string.h"

#include <cstdint>
#include <memory>

namespace Ovra::Particles {

// One corner of a particle quad as the kit writes it: 28 bytes, little endian, four per quad
// in the order top-left, top-right, bottom-right, bottom-left (so a quad is the triangles
// 0 1 2 and 0 2 3). The colour has alpha in its high byte, then blue, green, and red in the
// low byte: red and blue sit the other way round from the engine's colours.
struct QuadVertex
{
    float x;
    float y;
    float z;      // unused by the device: the z given to the emitter
    float unused; // always 1
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(QuadVertex) == 28, "the device reads 28-byte vertices");

// A kit colour from components 0..1 (clamped): 0xAABBGGRR.
uint32_t kitColour(float red, float green, float blue, float alpha);

// Pixels as the kit draws them: 32 bits each, rows packed, in the kit's colour order (above).
// Null pixels mean the device said a texture of that name exists (isTextureMissing was false)
// and the kit did not draw it again; a device that has no such texture after all answers
// createTexture with 0, and the kit draws the pixels and asks again.
class Bitmap
{
public:
    Bitmap(const uint32_t* pixels, int width, int height, int format)
        : m_pixels(pixels), m_width(width), m_height(height), m_format(format)
    {}
    const uint32_t* pixels() const { return m_pixels; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Always 0 (32-bit pixels, rows packed); a device may ignore it.
    int format() const { return m_format; }

private:
    const uint32_t* m_pixels;
    int m_width;
    int m_height;
    int m_format;
};

class iDeviceObject
{
public:
    virtual ~iDeviceObject() = default;
};

class iVertexBuffer : public iDeviceObject
{
public:
    // Copies count bytes from source into the buffer at a byte offset. The kit ignores the
    // result and never writes past the size it asked for.
    virtual int write(const void* source, int offset, int count) = 0;
};

class iIndexBuffer : public iDeviceObject
{
public:
    // The kit brackets its writes to indices() with lock and unlock.
    virtual int lock() = 0;
    virtual int unlock() = 0;
    // The buffer's 16-bit indices; null when it has none.
    virtual uint16_t* indices() = 0;
};

class iTexture : public iDeviceObject
{};

// Values of the kit's blend factors, as setBlendFunc receives them.
enum BlendFactor
{
    BlendZero = 0,
    BlendOne = 1,
    BlendDestColour = 2,
    BlendSourceColour = 3,
    BlendSourceAlpha = 4,
    BlendInverseSourceAlpha = 5,
};

// Render state 0: whether the drawing uses the alpha channel (value 1) or not (0).
constexpr int RenderStateAlpha = 0;
// The kit's texture filter: it always asks for linear filtering.
constexpr int TextureFilterLinear = 1;
// What the kit asks of vertex and index buffers: rewritten every frame, in the default pool.
constexpr int BufferUsageDynamic = 1;
constexpr int BufferPoolDefault = 0;

// The device's operations, in the order the engine's adapter lists them. Every int result is
// 1 for done and 0 for failed unless said otherwise.
class iDevice
{
public:
    virtual int setRenderState(int state, int value) = 0;
    virtual int setBlendFunc(int source, int destination) = 0;
    // count vertices of vertexSize bytes; 0 (and out empty) when count is 0.
    virtual int createVertexBuffer(std::unique_ptr<iVertexBuffer>& out, int count, int vertexSize, int usage,
                                   int pool) = 0;
    // count 16-bit indices; 0 (and out empty) when count is 0.
    virtual int createIndexBuffer(std::unique_ptr<iIndexBuffer>& out, int count, int usage, int pool) = 0;
    // A texture named name showing the bitmap; textures of one name share their picture.
    virtual int createTexture(const utf8string& name, std::unique_ptr<iTexture>& out, const Bitmap* bitmap,
                              int flags) = 0;
    // True when no texture of that name is alive, so the kit must draw its pixels.
    virtual bool isTextureMissing(const utf8string& name) = 0;
    virtual int createBitmap(std::unique_ptr<Bitmap>& out, const uint32_t* pixels, int width, int height,
                             int format) = 0;
    virtual int setTextureFilter(int filter) = 0;
    // The texture of the next quads; null draws them untextured.
    virtual int setTexture(iTexture* texture) = 0;
    // quadCount quads from the start of the vertex buffer. The index buffer holds the kit's
    // triangle list for them (a device may build its own); flags is always 0.
    virtual int drawQuads(iVertexBuffer* vertices, iIndexBuffer* indices, int quadCount, int flags) = 0;
    // The kit has drawn one emitter.
    virtual int flush() = 0;
    virtual ~iDevice() = default;
};

} // namespace Ovra::Particles
