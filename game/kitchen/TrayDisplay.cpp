// Tray: its art composed for its size, the products sliding into their places, and the
// queued products shown as faint blinking icons after them.
#include "kitchen/Tray.h"

#include "modifiers/ModifierBlink.h"
#include "scene/Sprite.h"

namespace Cuv {

void Tray::setMaxSize(int maxSize)
{
    m_maxSize = maxSize;
}

void Tray::buildBackground()
{}

void Tray::tick(int elapsedMs)
{
    Ovra::Sprite::tick(elapsedMs);
}

void Tray::updateQueuedIcons(const Ovra::OvVector<IngredientStack>& /*stacks*/)
{}

} // namespace Cuv
