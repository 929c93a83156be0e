// Particle files of any bytes, read through the particle kit as data; what loads is played
// for a few steps and drawn into a recording device, so hostile values reach the simulation.
#include "media/particles/Emitter.h"
#include "media/particles/Library.h"
#include "media/particles/ParticleFile.h"
#include "media/particles/RandomSource.h"
#include "media/particles/RecordingDevice.h"
#include "media/particles/iFileIO.h"

#include <memory>
#include <string_view>

using namespace Ovra;
using namespace Ovra::Particles;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingDevice* device = new RecordingDevice();
    static Library* library = [] {
        auto* made = new Library();
        made->init(device);
        device->keep = RecordingDevice::Keep::Nothing;
        return made;
    }();
    library->setRandomSource(std::make_shared<SeededRandom>(1));
    MemoryFileIO io(std::string_view(reinterpret_cast<const char*>(data), size));
    utf8string error;
    std::unique_ptr<ParticleFile> file = library->loadFile(io, "fuzz", error);
    if (!file)
        return 0;
    file->createTextures("fuzz");
    for (int i = 0; i < file->emitterCount(); ++i) {
        std::unique_ptr<Emitter> emitter = file->createEmitter(file->emitterName(i));
        for (int s = 0; s < 4 && emitter; ++s) {
            emitter->prepare(0.0f, 0.05f, 10.0f * s, 0.0f, 0.0f, true);
            emitter->move(0.0f, 0.05f);
            emitter->render();
        }
    }
    file->destroyTextures();
    return 0;
}
