// ResourceSound: a sound effect resource with its volume, panning and pitch.
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

class Sound;

class ResourceSound : public ResourceObject
{
public:
    ResourceSound() = default;
    ~ResourceSound() override;

    // Also "volume", "panning" and "pitch".
    void readSetup(const LuaVar& table) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool hasData() const override;
    // Adds " Object: <length> ms; Volume: <v>; ", "NULL" in place of the length without a sound.
    utf8string toString() const override;

    std::shared_ptr<Sound> lockResourceContent() const;
    float getVolume() const { return m_volume; }
    float getPanning() const { return m_panning; }
    float getPitch() const { return m_pitch; }

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<Sound> m_sound;
    std::weak_ptr<Sound> m_weakSound;
    float m_volume = 1.0f;
    float m_panning = 1.0f;
    float m_pitch = 1.0f;
};

} // namespace Ovra
