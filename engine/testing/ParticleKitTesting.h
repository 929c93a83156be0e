// Test helpers for the particle kit: a library on a recording device with a fixed seed, and
// a file of emitters made from the text of their tables.
#pragma once

#include "media/particles/Emitter.h"
#include "media/particles/Library.h"
#include "media/particles/ParticleFile.h"
#include "media/particles/RandomSource.h"
#include "media/particles/RecordingDevice.h"
#include "media/particles/iFileIO.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Ovra::Testing {

// A particle file of the given emitter tables ("{ name = 'a', ... }, { ... }").
inline std::string particleFileText(const std::string& emitters)
{
    return "particles = { version = 1, emitters = { " + emitters + " } }";
}

struct ParticleKit
{
    // The device outlives the library, as the engine's does.
    Particles::RecordingDevice device;
    Particles::Library library;
    std::unique_ptr<Particles::ParticleFile> file;

    explicit ParticleKit(const std::string& emitters, int seed = 1)
    {
        library.init(&device);
        library.setRandomSource(std::make_shared<Particles::SeededRandom>(seed));
        Particles::MemoryFileIO io(particleFileText(emitters));
        utf8string error;
        file = library.loadFile(io, "test", error);
        EXPECT_TRUE(file) << error.bytes();
        if (file) {
            EXPECT_TRUE(file->createTextures("test"));
        }
    }

    std::unique_ptr<Particles::Emitter> emitter(const char* name)
    {
        auto made = file ? file->createEmitter(name) : nullptr;
        EXPECT_TRUE(made) << name;
        return made;
    }
};

// One step as the engine takes it: emit at the point, then move.
inline void step(Particles::Emitter& emitter, float seconds, float x = 0.0f, float y = 0.0f,
                 bool emitting = true)
{
    emitter.prepare(0.0f, seconds, x, y, 0.0f, emitting);
    emitter.move(0.0f, seconds);
}

} // namespace Ovra::Testing
