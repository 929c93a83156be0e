// ResourceShader: a pixel shader resource compiled from its file by the renderer.
#pragma once

#include "resources/ResourceObject.h"

#include <memory>

namespace Ovra {

// Declares a resource that shares its renderer and hands out its compiled shader by shared
// pointer. Renderer and Shader need only forward declarations because the class holds nothing but
// smart pointers to them.
class Renderer;
class Shader;

class ResourceShader : public ResourceObject
{
public:
    explicit ResourceShader(std::shared_ptr<Renderer> renderer);
    ~ResourceShader() override;

    // Also "entry" and "profile".
    void readSetup(const LuaVar& table) override;
    void load(ResourceManager* manager) override;
    void unload() override;
    bool isSameResource(const ResourceObject& other) const override;
    bool hasData() const override;

    // The returned pointer is empty when neither reference yields a shader, so test it before use.
    std::shared_ptr<Shader> lockResourceContent() const { return m_shader ? m_shader : m_weakShader.lock(); }
    const utf8string& getEntry() const { return m_entry; }
    const utf8string& getProfile() const { return m_profile; }

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<Shader> m_shader;
    std::weak_ptr<Shader> m_weakShader;
    // Load compiles with these two values unless readSetup replaces them.
    utf8string m_entry = "main";
    utf8string m_profile = "ps_2_0";
};

} // namespace Ovra
