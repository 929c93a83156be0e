// ParticleFile: one loaded particle file: its named emitters and the textures they draw
// with. Made by Library::loadFile.
#pragma once

#include "core/utf8string.h"

#include <memory>

namespace Ovra::Particles {

class DeviceLink;
class Emitter;
class iRandomSource;
struct ParticleFileData;

class ParticleFile
{
public:
    ParticleFile(std::shared_ptr<ParticleFileData> data, std::shared_ptr<DeviceLink> link,
                 std::shared_ptr<iRandomSource> random);
    ~ParticleFile();
    ParticleFile(const ParticleFile&) = delete;
    ParticleFile& operator=(const ParticleFile&) = delete;

    // Makes the file's textures through the library's device, named prefix + "#" + the
    // texture's key (so files loaded with the same prefix share them). A texture the device
    // already has by that name is not drawn again. False without a device or when the device
    // refused one; the emitters of a texture that is missing draw nothing.
    bool createTextures(const utf8string& prefix);
    void destroyTextures();

    int emitterCount() const;
    // Empty text for an index outside 0 .. count - 1.
    const utf8string& emitterName(int index) const;
    bool hasEmitter(const utf8string& name) const;
    // A new instance of the named emitter, drawing its random numbers from the library's
    // source; empty when the file has no emitter of that name.
    std::unique_ptr<Emitter> createEmitter(const utf8string& name) const;

private:
    std::shared_ptr<ParticleFileData> m_data;
    std::shared_ptr<DeviceLink> m_link;
    std::shared_ptr<iRandomSource> m_random;
};

} // namespace Ovra::Particles
