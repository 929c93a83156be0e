// The visible modifier and its makers.
#include "modifiers/ModifierVisible.h"

#include "core/Formatting.h"
#include "scene/GameNode.h"

namespace Ovra {

// Sets the client's visible flag once, in finish(), according to a mode that is stored unchecked.
// The creators only attach the client.
ModifierVisible::ModifierVisible(int mode) : m_mode(mode)
{}

std::shared_ptr<ModifierVisible> ModifierVisible::create(const SmartPtr<GameNode>& client, int mode)
{
    auto modifier = std::make_shared<ModifierVisible>(mode);
    modifier->setClient(client);
    return modifier;
}

void ModifierVisible::finish()
{
    // Must come before the base call, which marks the modifier finished; otherwise no mode would
    // ever act.
    if (isFinished())
        return;
    // Runs before the client is checked, so a modifier without one still ends.
    Modifier::finish();
    SmartPtr<GameNode> client = getClient();
    if (!client)
        return;
    switch (m_mode) {
    case Hide:
        client->setVisible(false);
        break;
    case Show:
        client->setVisible(true);
        break;
    case Flip:
        client->setVisible(!client->isVisible());
        break;
    default:
        break;
    }
}

utf8string ModifierVisible::toString() const
{
    static const char* const names[] = {"hide", "show", "flip"};
    // The range check guards the array index; a mode such as 7 is printed as its number.
    const utf8string mode =
        m_mode >= Hide && m_mode <= Flip ? utf8string(names[m_mode]) : intToString(m_mode);
    return Modifier::toString() + mode + "; ";
}

std::shared_ptr<ModifierVisible> makeModifierVisible(const SmartPtr<GameNode>& client, bool show)
{
    return ModifierVisible::create(client, show ? ModifierVisible::Show : ModifierVisible::Hide);
}

} // namespace Ovra
