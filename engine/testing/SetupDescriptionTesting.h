// Test helper for descriptions: an object made by class name hands its copySetupTable and its
// init the very table it is made from, and what that table inherits still reaches the object.
#pragma once

namespace Ovra {
class LuaState;
class ObjectFactory;
} // namespace Ovra

namespace Ovra::Testing {

struct SetupDescriptionCase
{
    const char* className;
    // A table constructor with the class name and a key the class's own setup reads.
    const char* description;
    // A Lua expression over made (the object's table): true when that key kept its own rule.
    const char* kept;
    // Made as a shared object (modifiers, queues) rather than a counted node.
    bool shared = false;
};

// Makes the row's object through the factory from its description, given a metatable whose
// __index holds init and x = 3, and checks that the class's copySetupTable (replaced for the
// row by one that records its argument) and the inherited init both get the description
// itself, that a node's x is 3 and that kept holds. The class library must be loaded.
void expectSetupGetsTheDescription(LuaState& state, ObjectFactory& factory, const SetupDescriptionCase& row);

} // namespace Ovra::Testing
