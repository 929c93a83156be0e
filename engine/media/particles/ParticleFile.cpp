// ParticleFile: textures and emitter instances of a loaded file.
#include "media/particles/ParticleFile.h"

#include "media/particles/DeviceLink.h"
#include "media/particles/Emitter.h"
#include "media/particles/ParticleFileData.h"
#include "media/particles/Shapes.h"

#include <new>
#include <vector>

namespace Ovra::Particles {

// Turns a loaded file's recipes into device textures and its prototypes into emitters. Both sit in
// m_data, which goes to each new emitter together with the device link and the random source, so
// emitters and file share one set of textures. Slot i of the textures belongs to recipe i, a
// pairing that the resize here sets up and destroyTextures keeps.
ParticleFile::ParticleFile(std::shared_ptr<ParticleFileData> data, std::shared_ptr<DeviceLink> link,
                           std::shared_ptr<iRandomSource> random)
    : m_data(std::move(data)), m_link(std::move(link)), m_random(std::move(random))
{
    m_data->textures.resize(m_data->content.textures.size());
}

ParticleFile::~ParticleFile() = default;

bool ParticleFile::createTextures(const utf8string& prefix)
{
    iDevice* device = m_link->device();
    if (!device)
        return false;
    bool all = true;
    try {
        std::vector<uint32_t> pixels;
        // Null pixels ask for the device's picture of that name; with real ones it makes one.
        const auto create = [&](const TextureRecipe& recipe, const utf8string& name, const uint32_t* drawn) {
            std::unique_ptr<Bitmap> bitmap;
            std::unique_ptr<iTexture> texture;
            // The bitmap lives only until this lambda returns and merely points at the pixels, so
            // the device has to take what it needs during createTexture.
            if (device->createBitmap(bitmap, drawn, recipe.size, recipe.size, 0) && bitmap &&
                device->createTexture(name, texture, bitmap.get(), 0))
                return texture;
            return std::unique_ptr<iTexture>();
        };
        for (std::size_t i = 0; i < m_data->textures.size(); ++i) {
            // A filled slot keeps its texture and name even when the prefix differs;
            // destroyTextures must empty it before another prefix takes effect.
            if (m_data->textures[i])
                continue;
            const TextureRecipe& recipe = m_data->content.textures[i];
            const utf8string name = prefix + "#" + recipe.key();
            std::unique_ptr<iTexture> texture;
            if (!device->isTextureMissing(name))
                texture = create(recipe, name, nullptr);
            if (!texture) {
                // Missing, or gone since the device was asked (a picture let go on another thread).
                pixels.resize(static_cast<std::size_t>(recipe.size) * static_cast<std::size_t>(recipe.size));
                drawShape(recipe, pixels.data());
                texture = create(recipe, name, pixels.data());
            }
            if (texture)
                m_data->textures[i] = std::move(texture);
            else
                all = false;
        }
    } catch (const std::bad_alloc&) {
        // Textures made before memory ran out stay in their slots.
        all = false;
    }
    return all;
}

void ParticleFile::destroyTextures()
{
    // Empties the slots without shrinking the vector, so createTextures can fill them again by
    // index.
    for (auto& texture : m_data->textures)
        texture.reset();
}

int ParticleFile::emitterCount() const
{
    return static_cast<int>(m_data->content.emitters.size());
}

const utf8string& ParticleFile::emitterName(int index) const
{
    // Static, because the caller receives a reference that must outlast this call.
    static const utf8string none;
    if (index < 0 || index >= emitterCount())
        return none;
    return m_data->content.emitters[static_cast<std::size_t>(index)].name;
}

bool ParticleFile::hasEmitter(const utf8string& name) const
{
    for (const EmitterPrototype& prototype : m_data->content.emitters)
        if (prototype.name == name)
            return true;
    return false;
}

std::unique_ptr<Emitter> ParticleFile::createEmitter(const utf8string& name) const
{
    // Names are compared exactly, and of two prototypes with one name the first is used.
    for (const EmitterPrototype& prototype : m_data->content.emitters)
        if (prototype.name == name) {
            try {
                return std::make_unique<Emitter>(m_data, prototype, m_link, m_random);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
    return nullptr;
}

} // namespace Ovra::Particles
