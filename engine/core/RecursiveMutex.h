// RecursiveMutex: the Mutex made by Mutex::create, on std::recursive_mutex.
#pragma once

#include "core/Mutex.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace Ovra {

// Adds an owner id and a hold count to a recursive lock. Both change only while the section is
// held, but are atomic because getDepth and unlock's owner check read them without it.
class RecursiveMutex : public Mutex
{
public:
    explicit RecursiveMutex(const utf8string& name);
    ~RecursiveMutex() override;

    void unlock() override;
    void lock() override;
    int getDepth() const override { return m_depth; }
    const utf8string& getName() const override { return m_name; }

private:
    std::recursive_mutex m_section;
    std::atomic<int> m_depth{0};
    std::atomic<std::thread::id> m_owner{};
    utf8string m_name;
};

} // namespace Ovra
