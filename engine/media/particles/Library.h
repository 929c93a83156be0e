// Library: the particle kit's entry point. It is given the device to draw with and the source
// of its random numbers, and loads particle files through a file-access interface. Nothing
// it does throws: failures are results with a reason.
#pragma once

#include "core/utf8string.h"

#include <memory>
#include <mutex>

namespace Ovra {
class LuaState;
}

namespace Ovra::Particles {

class DeviceLink;
class ParticleFile;
class iDevice;
class iFileIO;
class iRandomSource;

class Library
{
public:
    // Draws random numbers from a SeededRandom with seed 0 until another source is set.
    Library();
    // Shuts down when that has not happened yet.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The device every file and emitter of this library draws through; it must stay alive
    // until shutdown. False for a null device.
    bool init(iDevice* device);
    // Files loaded afterwards, and their emitters, draw from this source. A null source is
    // ignored.
    void setRandomSource(std::shared_ptr<iRandomSource> random);

    // Reads the whole file from its position and makes a ParticleFile of it; name is used in
    // the reasons and as the chunk's name. Empty with the reason in error when the file cannot
    // be read, is larger than MaxFileBytes, does not load as data, has a version other than
    // ours or a missing or wrong field. No device is needed to load; textures need one.
    // Files may load on a loading thread while emitters run on another: loads take turns.
    std::unique_ptr<ParticleFile> loadFile(iFileIO& file, const utf8string& name, utf8string& error);

    // Releases the buffers made by the device and forgets it: emitters still alive draw
    // nothing after this, and files can make no textures.
    void shutdown();

private:
    std::shared_ptr<DeviceLink> m_link;
    std::shared_ptr<iRandomSource> m_random;
    std::mutex m_loadMutex;
    std::unique_ptr<LuaState> m_lua; // where a file's table is read into; made on first load
};

} // namespace Ovra::Particles
