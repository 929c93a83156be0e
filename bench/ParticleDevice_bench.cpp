// 10,000 particles a frame drawn through the particle device's drawQuads against 10,000
// textured quads of the same size through the Graphics' own quad path (settings and quad
// loaded, then draw, for each), both into a recording renderer. Each benchmark alternates
// its subjects in one loop and prints the ratio it is judged by:
// - x_device_vs_quads: drawQuads of the kit's vertices over the Graphics' quads, goal at most 1.5;
// - x_emitter_vs_quads: a whole emitter render of 10,000 live particles (the kit writes its
//   vertices, then drawQuads) over the same quads, for reference.
#include "media/ParticleDevice.h"
#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "media/iParticleEmitter.h"
#include "render/Graphics.h"
#include "render/ImageData.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "render/RecordingRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Ovra;
using Clock = std::chrono::steady_clock;

constexpr int kParticles = 10000;
constexpr float kSide = 12.0f;

double nsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

float particleX(int i)
{
    return static_cast<float>((i * 37) % 1000);
}

float particleY(int i)
{
    return static_cast<float>((i * 13) % 740);
}

// The recording renderer keeps what it was given; each frame keeps only its own.
class BenchRenderer : public RecordingRenderer
{
public:
    void forgetRecords() { draws.clear(); }
};

class Placed : public GraphicsSettings
{
public:
    float getX() const override { return x; }
    float getY() const override { return y; }
    float x = 0.0f;
    float y = 0.0f;
};

// 10,000 quads as the kit writes them, in a device vertex buffer.
std::unique_ptr<Particles::iVertexBuffer> kitQuads(ParticleDevice& device)
{
    std::vector<Particles::QuadVertex> vertices;
    vertices.reserve(4 * kParticles);
    for (int i = 0; i < kParticles; ++i) {
        const float x = particleX(i);
        const float y = particleY(i);
        const uint32_t colour = 0xC0408040u;
        vertices.push_back({x, y, 0, 1, colour, 0, 0});
        vertices.push_back({x + kSide, y, 0, 1, colour, 1, 0});
        vertices.push_back({x + kSide, y + kSide, 0, 1, colour, 1, 1});
        vertices.push_back({x, y + kSide, 0, 1, colour, 0, 1});
    }
    std::unique_ptr<Particles::iVertexBuffer> buffer;
    device.createVertexBuffer(buffer, 4 * kParticles, sizeof(Particles::QuadVertex), 1, 0);
    buffer->write(vertices.data(), 0, static_cast<int>(vertices.size() * sizeof(Particles::QuadVertex)));
    return buffer;
}

// A particle file of one emitter that keeps 10,000 particles alive, in a folder of its own.
std::string writeParticleFile()
{
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "ovra-bench-10000.particles";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fputs("particles = { version = 1, emitters = { { name = 'many', burst = 10000, life = 600,"
                   " speed = {0, 1}, spread = 360, size = 12, blend = 'additive',"
                   " color = {1, 0.5, 0.25, 0.75}, texture = { shape = 'soft_dot', size = 16 } } } }",
                   out);
        std::fclose(out);
    }
    return path.string();
}

void BM_ParticleDeviceDrawQuads(benchmark::State& bench)
{
    auto renderer = std::make_shared<BenchRenderer>();
    renderer->setBatchVertexCount(65536);
    renderer->init();
    const std::shared_ptr<Graphics>& g = renderer->getScreenGraphics();

    auto manager = std::make_shared<ParticleManager>();
    manager->init(renderer);
    ParticleDevice& device = *manager->getDevice();
    std::vector<uint32_t> pixels(16 * 16, 0x80FFFFFFu);
    Particles::Bitmap bitmap(pixels.data(), 16, 16, 0);
    std::unique_ptr<Particles::iTexture> texture;
    device.createTexture("bench#dot", texture, &bitmap, 0);
    auto kitBuffer = kitQuads(device);
    Placed effectSettings;
    effectSettings.setAlpha(0.9f);

    // The whole kit path: an emitter of 10,000 live particles.
    const std::string file = writeParticleFile();
    auto library = std::make_shared<ParticleLibrary>(manager);
    library->load(file);
    std::shared_ptr<iParticleEmitter> emitter = library->createEmitter("many");
    if (!emitter) {
        bench.SkipWithError("the benchmark's particle file did not load");
        return;
    }
    emitter->prepare(0, 0.01f, 500, 370, 0, true);
    emitter->move(0, 0.01f);

    // The same number of quads, each a frame of a texture of its own size, for the Graphics.
    const std::shared_ptr<ImageFrame>& frame =
        static_cast<ParticleDevice::ParticleImageData&>(*texture).getFrame();
    std::vector<Placed> plain(kParticles);
    std::vector<std::shared_ptr<Quad>> quads;
    for (int i = 0; i < kParticles; ++i) {
        plain[i].x = particleX(i);
        plain[i].y = particleY(i);
        plain[i].setImageFrame(frame);
        plain[i].setAlpha(0.75f);
        quads.push_back(std::make_shared<Quad>(RectF{0, 0, kSide, kSide}));
    }

    double deviceNs = 0;
    double quadsNs = 0;
    double emitterNs = 0;
    int entries = 0;
    for (auto _ : bench) {
        renderer->forgetRecords();
        auto start = Clock::now();
        g->beginFrame();
        g->setSprite(effectSettings, nullptr);
        device.setGraphics(g.get());
        device.setBlendFunc(Particles::BlendSourceAlpha, Particles::BlendOne);
        device.setTexture(texture.get());
        device.drawQuads(kitBuffer.get(), nullptr, kParticles, 0);
        device.setGraphics(nullptr);
        entries = g->getEntryCount();
        g->endFrame();
        const double device1 = nsSince(start);
        deviceNs += device1;

        renderer->forgetRecords();
        start = Clock::now();
        g->beginFrame();
        for (int i = 0; i < kParticles; ++i) {
            g->setSprite(plain[i], quads[i]);
            g->draw();
        }
        g->endFrame();
        quadsNs += nsSince(start);

        renderer->forgetRecords();
        start = Clock::now();
        g->beginFrame();
        g->setSprite(effectSettings, nullptr);
        device.setGraphics(g.get());
        emitter->render();
        device.setGraphics(nullptr);
        g->endFrame();
        emitterNs += nsSince(start);

        bench.SetIterationTime(device1 * 1e-9);
    }
    bench.SetItemsProcessed(bench.iterations() * kParticles);
    bench.counters["entries"] = entries;
    bench.counters["x_device_vs_quads"] = deviceNs / quadsNs;
    bench.counters["x_emitter_vs_quads"] = emitterNs / quadsNs;
    emitter.reset();
    library.reset();
    std::filesystem::remove(file);
}
BENCHMARK(BM_ParticleDeviceDrawQuads)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
