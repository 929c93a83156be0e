// The roots of the engine's object model: every engine object is an Interface,
// every object shared through std::shared_ptr is a BaseObject.
#pragma once

#include <memory>

namespace Ovra {

// One virtual destructor, so any engine object can be deleted through it and
// identified by its run-time type.
class Interface
{
public:
    virtual ~Interface() = default;
};

// Base of components, resources, modifiers, painters, property nodes and the Lua
// state: owned by shared pointers and able to hand out shared pointers to itself.
class BaseObject : public Interface, public std::enable_shared_from_this<BaseObject>
{
public:
    ~BaseObject() override = default;

    // A shared pointer of the wanted class to this object; empty when the object is
    // not owned by a shared pointer or is not of that class.
    template <typename T>
    std::shared_ptr<T> sharedFromThisAs()
    {
        std::shared_ptr<BaseObject> self = weak_from_this().lock();
        return std::dynamic_pointer_cast<T>(self);
    }
};

} // namespace Ovra
