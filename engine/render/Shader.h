// Shader: a pixel shader holder. Shaders are never compiled: compiling succeeds without
// making a device shader, and drawing with one is drawing without a shader.
#pragma once

#include "core/Interface.h"
#include "core/utf8string.h"

namespace Ovra {

class Renderer;

class Shader : public BaseObject
{
public:
    explicit Shader(Renderer* renderer) : m_renderer(renderer) {}

    virtual void release() {}
    // Succeeds and leaves the holder without a device shader.
    virtual bool compile(const utf8string& file, const utf8string& entry, const utf8string& profile);
    // Whether a device shader is held; never true.
    virtual bool hasDeviceShader() const { return false; }

    Renderer* getRenderer() const { return m_renderer; }

private:
    Renderer* m_renderer;
};

} // namespace Ovra
