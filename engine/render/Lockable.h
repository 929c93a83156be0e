// Lockable: the counted lock shared by pixel memory and the batch buffers. A lock is a
// counter, not a mutex: it says who may read or write the memory right now.
#pragma once

namespace Ovra {

class Lockable
{
public:
    enum LockFlags
    {
        LockRead = 1,
        LockWrite = 2,
        LockDiscard = 4,
    };

    Lockable() = default;
    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;
    virtual ~Lockable() = default;

    // Flags 0 fail. The first lock runs doLock; later ones only count, and a write request
    // on a lock held without the write flag is refused rather than upgraded.
    virtual bool lock(int flags);
    // Drops one level; the last one answers doUnlock. Unlocking what is not locked is true.
    virtual bool unlock();

    int getLockCount() const { return m_lockCount; }
    int getLockFlags() const { return m_lockFlags; }
    bool isLocked() const { return m_lockCount > 0; }

protected:
    virtual bool doLock(int flags);
    virtual bool doUnlock();

private:
    int m_lockCount = 0;
    int m_lockFlags = 0;
};

} // namespace Ovra
