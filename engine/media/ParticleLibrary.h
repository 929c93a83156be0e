// ParticleLibrary: one loaded particle file, shared through the particle resource. It names
// the file's emitters and makes instances of them; the file's textures go with the library.
#pragma once

#include "core/Interface.h"
#include "core/ToStringable.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {

namespace Particles {
class ParticleFile;
}

class ParticleManager;
class iParticleEmitter;

class ParticleLibrary : public BaseObject, public ToStringable
{
public:
    // The manager may be empty: nothing can then be loaded.
    explicit ParticleLibrary(std::shared_ptr<ParticleManager> manager);
    // Destroys the file's textures (their pictures stay while another library of the same
    // file still shows them).
    ~ParticleLibrary() override;
    ParticleLibrary(const ParticleLibrary&) = delete;
    ParticleLibrary& operator=(const ParticleLibrary&) = delete;

    // Loads the particle file at path and makes its textures, named after the path so that
    // libraries of one file share them. -1 when a file is already loaded, -2 without a
    // manager, -3 when the manager could not load the file, 0 when loaded.
    int load(const utf8string& path);

    bool hasData() const { return m_file != nullptr; }
    // 0 without a file.
    int getEmitterCount() const;
    // Empty text without a file or for an index outside 0 .. count - 1.
    utf8string getEmitterName(int index) const;
    bool hasEmitter(const utf8string& name) const;
    // A new instance of the named emitter; empty without a file or such an emitter.
    virtual std::shared_ptr<iParticleEmitter> createEmitter(const utf8string& name) const;

    const std::shared_ptr<ParticleManager>& getManager() const { return m_manager; }
    const utf8string& getPath() const { return m_path; }

    utf8string toString() const override;

private:
    std::shared_ptr<ParticleManager> m_manager;
    std::shared_ptr<Particles::ParticleFile> m_file;
    utf8string m_path;
};

} // namespace Ovra
