// Reading a particle file: a text Lua chunk that sets the table "particles", run as data in
// a sealed interpreter and checked field by field (ParticleFileFormat.md tells the fields).
#pragma once

#include "core/utf8string.h"
#include "media/particles/EmitterPrototype.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Ovra {
class LuaState;
}

namespace Ovra::Particles {

constexpr int FormatVersion = 1;
constexpr std::size_t MaxFileBytes = 1u << 20;
constexpr int MaxParticlesPerEmitter = 65536;

struct ParticleFileContent
{
    std::vector<EmitterPrototype> emitters;
    // The distinct textures; each emitter's textureSlot indexes this list.
    std::vector<TextureRecipe> textures;
};

// The chunk runs in an interpreter of its own with nothing in reach and an instruction and
// memory limit; its plain values come back into state, which is left as it was. False with a
// reason in error (naming the emitter and field where one is at fault) when the chunk does not
// load, the version is not ours, or a field is missing, of the wrong type or out of range.
bool readParticleFile(LuaState& state, std::string_view bytes, const utf8string& name,
                      ParticleFileContent& out, utf8string& error);

} // namespace Ovra::Particles
