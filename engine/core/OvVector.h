// OvVector: the engine's growable array (data, size, capacity).
// Appending grows the capacity to at least 16 and then doubles it, so a handful of
// pushes costs one allocation; erasing keeps the order of what remains.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

namespace Ovra {

// The capacity that holds at least needed elements, grown from current: at least 16, then
// doubled, but never past the largest count an int holds. -1 when needed is beyond that: the
// growth is refused rather than wrapping round to a negative or endless doubling.
constexpr int grownVectorCapacity(int current, long long needed)
{
    constexpr long long limit = std::numeric_limits<int>::max();
    if (needed > limit)
        return -1;
    long long capacity = std::max(current, 16);
    while (capacity < needed)
        capacity = std::min(capacity * 2, limit);
    return static_cast<int>(capacity);
}

// Logs a refused growth and throws std::length_error, as the standard containers do where they
// cannot grow: the operation does not happen and nothing is overwritten.
[[noreturn]] void refuseVectorGrowth(long long needed, std::size_t elementSize);

template <typename T>
class OvVector
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    OvVector() = default;
    OvVector(std::initializer_list<T> items)
    {
        reserve(static_cast<int>(items.size()));
        for (const T& item : items)
            pushBack(item);
    }
    // A copy is exactly the source's size and holds copies (new references) of its elements.
    OvVector(const OvVector& other)
    {
        reserve(other.m_size);
        std::uninitialized_copy(other.begin(), other.end(), m_data);
        m_size = other.m_size;
    }
    OvVector(OvVector&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)),
          m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    OvVector& operator=(const OvVector& other)
    {
        if (this != &other) {
            OvVector copy(other);
            swap(copy);
        }
        return *this;
    }
    OvVector& operator=(OvVector&& other) noexcept
    {
        if (this != &other) {
            OvVector moved(std::move(other));
            swap(moved);
        }
        return *this;
    }
    ~OvVector()
    {
        destroyRange(begin(), end());
        deallocate(m_data, m_capacity);
    }

    void swap(OvVector& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    int size() const { return m_size; }
    int capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }

    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    T& operator[](int i) { return m_data[i]; }
    const T& operator[](int i) const { return m_data[i]; }
    T& front() { return m_data[0]; }
    T& back() { return m_data[m_size - 1]; }
    const T& front() const { return m_data[0]; }
    const T& back() const { return m_data[m_size - 1]; }

    // Reserving allocates exactly n when the capacity is below n and moves the elements over.
    void reserve(int n)
    {
        if (n <= m_capacity)
            return;
        T* fresh = allocate(n);
        std::uninitialized_move(begin(), end(), fresh);
        destroyRange(begin(), end());
        deallocate(m_data, m_capacity);
        m_data = fresh;
        m_capacity = n;
    }

    T& pushBack(const T& value)
    {
        if (m_size == m_capacity) {
            T copy(value); // value may live inside this array
            return pushBack(std::move(copy));
        }
        ::new (static_cast<void*>(m_data + m_size)) T(value);
        return m_data[m_size++];
    }
    T& pushBack(T&& value)
    {
        if (m_size == m_capacity) {
            T moved(std::move(value)); // value may live inside this array
            grow(static_cast<long long>(m_size) + 1);
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(moved));
        } else {
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
        }
        return m_data[m_size++];
    }
    void popBack()
    {
        if (m_size > 0)
            std::destroy_at(m_data + --m_size);
    }

    // Inserts [first, last) before pos; answers the position just after the inserted elements.
    template <typename It>
    T* insert(T* pos, It first, It last)
    {
        const int at = static_cast<int>(pos - m_data);
        OvVector items;
        for (; first != last; ++first)
            items.pushBack(*first);
        if (items.empty())
            return m_data + at;
        const int count = items.m_size;
        grow(static_cast<long long>(m_size) + count);
        // Append, then rotate the new tail into place: simple and exception-neutral enough.
        for (T& item : items)
            ::new (static_cast<void*>(m_data + m_size++)) T(std::move(item));
        std::rotate(m_data + at, m_data + m_size - count, m_data + m_size);
        return m_data + at + count;
    }
    T* insert(T* pos, const T& value) { return insert(pos, &value, &value + 1); }

    // Erases [first, last), closes the gap keeping the order; answers the element after it.
    T* erase(T* first, T* last)
    {
        if (first == last)
            return first;
        T* newEnd = std::move(last, end(), first);
        destroyRange(newEnd, end());
        m_size -= static_cast<int>(last - first);
        return first;
    }
    T* erase(T* pos) { return erase(pos, pos + 1); }
    void eraseAt(int index) { erase(m_data + index); }

    T* find(const T& value)
    {
        for (T& item : *this)
            if (elementEquals(item, value))
                return &item;
        return end();
    }
    const T* find(const T& value) const { return const_cast<OvVector*>(this)->find(value); }
    bool contains(const T& value) const { return find(value) != end(); }
    int indexOf(const T& value) const
    {
        const T* hit = find(value);
        return hit == end() ? -1 : static_cast<int>(hit - m_data);
    }

    // Removes the first element equal to value; answers whether there was one.
    bool removeValue(const T& value)
    {
        T* hit = find(value);
        if (hit == end())
            return false;
        erase(hit);
        return true;
    }
    bool remove(const T& value) { return removeValue(value); }
    // Removes every element equal to value; answers how many went.
    int removeAllValues(const T& value)
    {
        T* newEnd = std::remove_if(begin(), end(), [&](const T& item) { return elementEquals(item, value); });
        const int removed = static_cast<int>(end() - newEnd);
        erase(newEnd, end());
        return removed;
    }

    // Grows with value-initialised elements (null pointers) or shrinks from the end.
    void resize(int n)
    {
        if (n < m_size) {
            erase(m_data + n, end());
            return;
        }
        reserve(n);
        for (; m_size < n; ++m_size)
            ::new (static_cast<void*>(m_data + m_size)) T();
    }
    void clear() { erase(begin(), end()); }

    template <typename Less>
    void sort(Less less)
    {
        std::stable_sort(begin(), end(), less);
    }
    void sort() { std::stable_sort(begin(), end()); }

    static bool elementEquals(const T& a, const T& b) { return a == b; }
    static void destroyRange(T* first, T* last) { std::destroy(first, last); }

private:
    void grow(long long needed)
    {
        if (needed <= m_capacity)
            return;
        const int capacity = grownVectorCapacity(m_capacity, needed);
        if (capacity < 0)
            refuseVectorGrowth(needed, sizeof(T));
        reserve(capacity);
    }
    static T* allocate(int n) { return std::allocator<T>().allocate(static_cast<std::size_t>(n)); }
    static void deallocate(T* p, int n)
    {
        if (p)
            std::allocator<T>().deallocate(p, static_cast<std::size_t>(n));
    }

    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};

template <typename T>
bool operator==(const OvVector<T>& a, const OvVector<T>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace Ovra
