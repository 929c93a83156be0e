// Emitter: emission along the path, integration and the quads of the particles.
#include "media/particles/Emitter.h"

#include "media/particles/DeviceLink.h"
#include "media/particles/ParticleFileData.h"
#include "media/particles/RandomSource.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Ovra::Particles {

namespace {

// NaN, infinite and negative steps move nothing.
double usableStep(float step)
{
    return std::isfinite(step) && step > 0.0f ? static_cast<double>(step) : 0.0;
}

} // namespace

Emitter::Emitter(std::shared_ptr<const ParticleFileData> file, const EmitterPrototype& prototype,
                 std::shared_ptr<DeviceLink> link, std::shared_ptr<iRandomSource> random)
    : m_file(std::move(file)), m_prototype(prototype), m_link(std::move(link)), m_random(std::move(random))
{
    // Room for as many particles as the emitter keeps alive at once in the usual case, so the
    // pool rarely grows while running.
    const double longest = std::max(prototype.life.low, prototype.life.high);
    const double expected = prototype.burst + std::ceil(prototype.rate * longest) + 1.0;
    try {
        m_particles.reserve(static_cast<std::size_t>(std::min(expected, double(MaxParticlesPerEmitter))));
    } catch (const std::bad_alloc&) {
        // grows on demand instead
    }
}

Emitter::~Emitter() = default;

const utf8string& Emitter::name() const
{
    return m_prototype.name;
}

float Emitter::pick(float low, float high)
{
    return low == high ? low : low + (high - low) * m_random->next();
}

void Emitter::emit(float x, float y, float sinceStepStart)
{
    if (m_particles.size() >= static_cast<std::size_t>(MaxParticlesPerEmitter))
        return;
    const EmitterPrototype& p = m_prototype;
    const float life = pick(p.life.low, p.life.high);
    const float speed = pick(p.speed.low, p.speed.high);
    const float direction =
        p.spread != 0.0f ? p.direction + (m_random->next() - 0.5f) * p.spread : p.direction;
    const float spin = pick(p.spin.low, p.spin.high);
    const float angle = pick(p.angle.low, p.angle.high);
    const float vx = std::cos(direction) * speed;
    const float vy = std::sin(direction) * speed;
    // Born sinceStepStart into the step: set back by that much, so that the step's move
    // (which advances every particle by the whole step) leaves it where it belongs.
    const float back = sinceStepStart;
    Particle particle;
    particle.ageRate = 1.0f / life;
    particle.age = -back * particle.ageRate;
    particle.x = x - vx * back;
    particle.y = y - vy * back;
    particle.vx = vx - p.gravityX * back;
    particle.vy = vy - p.gravityY * back;
    particle.spin = spin;
    particle.angle = angle - spin * back;
    m_particles.push_back(particle);
}

void Emitter::prepare(float /*time*/, float step, float x, float y, float z, bool emitting)
{
    const double dt = usableStep(step);
    m_z = z;
    if (!m_started) {
        m_started = true;
        m_previousX = x;
        m_previousY = y;
    }
    const EmitterPrototype& p = m_prototype;
    try {
        if (emitting && !m_burstDone && (p.isEndless() || m_age <= p.duration)) {
            m_burstDone = true;
            for (int i = 0; i < p.burst; ++i)
                emit(m_previousX, m_previousY, 0.0f);
        }
        const double active =
            p.isEndless() ? dt : std::clamp(static_cast<double>(p.duration) - m_age, 0.0, dt);
        if (emitting && p.rate > 0.0f && active > 0.0) {
            const double before = m_carry;
            m_carry += static_cast<double>(p.rate) * active;
            const double whole = std::floor(m_carry);
            m_carry -= whole;
            const int count = static_cast<int>(std::min(whole, static_cast<double>(MaxParticlesPerEmitter)));
            for (int k = 1; k <= count; ++k) {
                // The moment the owed amount reaches k, and the point on the way at that moment.
                const double since = (k - before) / p.rate;
                const float f = dt > 0.0 ? static_cast<float>(std::clamp(since / dt, 0.0, 1.0)) : 1.0f;
                emit(m_previousX + (x - m_previousX) * f, m_previousY + (y - m_previousY) * f,
                     static_cast<float>(since));
            }
        }
    } catch (const std::bad_alloc&) {
        // No room for more particles: those alive go on.
    }
    m_age += dt;
    m_previousX = x;
    m_previousY = y;
}

void Emitter::move(float /*time*/, float step)
{
    const float dt = static_cast<float>(usableStep(step));
    if (dt == 0.0f)
        return;
    const float gx = m_prototype.gravityX * dt;
    const float gy = m_prototype.gravityY * dt;
    Particle* particles = m_particles.data();
    std::size_t count = m_particles.size();
    std::size_t i = 0;
    while (i < count) {
        Particle& q = particles[i];
        q.age += dt * q.ageRate;
        if (q.age >= 1.0f) {
            q = particles[--count]; // the last one takes its place and is moved in turn
            continue;
        }
        q.vx += gx;
        q.vy += gy;
        q.x += q.vx * dt;
        q.y += q.vy * dt;
        q.angle += q.spin * dt;
        ++i;
    }
    m_particles.resize(count); // shrinking keeps the capacity
}

void Emitter::render()
{
    if (!m_link || m_particles.empty())
        return;
    const auto slot = static_cast<std::size_t>(m_prototype.textureSlot);
    iTexture* texture = slot < m_file->textures.size() ? m_file->textures[slot].get() : nullptr;
    const Particle* particles = m_particles.data();
    const float* sizes = m_prototype.sizeOverLife.data();
    const uint32_t* colours = m_prototype.colourOverLife.data();
    const bool rotates = m_prototype.rotates();
    const float z = m_z;
    constexpr int samples = EmitterPrototype::LifeSamples;
    m_link->drawQuads(
        particleCount(), m_prototype.blend, texture, [&](int first, int count, QuadVertex* out) {
            for (int i = 0; i < count; ++i, out += 4) {
                const Particle& q = particles[first + i];
                const int sample = std::min(static_cast<int>(std::max(q.age, 0.0f) * samples), samples - 1);
                const float half = sizes[sample] * 0.5f;
                const uint32_t colour = colours[sample];
                // The corner offsets (+-half, +-half) turned by the particle's angle.
                float c = half;
                float s = 0.0f;
                if (rotates) {
                    c = std::cos(q.angle) * half;
                    s = std::sin(q.angle) * half;
                }
                out[0] = {q.x - c + s, q.y - s - c, z, 1.0f, colour, 0.0f, 0.0f};
                out[1] = {q.x + c + s, q.y + s - c, z, 1.0f, colour, 1.0f, 0.0f};
                out[2] = {q.x + c - s, q.y + s + c, z, 1.0f, colour, 1.0f, 1.0f};
                out[3] = {q.x - c - s, q.y - s + c, z, 1.0f, colour, 0.0f, 1.0f};
            }
        });
}

} // namespace Ovra::Particles
