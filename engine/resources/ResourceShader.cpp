// ResourceShader: compiling a shader through the renderer.
#include "resources/ResourceShader.h"

#include "lua/LuaVar.h"
#include "render/Renderer.h"
#include "render/Shader.h"

namespace Ovra {

// Turns a shader file into a compiled shader on demand. Setup supplies the entry point and
// profile, load asks the renderer for a shader and compiles it from the resolved path, and unload
// lets go of it. Setup therefore has to come before load to have an effect on the compile.
ResourceShader::ResourceShader(std::shared_ptr<Renderer> renderer) : m_renderer(std::move(renderer))
{}

ResourceShader::~ResourceShader() = default;

void ResourceShader::readSetup(const LuaVar& table)
{
    ResourceObject::readSetup(table);
    table.readString("entry", m_entry);
    table.readString("profile", m_profile);
}

void ResourceShader::load(ResourceManager* /*manager*/)
{
    // A shader still held, or still alive elsewhere, is reused, so repeated loads do not compile
    // again.
    if (!m_shader)
        m_shader = m_weakShader.lock();
    if (m_shader) {
        setLoaded();
        return;
    }
    if (!m_renderer) {
        // Without a renderer there is nothing to compile for.
        setStatus(StatusPrerequisites);
        return;
    }
    m_shader = m_renderer->createShader();
    if (!m_shader || !m_shader->compile(resolvePath(getFile()), m_entry, m_profile))
        setStatus(StatusUnspecified);
    setLoaded();
}

void ResourceShader::unload()
{
    ResourceObject::unload();
    // Only this reference is dropped; a caller that still holds the shader keeps it alive.
    m_shader.reset();
}

bool ResourceShader::isSameResource(const ResourceObject& other) const
{
    return dynamic_cast<const ResourceShader*>(&other) != nullptr && ResourceObject::isSameResource(other);
}

bool ResourceShader::hasData() const
{
    return m_shader != nullptr || !m_weakShader.expired();
}

void ResourceShader::registerLuaClass(LuaState* state)
{
    registerResourceClass(state, "ResourceShader");
}

} // namespace Ovra
