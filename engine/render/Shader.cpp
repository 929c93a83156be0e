// Shader: a pixel shader holder that compiles to nothing.
#include "render/Shader.h"

namespace Ovra {

bool Shader::compile(const utf8string&, const utf8string&, const utf8string&)
{
    return true;
}

} // namespace Ovra
