// Message: an engine-wide event, a numeric id plus an optional shared data record.
#pragma once

#include "core/Interface.h"

#include <cstdint>
#include <memory>

namespace Ovra {

class Message
{
public:
    // data may be null; copies of the message share it.
    explicit Message(int32_t id = 0, std::shared_ptr<Interface> data = nullptr)
        : m_id(id), m_data(std::move(data))
    {}
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
    Message(Message&&) noexcept = default;
    Message& operator=(Message&&) noexcept = default;
    virtual ~Message() = default;

    int32_t getId() const { return m_id; }
    const std::shared_ptr<Interface>& getData() const { return m_data; }
    // The record as the wanted class; null when there is none or it is of another class.
    template <typename T> T* getDataAs() const { return dynamic_cast<T*>(m_data.get()); }

private:
    int32_t m_id;
    std::shared_ptr<Interface> m_data;
};

} // namespace Ovra
