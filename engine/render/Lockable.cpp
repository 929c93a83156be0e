// Lockable: the counted lock shared by pixel memory and the batch buffers.
#include "render/Lockable.h"

namespace Ovra {

bool Lockable::lock(int flags)
{
    if (flags == 0)
        return false;
    if (m_lockCount < 1) {
        if (!doLock(flags))
            return false;
        m_lockCount = 1;
        m_lockFlags = flags;
        return true;
    }
    if ((flags & LockWrite) && !(m_lockFlags & LockWrite))
        return false;
    ++m_lockCount;
    return true;
}

bool Lockable::unlock()
{
    if (m_lockCount <= 0)
        return true;
    if (--m_lockCount > 0)
        return true;
    return doUnlock();
}

bool Lockable::doLock(int)
{
    return true;
}

bool Lockable::doUnlock()
{
    return true;
}

} // namespace Ovra
