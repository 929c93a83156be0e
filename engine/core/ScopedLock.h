// ScopedLock: holds a Mutex from construction until release or the end of its scope.
#pragma once

#include "core/Mutex.h"

namespace Ovra {

class ScopedLock
{
public:
    // A null mutex makes a lock that does nothing.
    explicit ScopedLock(Mutex* mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    explicit ScopedLock(Mutex& mutex) : ScopedLock(&mutex) {}
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
    ~ScopedLock() { release(); }

    // Unlocks now; a second release, and the end of the scope, do nothing more.
    void release()
    {
        if (m_mutex)
            m_mutex->unlock();
        m_mutex = nullptr;
    }

private:
    Mutex* m_mutex;
};

} // namespace Ovra
