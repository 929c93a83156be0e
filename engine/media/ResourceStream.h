// ResourceStream: a music resource; the stream reads its open file while it plays.
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

class SoundStream;

class ResourceStream : public ResourceObject
{
public:
    ResourceStream() = default;
    ~ResourceStream() override;

    // Also "volume" and "panning".
    void readSetup(const LuaVar& table) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool hasData() const override;
    // Adds " Object: not 0; " while a stream is held, " Object: NULL; " otherwise.
    utf8string toString() const override;

    std::shared_ptr<SoundStream> lockResourceContent() const;
    float getVolume() const { return m_volume; }
    float getPanning() const { return m_panning; }

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<SoundStream> m_stream;
    std::weak_ptr<SoundStream> m_weakStream;
    float m_volume = 1.0f;
    float m_panning = 0.0f;
};

} // namespace Ovra
