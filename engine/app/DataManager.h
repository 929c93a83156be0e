// DataManager: native access to the data tables the game's scripts define as Lua globals:
// object descriptions (blueprints, and dialogs and scenes once those classes exist) and the
// texts of the user interface, with their per-platform variants.
#pragma once

#include "core/Interface.h"
#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"

namespace Ovra {

class LuaState;
class ObjectFactory;

class DataManager : public BaseObject
{
public:
    // Neither is owned; both belong to the application.
    DataManager(ObjectFactory* factory, LuaState* state);

    // texts[key] when it is a string, else texts[key .. "_" .. platform tag]; the empty text
    // when neither is a string. The global "texts" is read at each call.
    utf8string getText(const utf8string& key) const;
    bool hasText(const utf8string& key) const;
    // Both at once: answers whether there is a text and, when there is, fills text.
    bool lookupText(const utf8string& key, utf8string& text) const;

    // The object the table blueprints[name] describes (its "class" chooses the class); empty
    // when the entry is not a table. The global is read at each call.
    SmartPtr<iRefCountImpl> createFromBlueprint(const utf8string& name) const;
    // The same over the global table tableName, for a wanted class: an object of another
    // class is released and the result is empty (the dialogs and scenes tables).
    template <typename T> SmartPtr<T> createFrom(const char* tableName, const utf8string& name) const
    {
        return createFromTable(tableName, name).template dynamicCast<T>();
    }

    // The tag of the text variants this program uses.
    static const char* platformTag() { return "WIN"; }

    ObjectFactory* getObjectFactory() const { return m_factory; }
    LuaState* getState() const { return m_state; }

private:
    SmartPtr<iRefCountImpl> createFromTable(const char* tableName, const utf8string& name) const;

    ObjectFactory* m_factory;
    LuaState* m_state;
};

} // namespace Ovra
