// RecursiveMutex and Mutex::create.
#include "core/RecursiveMutex.h"

#include "core/Assert.h"

namespace Ovra {

std::unique_ptr<Mutex> Mutex::create(const utf8string& name)
{
    return std::make_unique<RecursiveMutex>(name);
}

RecursiveMutex::RecursiveMutex(const utf8string& name) : m_name(name)
{}

RecursiveMutex::~RecursiveMutex() = default;

void RecursiveMutex::lock()
{
    m_section.lock();
    m_owner = std::this_thread::get_id();
    ++m_depth;
}

void RecursiveMutex::unlock()
{
    // Unlocking a mutex this thread does not hold would be undefined; refuse it instead.
    OVRA_ASSERT_OR_RETURN(m_owner.load() == std::this_thread::get_id(),
                          "unlock of a mutex this thread does not hold: " + m_name);
    if (--m_depth == 0)
        m_owner = std::thread::id();
    m_section.unlock();
}

} // namespace Ovra
