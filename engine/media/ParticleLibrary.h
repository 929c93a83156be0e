// ParticleLibrary: the emitters of one particle file, loaded through the particle manager.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {

class ParticleManager;

class ParticleLibrary : public BaseObject
{
public:
    explicit ParticleLibrary(std::shared_ptr<ParticleManager> manager) : m_manager(std::move(manager)) {}
    ~ParticleLibrary() override = default;

    // -1 when the library already holds data, -2 without a particle manager, -3 when the
    // manager could not load the file, 0 on success.
    int load(const utf8string& file);

    bool hasData() const { return m_hasData; }
    const std::shared_ptr<ParticleManager>& getManager() const { return m_manager; }

private:
    std::shared_ptr<ParticleManager> m_manager;
    bool m_hasData = false;
};

} // namespace Ovra
