// iParticleEmitter: the emitter operations a particle effect drives. The library hands out
// the kit's emitters behind it, so the effect needs nothing of the kit itself.
#pragma once

namespace Ovra {

class iParticleEmitter
{
public:
    virtual ~iParticleEmitter() = default;

    // Emits the new particles of a step of `step` seconds at (x, y) while emitting is set.
    virtual void prepare(float time, float step, float x, float y, float z, bool emitting) = 0;
    // Advances the live particles by `step` seconds.
    virtual void move(float time, float step) = 0;
    // Draws every particle through the particle device.
    virtual void render() = 0;
    virtual bool hasLiveParticles() const = 0;
    virtual int particleCount() const = 0;
};

} // namespace Ovra
