// Objects made from the entries of the scripts' description tables ("scenes", "dialogs").
#pragma once

#include "core/SmartPtr.h"
#include "core/utf8string.h"

namespace Ovra {

class LuaState;
class ObjectFactory;

// The object the entry table[name] of the global table describes; empty when the global or
// the entry is not a table, or there is no factory or state.
SmartPtr<iRefCountImpl> createFromDescriptionTable(ObjectFactory* factory, LuaState* state,
                                                   const char* tableName, const utf8string& name);

} // namespace Ovra
