// BufferDataWriter: collects a transfer's bytes in memory.
#pragma once

#include "core/OvVector.h"
#include "net/iDataWriter.h"

#include <string>

namespace Ovra {

// Appends each written block to its own character vector, so successive writes join into one run
// of bytes that toText copies out.
class BufferDataWriter : public iDataWriter, public OvVector<char>
{
public:
    void write(const char* bytes, std::size_t length) override
    {
        if (length == 0)
            return;
        for (std::size_t i = 0; i < length; ++i)
            pushBack(bytes[i]);
    }

    // An empty text replaces a null data pointer, which std::string must not be given.
    std::string toText() const { return std::string(data() ? data() : "", static_cast<std::size_t>(size())); }
};

} // namespace Ovra
