// ParticleManager: the particle kit's device side; particle libraries load their files
// through it. Without a particle kit it loads nothing.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {

class Renderer;

class ParticleManager : public BaseObject
{
public:
    ParticleManager() = default;
    ~ParticleManager() override = default;

    // The renderer may be empty when the manifest has no renderer before the manager.
    void init(std::shared_ptr<Renderer> renderer) { m_renderer = std::move(renderer); }
    const std::shared_ptr<Renderer>& getRenderer() const { return m_renderer; }

    // Whether the file could be read as particle data; no particle kit exists in this
    // build yet, so none can.
    virtual bool loadFile(const utf8string& file);

private:
    std::shared_ptr<Renderer> m_renderer;
};

} // namespace Ovra
