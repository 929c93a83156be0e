// One frame of 10,000 live particles through the particle kit (prepare, move, render into a
// device that keeps the vertices as a real one does) against a plain loop over an array doing
// the same integration and vertex writing, alternated in the same run; x_plain is kit time /
// plain time.
#include "media/particles/Emitter.h"
#include "media/particles/Library.h"
#include "media/particles/ParticleFile.h"
#include "media/particles/RandomSource.h"
#include "media/particles/RecordingDevice.h"
#include "media/particles/iDevice.h"
#include "media/particles/iFileIO.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Ovra;
using namespace Ovra::Particles;

namespace {

constexpr int Count = 10000;
constexpr float Step = 1.0f / 60.0f;
constexpr int Samples = 256;

// Long-lived particles, so the count stays at 10,000 however long the benchmark runs.
const char* const SwarmFile = R"(particles = { version = 1, emitters = { {
    name = "swarm", burst = 10000, life = {500, 600}, speed = {20, 80}, spread = 360, gravity = {0, 30},
    spin = {-90, 90}, angle = {0, 360}, size = {{0, 4}, {0.5, 12}, {1, 2}},
    color = {{0, 1, 1, 1, 1}, {1, 1, 0.5, 0, 0}}, blend = "additive", texture = {shape = "soft_dot"} } } })";

struct KitSubject
{
    KitSubject()
    {
        device.keep = RecordingDevice::Keep::Nothing;
        library.init(&device);
        library.setRandomSource(std::make_shared<SeededRandom>(1));
        MemoryFileIO io(SwarmFile);
        utf8string error;
        file = library.loadFile(io, "swarm", error);
        file->createTextures("swarm");
        emitter = file->createEmitter("swarm");
        emitter->prepare(0.0f, Step, 0.0f, 0.0f, 0.0f, true);
        emitter->move(0.0f, Step);
    }
    void frame()
    {
        emitter->prepare(0.0f, Step, 0.0f, 0.0f, 0.0f, true);
        emitter->move(0.0f, Step);
        emitter->render();
    }
    RecordingDevice device; // keeps the vertices where the kit wrote them, as the engine's does
    Library library;
    std::unique_ptr<ParticleFile> file;
    std::unique_ptr<Emitter> emitter;
};

// The same particles in a plain array, integrated and written as quads in one loop.
struct PlainSubject
{
    explicit PlainSubject(const Emitter& emitter)
        : particles(emitter.particles().begin(), emitter.particles().end()), vertices(4 * particles.size()),
          sizes(Samples), colours(Samples)
    {
        for (int i = 0; i < Samples; ++i) {
            sizes[std::size_t(i)] = 4.0f + 8.0f * float(i) / Samples;
            colours[std::size_t(i)] = 0xFF00FFFFu - uint32_t(i);
        }
    }
    void frame()
    {
        const float gx = 0.0f * Step;
        const float gy = 30.0f * Step;
        QuadVertex* out = vertices.data();
        for (Particle& q : particles) {
            q.age += Step * q.ageRate;
            if (q.age >= 1.0f)
                continue;
            q.vx += gx;
            q.vy += gy;
            q.x += q.vx * Step;
            q.y += q.vy * Step;
            q.angle += q.spin * Step;
            const int sample = std::min(int(std::max(q.age, 0.0f) * Samples), Samples - 1);
            const float half = sizes[std::size_t(sample)] * 0.5f;
            const uint32_t colour = colours[std::size_t(sample)];
            const float c = std::cos(q.angle) * half;
            const float s = std::sin(q.angle) * half;
            out[0] = {q.x - c + s, q.y - s - c, 0.0f, 1.0f, colour, 0.0f, 0.0f};
            out[1] = {q.x + c + s, q.y + s - c, 0.0f, 1.0f, colour, 1.0f, 0.0f};
            out[2] = {q.x + c - s, q.y + s + c, 0.0f, 1.0f, colour, 1.0f, 1.0f};
            out[3] = {q.x - c - s, q.y - s + c, 0.0f, 1.0f, colour, 0.0f, 1.0f};
            out += 4;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    std::vector<Particle> particles;
    std::vector<QuadVertex> vertices;
    std::vector<float> sizes;
    std::vector<uint32_t> colours;
};

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PlainLoop(benchmark::State& state)
{
    KitSubject kit;
    PlainSubject plain(*kit.emitter);
    for (auto _ : state)
        plain.frame();
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

void BM_ParticleKit(benchmark::State& state)
{
    KitSubject kit;
    for (auto _ : state)
        kit.frame();
    if (kit.emitter->particleCount() != Count)
        state.SkipWithError("the swarm lost particles");
}
BENCHMARK(BM_ParticleKit)->Unit(benchmark::kMicrosecond);

// Both alternate within each iteration, so both see the same machine state.
void BM_KitOverPlain(benchmark::State& state)
{
    KitSubject kit;
    PlainSubject plain(*kit.emitter);
    double plainSeconds = 0.0;
    double kitSeconds = 0.0;
    for (auto _ : state) {
        plainSeconds += secondsOf([&] { plain.frame(); });
        kitSeconds += secondsOf([&] { kit.frame(); });
    }
    state.counters["x_plain"] = plainSeconds > 0.0 ? kitSeconds / plainSeconds : 0.0;
}
BENCHMARK(BM_KitOverPlain)->Unit(benchmark::kMicrosecond);

} // namespace
