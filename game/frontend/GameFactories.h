// The game's class factories: every game class that descriptions create by name, in the
// order the game registers them after the engine's own.
#pragma once

#include "app/EngineFactories.h"

#include <memory>
#include <span>

namespace Ovra {
class Factory;
class ObjectFactory;
class SharedFactory;
} // namespace Ovra

namespace Cuv {

struct GameFactoryRow
{
    const char* name;
    Ovra::FactoryKind kind;
    // The one of the two that fits the kind makes the factory; both are null while the class
    // is not part of the game yet, and the row is skipped.
    std::shared_ptr<Ovra::SharedFactory> (*makeShared)();
    std::shared_ptr<Ovra::Factory> (*makeNode)();
};

// Every row in registration order; a name may stand twice, registered again where it stands.
std::span<const GameFactoryRow> gameFactoryRows();

// Registers the rows whose classes exist, in table order, each with its Lua class (a missing
// Lua base class first) in the factory's Lua state; "QueuePosition" names the factory of
// "QueuePositiont" too. Runs after the engine's factories and before the engine's sprite and
// modifier scripts.
void registerGameFactories(Ovra::ObjectFactory& factory);

} // namespace Cuv
