// ResourceParticle: a particle library resource, loaded through the application's
// particle manager.
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

class ParticleLibrary;

class ResourceParticle : public ResourceObject
{
public:
    ResourceParticle() = default;
    ~ResourceParticle() override;

    void load(ResourceManager* manager) override;
    void unload() override;
    bool hasData() const override;

    std::shared_ptr<ParticleLibrary> lockResourceContent() const;

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<ParticleLibrary> m_library;
    std::weak_ptr<ParticleLibrary> m_weakLibrary;
};

} // namespace Ovra
