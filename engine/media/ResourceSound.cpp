// ResourceSound: loading a sound effect's sample.
#include "media/ResourceSound.h"

#include "files/ArchiveManager.h"
#include "lua/LuaVar.h"
#include "media/Sound.h"
#include "resources/ResourceHost.h"

#include <cstdio>

namespace Ovra {

ResourceSound::~ResourceSound() = default;

void ResourceSound::readSetup(const LuaVar& table)
{
    ResourceObject::readSetup(table);
    // These values reach a Sound only when load creates it, so reading them again does not alter
    // one that already exists.
    table.readFloat("volume", m_volume);
    table.readFloat("panning", m_panning);
    table.readFloat("pitch", m_pitch);
}

void ResourceSound::load(ResourceManager* /*manager*/)
{
    // Picks up a sound that someone else kept alive through unload, so the sample is not loaded
    // twice.
    if (!m_sound)
        m_sound = m_weakSound.lock();
    if (m_sound) {
        setLoaded();
        return;
    }
    m_sound = std::make_shared<Sound>(m_volume, m_panning, m_pitch);
    m_weakSound = m_sound;
    const utf8string path = resolvePath(getFile());
    const ArchiveManager* archives = resourceArchives();
    if (!archives || !archives->hasFile(path)) {
        // The Sound made above is kept, so lockResourceContent returns one without a sample and
        // not null.
        setStatus(StatusFileNotFound);
        return;
    }
    // Without a running audio kit loadFromFile returns 0, so missing audio is no error here.
    if (m_sound->loadFromFile(path) < 0)
        setStatus(StatusUnspecified);
    setLoaded();
}

void ResourceSound::unload()
{
    ResourceObject::unload();
    m_sound.reset();
}

bool ResourceSound::hasData() const
{
    return m_sound != nullptr || !m_weakSound.expired();
}

std::shared_ptr<Sound> ResourceSound::lockResourceContent() const
{
    return m_sound ? m_sound : m_weakSound.lock();
}

utf8string ResourceSound::toString() const
{
    // The longest length text, -2147483648 ms, takes 14 characters. Even with the largest float as
    // volume the line below stays at 77, within its 96.
    char object[32] = "NULL";
    if (m_sound)
        std::snprintf(object, sizeof object, "%d ms", m_sound->getLength());
    char text[96];
    std::snprintf(text, sizeof text, " Object: %s; Volume: %.1f; ", object, static_cast<double>(m_volume));
    return ResourceObject::toString() + text;
}

void ResourceSound::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceSound");
}

} // namespace Ovra
