// Objects made from the scripts' description tables.
#include "screens/SceneDescriptions.h"

#include "lua/LuaState.h"
#include "lua/LuaVar.h"
#include "lua/ObjectFactory.h"

namespace Ovra {

// Takes a script entry from its name to a finished object for both scenes and dialogs; callers
// cast the result to the type they expect.
SmartPtr<iRefCountImpl> createFromDescriptionTable(ObjectFactory* factory, LuaState* state,
                                                   const char* tableName, const utf8string& name)
{
    if (!factory || !state || !state->interpreter())
        return nullptr;
    const LuaVar table = state->getGlobal(tableName);
    // The global is indexed only once it is known to be a table.
    const LuaVar desc = table.isTable() ? LuaVar(table[name]) : LuaVar();
    if (!desc.isTable())
        return nullptr;
    return factory->create(desc);
}

} // namespace Ovra
