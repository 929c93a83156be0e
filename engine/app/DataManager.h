// DataManager: native access to the data tables the game's scripts define as Lua globals;
// for now the texts of the user interface, with their per-platform variants.
#pragma once

#include "core/Interface.h"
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

    // The tag of the text variants this program uses.
    static const char* platformTag() { return "WIN"; }

    ObjectFactory* getObjectFactory() const { return m_factory; }
    LuaState* getState() const { return m_state; }

private:
    ObjectFactory* m_factory;
    LuaState* m_state;
};

} // namespace Ovra
