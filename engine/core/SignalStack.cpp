// The alternate signal stack on sigaltstack.
#include "core/SignalStack.h"

#include <csignal>
#include <cstddef>

namespace Ovra {

namespace {

// Room for a handler that walks and prints the stack, whatever the C library's minimum.
constexpr std::size_t kSignalStackBytes = 64 * 1024;

} // namespace

SignalStack::SignalStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    const std::size_t size = kSignalStackBytes + SIGSTKSZ;
    std::unique_ptr<char[]> memory(new char[size]);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = size;
    if (::sigaltstack(&stack, nullptr) == 0)
        m_memory = std::move(memory);
}

SignalStack::~SignalStack()
{
    if (!m_memory)
        return;
    stack_t current{};
    // Only the stack this object gave; one put in its place since is left as it is.
    if (::sigaltstack(nullptr, &current) != 0 || current.ss_sp != m_memory.get() || (current.ss_flags & SS_ONSTACK))
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
}

} // namespace Ovra
