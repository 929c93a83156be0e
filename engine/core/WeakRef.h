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
    // A copy observes what the source locks to: a copy of a reference whose object is gone
    // (or held by no SmartPtr) is empty. A move keeps the identity, for refersTo.
    WeakRef(const WeakRef& other) { reset(other.lock().get()); }
    WeakRef(WeakRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)), m_block(std::exchange(other.m_block, nullptr))
    {}
    ~WeakRef() { releaseLivenessBlock(m_block); }

    WeakRef& operator=(const WeakRef& other)
    {
        if (this != &other)
            reset(other.lock().get());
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
    SmartPtr<T> lock() const { return isLive() ? SmartPtr<T>(m_object) : SmartPtr<T>(); }
    // The raw object while it can be locked, else null.
    T* get() const { return lock().get(); }
    bool expired() const { return !lock(); }
    // Whether lock would yield the object, without taking a reference: for checks made
    // often, such as before every write to the object. Reads the shared block only (an
    // object with a block is never without one), so the object itself is not touched.
    bool isLive() const { return m_block && m_block->held && !m_block->dead; }
    // Asks the processor to fetch the block ahead of an isLive, for a walk over many
    // references.
    void prefetchLiveness() const
    {
        if (m_block)
            __builtin_prefetch(m_block);
    }

    // Identity only, whether or not the object still lives: how a node that is going away
    // (its count already zero, so lock fails) finds the references to it.
    bool refersTo(const T* object) const { return m_object == object; }
    bool operator==(const T* object) const { return m_object == object; }

private:
    T* m_object = nullptr;
    LivenessBlock* m_block = nullptr;
};

} // namespace Ovra
