// iDataWriter: where a transfer hands the bytes it receives.
#pragma once

#include <cstddef>

namespace Ovra {

class iDataWriter
{
public:
    virtual ~iDataWriter() = default;
    virtual void write(const char* bytes, std::size_t length) = 0;
};

} // namespace Ovra
