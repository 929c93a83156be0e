// The function and obsolete modifiers.
#include "modifiers/InstantModifiers.h"

#include "core/Assert.h"
#include "scene/GameNode.h"

namespace Ovra {

ModifierFunction::ModifierFunction(Function function) : m_function(std::move(function))
{}

std::shared_ptr<ModifierFunction> ModifierFunction::create(Function function,
                                                           const SmartPtr<GameNode>& client)
{
    // Refused when made rather than failing later, in the middle of some frame.
    OVRA_ASSERT_OR_RETURN(function, "a function modifier needs a function", nullptr);
    auto modifier = std::make_shared<ModifierFunction>(std::move(function));
    modifier->setClient(client);
    return modifier;
}

void ModifierFunction::finish()
{
    if (isFinished())
        return;
    m_status |= Finished;
    // The function may let go of the last other reference to this modifier.
    const ModifierPtr keep = self();
    if (m_function)
        m_function();
}

void ModifierObsolete::finish()
{
    if (isFinished())
        return;
    m_status |= Finished;
    obsoleteClient();
}

std::shared_ptr<ModifierFunction> makeModifierFunction(ModifierFunction::Function function)
{
    return ModifierFunction::create(std::move(function), SmartPtr<GameNode>());
}

std::shared_ptr<ModifierObsolete> makeModifierObsolete(const SmartPtr<GameNode>& node)
{
    auto modifier = std::make_shared<ModifierObsolete>();
    modifier->setClient(node);
    return modifier;
}

} // namespace Ovra
