// The instant modifiers: they take no time, do their work once in finish and pass the whole
// step on, so their continuations run in the same frame. Their Lua class is "Modifier".
#pragma once

#include "modifiers/Modifier.h"

#include <functional>

namespace Ovra {

// Calls a native function once. Callers that want arguments bind them into the function.
class ModifierFunction : public Modifier
{
public:
    using Function = std::function<void()>;

    // Use create or makeModifierFunction: they refuse an empty function.
    explicit ModifierFunction(Function function);
    // The modifier with a client; null for an empty function.
    static std::shared_ptr<ModifierFunction> create(Function function, const SmartPtr<GameNode>& client);

    int update(int dt) override { return updateInstant(dt); }
    // The function runs only the first time, whether the update or someone else finishes it.
    void finish() override;

private:
    Function m_function;
};

// Marks its client obsolete, so the node tree removes it.
class ModifierObsolete : public Modifier
{
public:
    int update(int dt) override { return updateInstant(dt); }
    // Acts only the first time.
    void finish() override;
};

// A function modifier without a client; null (and reported) for an empty function.
std::shared_ptr<ModifierFunction> makeModifierFunction(ModifierFunction::Function function);
// An obsolete modifier working on the node.
std::shared_ptr<ModifierObsolete> makeModifierObsolete(const SmartPtr<GameNode>& node);

} // namespace Ovra
