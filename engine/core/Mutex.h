// Mutex: the engine's lock, always recursive, named for diagnosis.
#pragma once

#include "core/utf8string.h"

#include <memory>

namespace Ovra {

class Mutex
{
public:
    virtual ~Mutex() = default;
    virtual void unlock() = 0;
    virtual void lock() = 0;

    // Times locked and not yet unlocked; meaningful to the thread that holds it.
    virtual int getDepth() const = 0;
    virtual const utf8string& getName() const = 0;

    // A recursive mutex owned by the caller.
    static std::unique_ptr<Mutex> create(const utf8string& name);
};

} // namespace Ovra
