// Emitter: one running instance of a particle file's emitter. The caller steps it (prepare
// emits, move advances) and renders it through the library's device; positions are in the
// caller's local coordinates.
#pragma once

#include "core/utf8string.h"

#include <memory>
#include <span>
#include <vector>

namespace Ovra::Particles {

class DeviceLink;
class iRandomSource;
struct EmitterPrototype;
struct ParticleFileData;

// One live particle. age is the fraction of its life gone: it dies at 1, and a particle
// emitted during a step starts below 0 so that the step's move brings it to its true age.
struct Particle
{
    float x;
    float y;
    float vx;
    float vy;
    float age;
    float ageRate; // 1 / life
    float angle;
    float spin;
};

class Emitter
{
public:
    Emitter(std::shared_ptr<const ParticleFileData> file, const EmitterPrototype& prototype,
            std::shared_ptr<DeviceLink> link, std::shared_ptr<iRandomSource> random);
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    // Emits the particles of a step of `step` seconds while emitting is set: the burst at the
    // first emitting step, then `rate` a second while the emission lasts, spread along the way
    // from the previous call's point to (x, y). The clock time is the caller's and not used:
    // callers hand the same time to every sub-step of a frame, so the emitter counts its own
    // time from the steps.
    void prepare(float time, float step, float x, float y, float z, bool emitting);
    // Advances every particle by `step` seconds; those whose life ends are removed.
    void move(float time, float step);
    // Draws one quad per particle through the device.
    void render();

    bool hasLiveParticles() const { return !m_particles.empty(); }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    const utf8string& name() const;

    // The live particles, in no particular order.
    std::span<const Particle> particles() const { return m_particles; }

private:
    void emit(float x, float y, float sinceStepStart);
    float pick(float low, float high);

    std::shared_ptr<const ParticleFileData> m_file;
    const EmitterPrototype& m_prototype;
    std::shared_ptr<DeviceLink> m_link;
    std::shared_ptr<iRandomSource> m_random;
    std::vector<Particle> m_particles;
    double m_age = 0.0;   // seconds stepped since the first prepare
    double m_carry = 0.0; // the fraction of a particle owed to the next step
    float m_previousX = 0.0f;
    float m_previousY = 0.0f;
    float m_z = 0.0f;
    bool m_started = false;
    bool m_burstDone = false;
};

} // namespace Ovra::Particles
