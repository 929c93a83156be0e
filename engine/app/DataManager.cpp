// DataManager: objects from the scripts' description tables and the text lookup over the
// global "texts".
#include "app/DataManager.h"

#include "lua/LuaState.h"
#include "lua/LuaVar.h"
#include "lua/ObjectFactory.h"
#include "screens/SceneDescriptions.h"

namespace Ovra {

// Reads the Lua globals afresh on each call and keeps no copy. getText() and hasText() both go
// through lookupText(), so they agree on what counts as a text, while objects are made by
// createFromDescriptionTable() from the factory and state held here.
DataManager::DataManager(ObjectFactory* factory, LuaState* state) : m_factory(factory), m_state(state)
{}

bool DataManager::lookupText(const utf8string& key, utf8string& text) const
{
    if (!m_state || !m_state->interpreter())
        return false;
    const LuaVar texts = m_state->getGlobal("texts");
    if (!texts.isTable())
        return false;
    LuaVar value = texts[key];
    // A value of another type leads to the variant just as a missing one does: E = 5 with E_WIN =
    // 'five' gives 'five'.
    if (!value.isString())
        value = texts[key + "_" + platformTag()];
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

utf8string DataManager::getText(const utf8string& key) const
{
    utf8string text;
    // The result can be ignored, since a failed lookup leaves text empty.
    lookupText(key, text);
    return text;
}

bool DataManager::hasText(const utf8string& key) const
{
    utf8string ignored;
    return lookupText(key, ignored);
}

SmartPtr<iRefCountImpl> DataManager::createFromTable(const char* tableName, const utf8string& name) const
{
    return createFromDescriptionTable(m_factory, m_state, tableName, name);
}

SmartPtr<iRefCountImpl> DataManager::createFromBlueprint(const utf8string& name) const
{
    return createFromTable("blueprints", name);
}

} // namespace Ovra
