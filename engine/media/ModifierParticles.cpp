// The particle modifier.
#include "media/ModifierParticles.h"

#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"

namespace Ovra {

namespace {

// A null library gives an empty name, so both the short constructor and create work without one.
utf8string firstEmitter(const ParticleLibrary* library)
{
    return library ? library->getEmitterName(0) : utf8string();
}

} // namespace

// The library is copied into the delegated call, not moved: the order in which arguments are
// evaluated is open, and a move could empty the pointer before the emitter name is read from it.
// One cycle of 0 ms makes the effect start on the first update.
ModifierParticles::ModifierParticles(std::shared_ptr<ParticleLibrary> library, float x, float y)
    : ModifierParticles(1, 0, library, firstEmitter(library.get()), x, y)
{}

ModifierParticles::ModifierParticles(int repeatCount, int durationMs,
                                     std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName,
                                     float x, float y)
    : ModifierFraction(durationMs, repeatCount, EasingStyle()), m_effectX(x), m_effectY(y),
      m_library(std::move(library)), m_emitterName(emitterName)
{}

std::shared_ptr<ModifierParticles> ModifierParticles::create(const SmartPtr<GameNode>& client,
                                                             std::shared_ptr<ParticleLibrary> library,
                                                             const utf8string& emitterName, float x, float y,
                                                             int interval, int loops)
{
    // The name is settled before the next line moves the library away.
    const utf8string emitter = emitterName.empty() ? firstEmitter(library.get()) : emitterName;
    auto modifier = std::make_shared<ModifierParticles>(loops, interval, std::move(library), emitter, x, y);
    modifier->setClient(client);
    return modifier;
}

void ModifierParticles::onCycleEnd(bool)
{
    // The smart pointer holds the new effect while it is set up. If no client adopts it, this is
    // the last reference and the effect goes at the end of the function.
    SmartPtr<ParticleEffect> effect(new ParticleEffect(m_library, m_emitterName));
    effect->setLocation(m_effectX, m_effectY);
    effect->play();
    // The client may come from an enclosing group, so it is asked for at each cycle end.
    if (const SmartPtr<GameNode> client = getClient())
        client->adoptChild(effect.get());
}

utf8string ModifierParticles::toString() const
{
    return ModifierFraction::toString() + "Lib: " + (m_library ? m_library->toString() : utf8string()) +
           " Emitter: " + m_emitterName;
}

} // namespace Ovra
