// ParticleEffect: choosing and playing the emitter, stepping it, burn-out, drawing through
// the particle device, the description and the Lua class.
#include "media/ParticleEffect.h"

#include "lua/LuaClass.h"
#include "lua/LuaVar.h"
#include "media/ParticleDevice.h"
#include "media/ParticleLibrary.h"
#include "media/ParticleManager.h"
#include "media/iParticleEmitter.h"
#include "render/Graphics.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Ovra {

namespace {

// Read by the effect, not copied into its Lua table ("play = true" there would hide the
// method play).
const char* const EffectKeys[] = {"library", "particle", "emitter", "default", "removeWhenFinished",
                                  "play",    "start"};

// Keeps the device's Graphics set only while the emitter renders.
class DeviceGraphics
{
public:
    // Setting in the constructor and clearing in the destructor covers every way out of the scope,
    // an exception from the emitter's render included. It clears to null instead of restoring an
    // earlier Graphics, so two scopes on one device must not nest.
    DeviceGraphics(ParticleDevice& device, Graphics* graphics) : m_device(device)
    {
        m_device.setGraphics(graphics);
    }
    ~DeviceGraphics() { m_device.setGraphics(nullptr); }
    DeviceGraphics(const DeviceGraphics&) = delete;
    DeviceGraphics& operator=(const DeviceGraphics&) = delete;

private:
    ParticleDevice& m_device;
};

// A number as an emitter index: truncated; what no int holds (and NaN) matches no emitter.
int indexOf(double number)
{
    // The range is tested before the cast because converting a double that int cannot hold is
    // undefined; NaN fails both comparisons. Truncation goes toward zero, so 2.7 gives 2 and -0.5
    // still gives 0.
    return number > -1.0 && number < 1e9 ? static_cast<int>(number) : -1;
}

} // namespace

ParticleEffect::ParticleEffect()
{
    setLuaClass("ParticleEffect");
}

ParticleEffect::ParticleEffect(std::shared_ptr<ParticleLibrary> library)
    : ParticleEffect(std::move(library), 0)
{}

ParticleEffect::ParticleEffect(std::shared_ptr<ParticleLibrary> library, int index)
    : m_library(std::move(library))
{
    setLuaClass("ParticleEffect");
    // Runs after m_library is set, since the lookup needs it. A bad index leaves the emitter name
    // empty-handed, without an error.
    setEmitterByIndex(index);
}

ParticleEffect::ParticleEffect(std::shared_ptr<ParticleLibrary> library, const utf8string& emitterName)
    : m_library(std::move(library))
{
    setLuaClass("ParticleEffect");
    setEmitterByName(emitterName);
}

ParticleEffect::~ParticleEffect() = default;

void ParticleEffect::setLibrary(std::shared_ptr<ParticleLibrary> library)
{
    // Only the pointer changes: a running emitter keeps running and the chosen name stays. The
    // name is checked against the new library at the next play().
    m_library = std::move(library);
}

void ParticleEffect::play()
{
    // Stopping first means a failed play leaves the effect stopped, not running its old emitter.
    // It also discards earlier initial time, so addInitialTime has an effect on a run only when
    // called after play().
    stop();
    if (!m_library || !m_library->hasEmitter(m_emitterName))
        return;
    m_emitter = m_library->createEmitter(m_emitterName);
    if (!m_emitter)
        return;
    m_playing = true;
    m_restartInterpolation = true;
}

void ParticleEffect::stop()
{
    m_initialTime = 0.0;
    m_playing = false;
    m_elapsedTime = 0.0;
    m_restartInterpolation = true;
    // Negative means no particle has been seen in this run; tick() relies on that to tell a late
    // starter from a burnt-out effect.
    m_lastTimeWithParticles = -1.0;
    m_emitter.reset();
}

void ParticleEffect::addInitialTime(int ms)
{
    if (ms <= 0)
        return;
    // The time is simulated at once, inside this call, so the cap bounds the work. The time factor
    // is not applied here.
    const double seconds = std::min(ms, MaxInitialTimeMs) / 1000.0;
    m_initialTime += seconds;
    if (m_emitter)
        advance(seconds);
}

void ParticleEffect::setEmitterByIndex(int index)
{
    // An index out of range keeps the earlier choice. A valid one changes only the name; the
    // running emitter is replaced at the next play().
    if (m_library && index >= 0 && index < m_library->getEmitterCount())
        m_emitterName = m_library->getEmitterName(index);
}

void ParticleEffect::setEmitterByName(const utf8string& name)
{
    if (m_library && m_library->hasEmitter(name))
        m_emitterName = name;
}

void ParticleEffect::setEmitterLocation(GameNode* node, float x, float y, bool setX, bool setY)
{
    // The cast gives null for a null node or one of another type, and both are ignored.
    auto* effect = dynamic_cast<ParticleEffect*>(node);
    if (!effect)
        return;
    if (setX)
        effect->m_emissionX = x;
    if (setY)
        effect->m_emissionY = y;
}

void ParticleEffect::setEmitterLocation(float x, float y)
{
    m_emissionX = x;
    m_emissionY = y;
}

void ParticleEffect::setTimeFactor(float factor)
{
    // NaN fails the comparison and becomes 0, like negative factors. At 0 the effect stands still,
    // though tick() still runs the emitter with steps of zero.
    m_timeFactor = factor > 0.0f ? std::min(factor, MaxTimeFactor) : 0.0f;
}

