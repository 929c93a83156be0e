// The OpenGL renderer under the offscreen video driver: 10,000 textured quads per frame,
// written to the batch buffers and drawn in batches of a given size (one texture per batch).
// Reports frames per second and draw calls per frame.
#include "render/BatchBuffer.h"
#include "render/ImageData.h"
#include "render/gl/OffscreenGLWindow.h"
#include "render/gl/RendererGL.h"
#include "render/iRenderTarget.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace Ovra;

constexpr int QuadsPerFrame = 10000;

// Window, renderer and textures are set up before the timed loop, so an iteration covers filling
// both buffers, drawing the batches and waiting for them to finish.
void BM_TexturedQuads(benchmark::State& state)
{
    // The last argument 0 keeps a driver already set in the environment. This must come before the
    // window is made, as SDL reads the variable when its video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int quadsPerBatch = static_cast<int>(state.range(0));
    OffscreenGLWindow window(1024, 768, 1024, 768);
    OvVector<DisplayMode> modes;
    modes.pushBack({1024, 768, 1});
    window.setDisplayModes(modes);
    auto renderer = std::make_shared<RendererGL>(&window, nullptr);
    // With vsync on, present could wait for the display and cap the measured rate.
    renderer->setVsync(false);
    if (renderer->init() != 0) {
        state.SkipWithError("no OpenGL 3.3 context under the offscreen driver");
        return;
    }

    std::shared_ptr<ImageData> textures[2];
    for (auto& texture : textures) {
        texture = renderer->createTextureData("quad", 1, 64, 64, false);
        texture->lock(Lockable::LockWrite);
        uint32_t* p = texture->getPixels();
        // The width is even, so i & 1 is the column's parity and the texture gets stripes one
        // pixel wide.
        for (int i = 0; i < 64 * 64; ++i)
            p[i] = (i & 1) ? 0x80FFFFFFu : 0xFFFF8040u;
        texture->unlock();
    }

    VertexBuffer& vb = *renderer->getVertexBuffer();
    IndexBuffer& ib = *renderer->getIndexBuffer();
    int drawCalls = 0;
    for (auto _ : state) {
        renderer->beginScene();
        renderer->setRenderTarget(renderer->getBackBufferTarget());
        renderer->clear(Color::Black, Renderer::ClearTarget);
        vb.lock(Lockable::LockWrite | Lockable::LockDiscard);
        ib.lock(Lockable::LockWrite | Lockable::LockDiscard);
        BatchVertex* v = vb.vertices();
        uint16_t* idx = ib.indices();
        for (int q = 0; q < QuadsPerFrame; ++q) {
            // The remainders keep each 24-pixel quad inside the 1024 by 768 window: x ends at 999
            // + 24 = 1023 at most, y at 739 + 24 = 763.
            const float x = static_cast<float>((q * 37) % 1000);
            const float y = static_cast<float>((q * 13) % 740);
            const uint32_t color = 0xFFFFFFFFu;
            v[0] = {x, y, 0.0f, 0.0f, color};
            v[1] = {x + 24.0f, y, 1.0f, 0.0f, color};
            v[2] = {x + 24.0f, y + 24.0f, 1.0f, 1.0f, color};
            v[3] = {x, y + 24.0f, 0.0f, 1.0f, color};
            // Indices have 16 bits. The last quad starts at 9999 * 4 = 39996 and ends at 39999,
            // which fits; beyond 16384 quads base would wrap to vertices of earlier quads.
            const uint16_t base = static_cast<uint16_t>(q * 4);
            idx[0] = base;
            idx[1] = static_cast<uint16_t>(base + 1);
            idx[2] = static_cast<uint16_t>(base + 2);
            idx[3] = base;
            idx[4] = static_cast<uint16_t>(base + 2);
            idx[5] = static_cast<uint16_t>(base + 3);
            v += 4;
            idx += 6;
        }
        vb.setCursor(QuadsPerFrame * 4);
        ib.setCursor(QuadsPerFrame * 6);
        vb.unlock();
        ib.unlock();
        // The batch size must be positive and divide QuadsPerFrame, since each entry claims a full
        // batch. With 100, the second batch starts at vertex 400 and index 600, and the loop makes
        // 100 draws; neighbouring batches alternate textures.
        for (int first = 0, batch = 0; first < QuadsPerFrame; first += quadsPerBatch, ++batch) {
            DrawEntry entry;
            entry.texture = textures[batch & 1];
            entry.firstVertex = first * 4;
            entry.vertexCount = quadsPerBatch * 4;
            entry.firstIndex = first * 6;
            entry.indexCount = quadsPerBatch * 6;
            renderer->draw(entry);
        }
        renderer->endScene();
        drawCalls = renderer->getDrawCallsThisFrame();
        renderer->present();
        // Waits until the queued GL commands are done, so the time includes the drawing and not
        // just its submission.
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawCallsPerFrame"] = drawCalls;
    state.counters["quadsPerFrame"] = QuadsPerFrame;
}
// Wall time also counts waiting in glFinish, which CPU time could miss.
BENCHMARK(BM_TexturedQuads)->Arg(QuadsPerFrame)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
