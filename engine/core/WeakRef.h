// WeakRef: a non-owning reference to a node that yields a SmartPtr while the node
// lives and is held by at least one SmartPtr.
#pragma once

#include "core/SmartPtr.h"

#include <utility>

namespace Ovra {

template <typename T> class WeakRef
{
public:
    WeakRef() = default;
    WeakRef(T* object) { reset(object); }
    WeakRef(const SmartPtr<T>& object) { reset(object.get()); }
    // A copy shares the source's object and block, dead or alive: comparing it with a node
    // still works while that node is being destroyed.
    WeakRef(const WeakRef& other) : m_object(other.m_object), m_block(other.m_block)
    {
        if (m_block)
            ++m_block->count;
    }
    WeakRef(WeakRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)), m_block(std::exchange(other.m_block, nullptr))
    {}
    ~WeakRef() { releaseLivenessBlock(m_block); }

    WeakRef& operator=(const WeakRef& other)
    {
        if (this != &other) {
            if (other.m_block)
                ++other.m_block->count;
            releaseLivenessBlock(m_block);
            m_object = other.m_object;
            m_block = other.m_block;
        }
        return *this;
    }
    WeakRef& operator=(WeakRef&& other) noexcept
    {
        if (this != &other) {
            releaseLivenessBlock(m_block);
            m_object = std::exchange(other.m_object, nullptr);
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    WeakRef& operator=(T* object)
    {
        reset(object);
        return *this;
    }
    WeakRef& operator=(const SmartPtr<T>& object)
    {
        reset(object.get());
        return *this;
    }

    void reset(T* object = nullptr)
    {
        if (!object) {
            releaseLivenessBlock(std::exchange(m_block, nullptr));
            m_object = nullptr;
            return;
        }
        LivenessBlock* block = static_cast<iRefCountImpl*>(object)->getWeakCount();
        if (block != m_block) {
            ++block->count;
            releaseLivenessBlock(std::exchange(m_block, block));
        }
        m_object = object;
    }

    // Null when empty, when the object has died, or when no SmartPtr holds it.
    SmartPtr<T> lock() const
    {
        if (!m_object || !m_block || m_block->dead || static_cast<iRefCountImpl*>(m_object)->isUnreferenced())
            return SmartPtr<T>();
        return SmartPtr<T>(m_object);
    }
    // The raw object while it can be locked, else null.
    T* get() const { return lock().get(); }
    bool expired() const { return !lock(); }

    // Identity only, whether or not the object still lives: how a node that is going away
    // finds the references to it.
    bool refersTo(const T* object) const { return m_object == object; }
    bool operator==(const T* object) const { return m_object == object; }

private:
    T* m_object = nullptr;
    LivenessBlock* m_block = nullptr;
};

} // namespace Ovra
