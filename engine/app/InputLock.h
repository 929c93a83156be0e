// InputLock: a counted lock; while it is held the input handler ignores every message.
#pragma once

#include <atomic>

namespace Ovra {

class InputLock
{
public:
    void lock() { ++m_count; }
    // False when it was not locked.
    bool unlock()
    {
        int count = m_count.load();
        while (count > 0)
            if (m_count.compare_exchange_weak(count, count - 1))
                return true;
        return false;
    }
    bool isLocked() const { return m_count.load() > 0; }
    int getLockCount() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

} // namespace Ovra
