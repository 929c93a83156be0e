// The engine's class factories: every class that scripts and descriptions create by name,
// in registration order, with the manifest component that registers the ones needing it.
#pragma once

#include <memory>
#include <span>

namespace Ovra {

class Factory;
class LuaState;
class ObjectFactory;
class SharedFactory;

enum class FactoryKind
{
    Shared,
    Node,
};

struct EngineFactoryRow
{
    const char* name;
    FactoryKind kind;
    // The manifest component that registers the row with its context; null for the rows
    // registered at the Lua start-up.
    const char* component;
    // False while the class is not part of the engine yet: the row is skipped.
    bool available;
    // For the available start-up rows, one of the two makes the factory.
    std::shared_ptr<SharedFactory> (*makeShared)(LuaState* state);
    std::shared_ptr<Factory> (*makeNode)();
};

// Every row, the start-up rows first.
std::span<const EngineFactoryRow> engineFactoryRows();

// Registers the available start-up rows in table order; registering again replaces each
// factory and registers its Lua class again.
void registerEngineFactories(ObjectFactory& factory, LuaState* state);

} // namespace Ovra
