// LockHolder: a read lock on a Lockable held for the lifetime of the holder.
#include "render/LockHolder.h"

namespace Ovra {

LockHolder::LockHolder(std::shared_ptr<Lockable> object) : m_object(std::move(object))
{
    m_held = !m_object || m_object->lock(Lockable::LockRead);
}

void LockHolder::release()
{
    if (m_held && m_object)
        m_object->unlock();
    m_held = false;
    m_object.reset();
}

} // namespace Ovra
