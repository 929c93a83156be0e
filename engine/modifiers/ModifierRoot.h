// ModifierRoot: a modifier that counts as ended from the moment it is made, so its
// continuations run at once. The animation tree, the scene manager and every scene own one.
#pragma once

#include "modifiers/Modifier.h"

namespace Ovra {

class ModifierRoot : public Modifier
{
public:
    explicit ModifierRoot(const utf8string& name = utf8string());

    // Done cancels everything below as well.
    void setDone(bool done) override;
    // Never: the purge keeps a root that was not cancelled.
    bool isDone() const override;
    // Itself when not done and named so (same bytes), else the search below it.
    ModifierPtr findChild(const utf8string& name) override;

    // The Lua class "ModifierRoot" below "Modifier"; it binds nothing of its own.
    static void registerLuaClass(LuaState* state);
};

} // namespace Ovra
