// SmartPtr: the one-word counted pointer to a node; copying retains, dropping releases.
#pragma once

#include "core/RefCountable.h"

#include <cstddef>
#include <functional>
#include <utility>

namespace Ovra {

template <typename T>
class SmartPtr
{
public:
    SmartPtr() = default;
    SmartPtr(std::nullptr_t) {}
    SmartPtr(T* object) : m_object(object)
    {
        if (m_object)
            asCounted(m_object)->retain();
    }
    SmartPtr(const SmartPtr& other) : SmartPtr(other.m_object) {}
    SmartPtr(SmartPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <typename U>
    SmartPtr(const SmartPtr<U>& other) : SmartPtr(static_cast<T*>(other.get()))
    {
    }
    ~SmartPtr() { reset(); }

    SmartPtr& operator=(const SmartPtr& other) { return assign(other.m_object); }
    SmartPtr& operator=(T* object) { return assign(object); }
    SmartPtr& operator=(std::nullptr_t) { return assign(nullptr); }
    SmartPtr& operator=(SmartPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
            if (old)
                asCounted(old)->release();
        }
        return *this;
    }

    // Clears the pointer before releasing, so a destructor running inside the release
    // already sees this pointer empty.
    void reset()
    {
        T* old = std::exchange(m_object, nullptr);
        if (old)
            asCounted(old)->release();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // A counted pointer of class U to the same object, or null when it is not a U.
    template <typename U>
    SmartPtr<U> dynamicCast() const
    {
        return SmartPtr<U>(dynamic_cast<U*>(m_object));
    }

private:
    // Retain the new object before releasing the old one, so reassigning to something
    // the old object owns keeps it alive.
    SmartPtr& assign(T* object)
    {
        if (object == m_object)
            return *this;
        if (object)
            asCounted(object)->retain();
        T* old = std::exchange(m_object, object);
        if (old)
            asCounted(old)->release();
        return *this;
    }
    static iRefCountImpl* asCounted(T* object) { return object; }

    T* m_object = nullptr;
};

template <typename T, typename U>
bool operator==(const SmartPtr<T>& a, const SmartPtr<U>& b)
{
    return a.get() == b.get();
}
template <typename T>
bool operator==(const SmartPtr<T>& a, const T* b)
{
    return a.get() == b;
}
template <typename T>
bool operator==(const SmartPtr<T>& a, std::nullptr_t)
{
    return a.get() == nullptr;
}

// A counted pointer of class T made from a raw engine pointer, or null when the
// object is not a T.
template <typename T, typename U>
SmartPtr<T> dynamicCast(U* object)
{
    return SmartPtr<T>(dynamic_cast<T*>(object));
}

} // namespace Ovra

template <typename T>
struct std::hash<Ovra::SmartPtr<T>>
{
    std::size_t operator()(const Ovra::SmartPtr<T>& p) const noexcept { return std::hash<T*>()(p.get()); }
};
