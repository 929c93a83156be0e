// ModifierHost: what the modifiers need from the program around them. The application fills
// it in at start-up and empties it at shutdown; tests set only what they use.
#pragma once

#include <memory>

namespace Ovra {

class AnimTree;
class ObjectFactory;

struct ModifierHost
{
    // Makes modifiers by class name from description tables; null before the application
    // made its factory.
    ObjectFactory* objectFactory = nullptr;
    // The application's animation tree, for modifiers not yet linked below it; empty while
    // there is none.
    std::weak_ptr<AnimTree> animTree;
};

// The one process-wide host.
ModifierHost& modifierHost();

} // namespace Ovra