void ParticleEffect::advance(double dt)
{
    dt = std::min(dt, MaxInitialTimeMs / 1000.0);
    const double clock = getClock();
    const auto time = static_cast<float>(clock);
    // Forgetting the old position makes the movement zero, so no particles are strewn between the
    // place where emission ended and the one where it begins again.
    if (m_restartInterpolation || !m_emitting) {
        m_previousX = m_emissionX;
        m_previousY = m_emissionY;
    }
    const float dx = m_emissionX - m_previousX;
    const float dy = m_emissionY - m_previousY;
    const bool jumped = m_emitting && std::hypot(dx, dy) > MaxJump;
    // Long steps and big jumps are split so that emission is spread along the path. With a MaxStep
    // of 0.01, a dt of 0.045 gives five steps: four of 0.01 and a last of 0.005, at one fifth, two
    // fifths and so on of the way.
    if (dt > 4 * MaxStep || jumped) {
        // A hair below the quotient, so 0.07 s is seven steps and not seven and an empty one.
        const int n = dt > 0.0 ? std::max(1, static_cast<int>(std::ceil(dt / MaxStep - 1e-9))) : 1;
        for (int i = 1; i <= n; ++i) {
            float x = m_emissionX;
            float y = m_emissionY;
            if (dt != 0.0) {
                const float f = static_cast<float>(i) / static_cast<float>(n);
                x = m_previousX + dx * f;
                y = m_previousY + dy * f;
            }
            const auto step = static_cast<float>(std::clamp(dt - (i - 1) * MaxStep, 0.0, MaxStep));
            m_emitter->prepare(time, step, x, y, 0.0f, m_emitting);
            m_emitter->move(time, step);
        }
    } else {
        const auto step = static_cast<float>(dt);
        m_emitter->prepare(time, step, m_emissionX, m_emissionY, 0.0f, m_emitting);
        m_emitter->move(time, step);
    }
    if (m_emitter->hasLiveParticles())
        m_lastTimeWithParticles = clock;
    m_previousX = m_emissionX;
    m_previousY = m_emissionY;
    // While emission is off, each call asks for a restart, so the first one after it resumes
    // begins at the current position.
    m_restartInterpolation = !m_emitting;
}

void ParticleEffect::tick(int elapsedMs)
{
    if (!m_emitter)
        return;
    // Capped here as well as in advance(), so that m_elapsedTime grows by exactly the time that is
    // simulated. Negative elapsed time counts as zero.
    const double dt = std::min(std::max(elapsedMs, 0) / 1000.0 * m_timeFactor, MaxInitialTimeMs / 1000.0);
    m_elapsedTime += dt;
    advance(dt);
    // An effect that has not shown a particle yet is never finished, however long its emitter
    // takes to begin.
    if (m_emitter->hasLiveParticles() || m_lastTimeWithParticles < 0.0)
        return;
    if (static_cast<int64_t>((getClock() - m_lastTimeWithParticles) * 1000.0) <= BurnOutMs)
        return;
    // Stopping comes before the event, so a handler that calls play() does not have its new run
    // stopped here.
    stop();
    fireEvent("onFinished");
    if (m_removeWhenFinished)
        setObsolete(true);
}

void ParticleEffect::draw(Graphics* graphics)
{
    Sprite::draw(graphics);
    if (!graphics || !m_emitter || !m_library || !m_library->getManager())
        return;
    const std::shared_ptr<ParticleDevice>& device = m_library->getManager()->getDevice();
    if (!device)
        return;
    // The sprite's settings must be loaded before render(), because the device's quads take their
    // position and colour from the Graphics.
    graphics->setSprite(*this, getQuad());
    DeviceGraphics scope(*device, graphics);
    m_emitter->render();
}

void ParticleEffect::setup(const LuaVar& desc)
{
    {
        const OwnSetupKeys own(*this, EffectKeys);
        Sprite::setup(desc);
    }
    if (!desc.isTable())
        return;
    utf8string name;
    if (desc.readString("library|particle", name)) {
        utf8string section;
        // Library "fx" with section "night" is looked up as "fx:night".
        if (desc.readString("section", section) && !section.empty())
            name = name + ":" + section;
        ResourceManager* resources = currentResourceManager();
        // Without a resource manager the library becomes null, replacing any earlier one.
        m_library = resources ? resources->getParticle(name) : nullptr;
        // A name the new library lacks would never play: its first emitter is the default.
        if (m_library && !m_library->hasEmitter(m_emitterName))
            setEmitterByIndex(0);
    }
    // An unknown name or a bad index keeps the name settled above; a description with neither a
    // string nor a number selects the first emitter.
    const LuaVar emitter = desc.getFirstOf("emitter|default");
    if (emitter.isString())
        setEmitterByName(emitter.toString());
    else if (emitter.isNumber())
        setEmitterByIndex(indexOf(emitter.toNumber()));
    else
        setEmitterByIndex(0);
    desc.readBool("removeWhenFinished", m_removeWhenFinished);
    bool start = false;
    desc.readBool("play|start", start);
    m_restartInterpolation = true;
    // Comes last because play() uses the library and emitter name chosen above.
    if (start)
        play();
}

int ParticleEffect::getParticleCount() const
{
    return m_emitter ? m_emitter->particleCount() : 0;
}

utf8string ParticleEffect::toString() const
{
    return Sprite::toString() + " Num:" + utf8string(std::to_string(getParticleCount())) + "; ";
}

void ParticleEffect::registerLuaClass(LuaState* state)
{
    // The base class has to be registered before a class can be derived from it.
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = createLuaClass("ParticleEffect", state, "Sprite");
    if (cls.isNil())
        return;
    const LuaVar play = bindMethod(cls, "play", &ParticleEffect::play);
    requireSelf(play);
    cls["start"] = play;
    requireSelf(bindMethod(cls, "stop", &ParticleEffect::stop));
    requireSelf(bindMethod(cls, "addInitialTime", &ParticleEffect::addInitialTime));
}

} // namespace Ovra
