// Loader: a decoder of one file that resources naming the same file can share. It reads
// the header on open, everything on decode, and can be released and opened again.
#pragma once

#include "core/Interface.h"

namespace Ovra {

class Loader : public BaseObject
{
public:
    ~Loader() override = default;

    // Reads the header; false leaves the loader released.
    virtual bool open() = 0;
    // Decodes everything; false leaves the loader released.
    virtual bool decode() = 0;
    // Frees the decoded data and closes the file; the loader can open again.
    virtual void release() = 0;
    // Whether the other loader decodes the same file.
    virtual bool isSameSource(const Loader& other) const = 0;
};

} // namespace Ovra
