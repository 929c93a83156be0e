// An alternate stack for signal handlers on the calling thread, so that a handler still runs
// when the thread's own stack is what overflowed.
#pragma once

#include <memory>

namespace Ovra {

class SignalStack
{
public:
    // Gives the calling thread a stack of its own for handlers, unless it already has one (a
    // sanitizer's runtime sets up its own). The object must stay on the thread that made it.
    SignalStack();
    // Takes the stack away again, if this object gave it.
    ~SignalStack();
    SignalStack(const SignalStack&) = delete;
    SignalStack& operator=(const SignalStack&) = delete;

private:
    std::unique_ptr<char[]> m_memory;
};

} // namespace Ovra
