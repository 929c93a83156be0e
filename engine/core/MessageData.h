// Message records shared by every subsystem: one value of a fixed type, and the
// refusable request.
#pragma once

#include "core/Interface.h"

#include <utility>

namespace Ovra {

// One value carried by a message (a flag, a text, a pointer, a list of paths).
template <typename T> class TemplateMessageData : public Interface
{
public:
    TemplateMessageData() = default;
    explicit TemplateMessageData(T value) : value(std::move(value)) {}

    T value{};
};

// A request that any listener may refuse by setting cancelled.
class CancelMessage : public Interface
{
public:
    bool cancelled = false;
};

} // namespace Ovra
