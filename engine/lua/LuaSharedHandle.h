// LuaSharedHandle: a shared engine object without a Lua table of its own (an image, an image
// frame) handed to scripts as a userdata that holds a share of it, so the object lives as
// long as a script keeps the value, and two handles of one object compare equal.
#pragma once

#include "core/Interface.h"
#include "lua/LuaVar.h"

#include <memory>

namespace Ovra {

class LuaSharedHandle final : public Interface
{
public:
    explicit LuaSharedHandle(std::shared_ptr<BaseObject> object) : m_object(std::move(object)) {}
    ~LuaSharedHandle() override = default;

    const std::shared_ptr<BaseObject>& get() const { return m_object; }

private:
    std::shared_ptr<BaseObject> m_object;
};

// A new handle of the object; nil for none.
LuaVar makeSharedHandle(LuaState* state, std::shared_ptr<BaseObject> object);
// The live handle a stack value is, by the tag only the engine writes; null for any other
// value, another userdata among them.
LuaSharedHandle* sharedHandleAt(lua_State* L, int index);

// The object a handle carries, when it is a T; empty for anything else.
template <typename T> std::shared_ptr<T> sharedFromHandle(const LuaVar& value)
{
    auto* handle = dynamic_cast<LuaSharedHandle*>(value.toCppObject());
    return handle ? std::dynamic_pointer_cast<T>(handle->get()) : nullptr;
}

// Whether the value carries an engine object at all: a table with a "__cpp" entry (also a
// dead one) or a userdata.
bool carriesEngineObject(const LuaVar& value);

} // namespace Ovra
