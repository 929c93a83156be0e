// LockHolder: a read lock on a Lockable held for the lifetime of the holder.
#pragma once

#include "render/Lockable.h"

#include <memory>

namespace Ovra {

class LockHolder
{
public:
    // Takes a read lock; a null object counts as held, so callers test only isHeld.
    explicit LockHolder(std::shared_ptr<Lockable> object);
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() { release(); }

    // Unlocks when held and drops the object; a second call does nothing.
    void release();
    bool isHeld() const { return m_held; }

private:
    std::shared_ptr<Lockable> m_object;
    bool m_held = false;
};

} // namespace Ovra
