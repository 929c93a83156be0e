// ParticleEffect: the sprite that plays one emitter of a particle library. It steps the
// emitter every frame (in short sub-steps when the frame is long or the emission point
// jumped), draws it through the particle device under its own settings, and once burnt out
// calls the script's "onFinished" and leaves the tree.
#pragma once

#include "scene/Sprite.h"

#include <memory>

namespace Ovra {

class ParticleLibrary;
class iParticleEmitter;

class ParticleEffect : public Sprite
{
public:
    using _Factory = NodeFactory<ParticleEffect>;

    // The longest simulation step; a longer frame is simulated in steps of this length.
    static constexpr double MaxStep = 0.01;
    // A frame whose emission point moved farther (pixels) spreads its emission along the way.
    static constexpr float MaxJump = 8.0f;
    // Milliseconds without particles after which a played effect has burnt out.
    static constexpr int BurnOutMs = 100;
    // The most addInitialTime simulates in one call, in milliseconds; a frame (after the time
    // factor) simulates at most as much, so a stall or a wild factor cannot freeze the game in
    // a million sub-steps.
    static constexpr int MaxInitialTimeMs = 10000;
    // The largest time factor.
    static constexpr float MaxTimeFactor = 100.0f;

    ParticleEffect();
    // The library's first emitter.
    explicit ParticleEffect(std::shared_ptr<ParticleLibrary> library);
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, int index);
    ParticleEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName);
    ~ParticleEffect() override;
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    // Starts the current emitter afresh; stays stopped when the library has no such emitter.
    void play();
    // Back to stopped: clock, emitter and burn-out watch cleared.
    void stop();
    // Starts a playing effect already developed by ms milliseconds (at most MaxInitialTimeMs;
    // nothing for a negative amount). Without an emitter the time is noted, and the next
    // play starts the clock afresh.
    void addInitialTime(int ms);
    // Only the name of the emitter is chosen; play makes the instance. An index outside the
    // library's emitters, or a name it lacks, changes nothing.
    void setEmitterByIndex(int index);
    void setEmitterByName(const utf8string& name);
    // Location modifiers move the emission point rather than the node: sets the point's x
    // (when setX) and y (when setY) when the node is a ParticleEffect.
    static void setEmitterLocation(GameNode* node, float x, float y, bool setX, bool setY);
    void setEmitterLocation(float x, float y);
    // Off: no new particles (those alive live out their lives), and no emission spread along
    // the point's way.
    void setEmitting(bool emitting) { m_emitting = emitting; }
    // Multiplies every simulation step (1 is normal speed); held to 0 .. MaxTimeFactor, and 0
    // for a value that is not a number.
    void setTimeFactor(float factor);
    void setLibrary(std::shared_ptr<ParticleLibrary> library);

    // Advances the emitter by the frame; notices the burn-out.
    void tick(int elapsedMs) override;
    // The sprite part, then the particles in the effect's own coordinates and colours.
    void draw(Graphics* graphics) override;
    // The sprite's keys, then "library|particle" (with "section"), "emitter|default",
    // "removeWhenFinished" and "play|start".
    void setup(const LuaVar& desc) override;
    // The sprite's text, then " Num:" and the particle count.
    utf8string toString() const override;

    const std::shared_ptr<ParticleLibrary>& getLibrary() const { return m_library; }
    const std::shared_ptr<iParticleEmitter>& getEmitter() const { return m_emitter; }
    const utf8string& getEmitterName() const { return m_emitterName; }
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_emitting; }
    float getTimeFactor() const { return m_timeFactor; }
    bool getRemoveWhenFinished() const { return m_removeWhenFinished; }
    void setRemoveWhenFinished(bool remove) { m_removeWhenFinished = remove; }
    // The clock handed to the emitter: initial plus elapsed time, in seconds.
    double getClock() const { return m_initialTime + m_elapsedTime; }
    float getEmissionX() const { return m_emissionX; }
    float getEmissionY() const { return m_emissionY; }
    int getParticleCount() const;

    static void registerLuaClass(LuaState* state);

private:
    // Steps the emitter by dt seconds of simulation.
    void advance(double dt);

    std::shared_ptr<iParticleEmitter> m_emitter;
    std::shared_ptr<ParticleLibrary> m_library;
    utf8string m_emitterName;
    bool m_playing = false;
    bool m_emitting = true;
    bool m_removeWhenFinished = true;
    double m_initialTime = 0.0;
    double m_elapsedTime = 0.0;
    // On the effect's clock; below 0 while it never had particles.
    double m_lastTimeWithParticles = -1.0;
    float m_emissionX = 0.0f;
    float m_emissionY = 0.0f;
    float m_previousX = 0.0f;
    float m_previousY = 0.0f;
    bool m_restartInterpolation = true;
    float m_timeFactor = 1.0f;
};

} // namespace Ovra
