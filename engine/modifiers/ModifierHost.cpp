// The process-wide host record of the modifiers.
#include "modifiers/ModifierHost.h"

namespace Ovra {

ModifierHost& modifierHost()
{
    static ModifierHost host;
    return host;
}

} // namespace Ovra
