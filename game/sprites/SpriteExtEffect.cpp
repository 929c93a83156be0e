// SpriteExt: the one particle effect a sprite carries as a child (steam over a pot, sparkles
// over a dish). It is made from a particle resource name, or from the effect keys of a table
// whose "effectId" names the resource or describes the effect, and started, stopped and
// enabled on request.
#include "sprites/SpriteExt.h"

#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleEffect.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::ParticleEffect;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

using Ovra::LuaIndexing::truncateToInt;

LuaVar fieldOf(const LuaVar& table, const char* key)
{
    return Ovra::LuaTableRef(table, key).toLuaVar();
}

// The effect of a particle resource: the emitter "effectIdx" when the table gives a number
// there, else "effectName" when it gives a non-empty string, else the resource's first one.
SmartPtr<ParticleEffect> effectOfResource(const utf8string& id, const LuaVar& table)
{
    utf8string name = id;
    const LuaVar section = table.isTable() ? fieldOf(table, "section") : LuaVar();
    if (section.isString())
        name = name + ":" + section.toString();
    Ovra::ResourceManager* manager = Ovra::currentResourceManager();
    std::shared_ptr<Ovra::ParticleLibrary> library = manager ? manager->getParticle(name) : nullptr;
    if (!library)
        return SmartPtr<ParticleEffect>();
    if (table.isTable()) {
        const LuaVar index = fieldOf(table, "effectIdx");
        if (index.isNumber())
            return SmartPtr<ParticleEffect>(
                new ParticleEffect(std::move(library), truncateToInt(index.toNumber())));
        const LuaVar emitter = fieldOf(table, "effectName");
        if (emitter.isString() && !emitter.toString().empty())
            return SmartPtr<ParticleEffect>(new ParticleEffect(std::move(library), emitter.toString()));
    }
    return SmartPtr<ParticleEffect>(new ParticleEffect(std::move(library)));
}

} // namespace

void SpriteExt::setEffect(const LuaVar& value)
{
    if (m_effect) {
        m_effect->setObsolete(true);
        m_effect = nullptr;
    }
    const bool fromTable = value.isTable();
    const LuaVar effectValue = fromTable ? fieldOf(value, "effectId") : value;
    if (effectValue.isString()) {
        m_effect = effectOfResource(effectValue.toString(), value);
    } else if (effectValue.isTable()) {
        if (Ovra::ObjectFactory* factory = Ovra::hostObjectFactory())
            m_effect = factory->createAs<ParticleEffect>(effectValue);
    }
    if (!m_effect)
        return;

    bool autoPlay = true;
    bool removeOnFinish = false;
    if (fromTable) {
        value.readBool("effectAutoPlay", autoPlay);
        value.readBool("effectRemoveOnFinish", removeOnFinish);
        const LuaVar position = fieldOf(value, "effectPos");
        if (position.isTable()) {
            Ovra::PointF point = m_effect->getLocation();
            Ovra::pointFromLua(position, point);
            m_effect->setLocation(point.x, point.y);
        }
    }
    if (autoPlay)
        m_effect->play();
    // After play, which starts the clock afresh: only a playing effect keeps the time.
    const LuaVar initialTime = fromTable ? fieldOf(value, "initialTime") : LuaVar();
    if (initialTime.isNumber())
        m_effect->addInitialTime(truncateToInt(initialTime.toNumber()));
    m_effect->setRemoveWhenFinished(removeOnFinish);
    adoptChild(m_effect.get());
}

void SpriteExt::setEffectEnabled(bool enabled)
{
    if (!m_effect)
        return;
    if (enabled && !m_effect->isPlaying())
        m_effect->play();
    if (!m_effect->getParent())
        adoptChild(m_effect.get());
    m_effect->setEmitting(enabled);
}

void SpriteExt::startEffect()
{
    if (m_effect)
        m_effect->play();
}

void SpriteExt::stopEffect()
{
    if (m_effect)
        m_effect->stop();
}

} // namespace Cuv
