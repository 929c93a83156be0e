// The game's name and version, as the program reports them.
#include "frontend/CuvVersion.h"

namespace Cuv {

const char* gameName()
{
    return "Cuvola";
}

const char* gameVersion()
{
    return "0.1.0";
}

} // namespace Cuv
