// The game's one tooltip, made from the blueprint "tooltip" once the components are connected,
// so that sprites carrying a tooltip text show it.
#pragma once

#include <memory>

namespace Ovra {
class ObjectFactory;
class Tooltip;
} // namespace Ovra

namespace Cuv {

// The tooltip of blueprints.tooltip, made through the factory (which runs it as a task and
// registers it with the input handler); empty without the blueprint or a "Tooltip" factory.
std::shared_ptr<Ovra::Tooltip> createGameTooltip(Ovra::ObjectFactory& factory);

} // namespace Cuv
