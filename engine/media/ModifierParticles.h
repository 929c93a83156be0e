// ModifierParticles: starts a particle effect of a library as a child of its client at the end
// of every cycle: once, or every so many ms.
#pragma once

#include "modifiers/ModifierFraction.h"

#include <memory>

namespace Ovra {

class ParticleLibrary;

class ModifierParticles : public ModifierFraction
{
public:
    // One effect of the library's first emitter (none when it has none), at once.
    ModifierParticles(std::shared_ptr<ParticleLibrary> library, float x, float y);
    // One effect every duration ms, repeatCount of them (without end for 0 or less).
    ModifierParticles(int repeatCount, int durationMs, std::shared_ptr<ParticleLibrary> library,
                      const utf8string& emitterName, float x, float y);

    // Effects every interval ms, loops of them, on the client; an empty emitter name takes
    // the library's first emitter.
    static std::shared_ptr<ModifierParticles> create(const SmartPtr<GameNode>& client,
                                                     std::shared_ptr<ParticleLibrary> library,
                                                     const utf8string& emitterName, float x, float y,
                                                     int interval, int loops);

    // Starts a new effect at (x, y) and gives it to the client as its last child; without a
    // client the effect is discarded.
    void onCycleEnd(bool last) override;
    // The fraction's text, then "Lib: ", the library's text, " Emitter: " and the emitter.
    utf8string toString() const override;

    const std::shared_ptr<ParticleLibrary>& getLibrary() const { return m_library; }
    const utf8string& getEmitterName() const { return m_emitterName; }
    float getEffectX() const { return m_effectX; }
    float getEffectY() const { return m_effectY; }

private:
    float m_effectX;
    float m_effectY;
    std::shared_ptr<ParticleLibrary> m_library;
    utf8string m_emitterName;
};

} // namespace Ovra
