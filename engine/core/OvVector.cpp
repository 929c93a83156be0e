// OvVector: the report of a growth it refuses.
#include "core/OvVector.h"

#include "core/DebugLog.h"

#include <stdexcept>
#include <string>

namespace Ovra {

void refuseVectorGrowth(long long needed, std::size_t elementSize)
{
    debugLog("OvVector", utf8string("refused to grow to " + std::to_string(needed) + " elements of " +
                                    std::to_string(elementSize) + " bytes"));
    throw std::length_error("OvVector: too many elements");
}

} // namespace Ovra
