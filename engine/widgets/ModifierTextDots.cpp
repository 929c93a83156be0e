// The text-dots modifier.
#include "widgets/ModifierTextDots.h"

namespace Ovra {

ModifierTextDots::ModifierTextDots(const utf8string& baseText)
    : ModifierFraction(300, -1, EasingStyle()), m_baseText(baseText)
{}

std::shared_ptr<ModifierTextDots> ModifierTextDots::create(const SmartPtr<Label>& label,
                                                           const utf8string& baseText)
{
    auto modifier = std::make_shared<ModifierTextDots>(baseText);
    modifier->setLabel(label);
    return modifier;
}

void ModifierTextDots::setClient(const SmartPtr<GameNode>& node)
{
    // For a node that is no label the cast gives null, and setLabel then clears label and client
    // together.
    setLabel(SmartPtr<Label>(dynamic_cast<Label*>(node.get())));
}

void ModifierTextDots::clearClient()
{
    ModifierFraction::clearClient();
    m_label.reset();
}

void ModifierTextDots::setLabel(const SmartPtr<Label>& label)
{
    m_label = label;
    // Names the base class, since this class's own setClient would call setLabel again without
    // end.
    Modifier::setClient(label);
}

void ModifierTextDots::finish()
{
    ModifierFraction::finish();
    writeText(m_baseText);
}

// With three dots at most the count is taken modulo 4 and runs 1, 2, 3, 0, 1. The last cycle
// changes nothing.
void ModifierTextDots::onCycleEnd(bool last)
{
    if (last)
        return;
    // A most of 0 or less shows no dots rather than dividing by zero.
    m_dotCount = m_maxDots > 0 ? (m_dotCount + 1) % (m_maxDots + 1) : 0;
    utf8string text = m_baseText;
    for (int i = 0; i < m_dotCount; ++i)
        text += m_dotText;
    writeText(text);
}

void ModifierTextDots::writeText(const utf8string& text)
{
    // The label is held weakly: locking keeps it alive during the write, and a label that is gone
    // is skipped.
    if (SmartPtr<Label> label = m_label.lock())
        label->setText(text);
}

} // namespace Ovra
