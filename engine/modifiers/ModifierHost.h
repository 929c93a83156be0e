// ModifierHost: what the modifiers need from the program around them. The application fills
// it in at start-up and empties it at shutdown; tests set only what they use.
#pragma once

#include "core/Point.h"
#include "core/utf8string.h"

#include <functional>
#include <memory>

namespace Ovra {

class AnimTree;
class Modifier;
class ModifierGroup;
class ObjectFactory;

struct ModifierHost
{
    // Makes modifiers by class name from description tables; null before the application
    // made its factory.
    ObjectFactory* objectFactory = nullptr;
    // The application's animation tree, for modifiers not yet linked below it; empty while
    // there is none.
    std::weak_ptr<AnimTree> animTree;

    // The sound and particle modifiers belong to the media layer, which fills these in
    // (connectMediaSteps) so that animation steps can make them; while they are empty the
    // step keys "play" and "particle" build nothing. Neither is added to a tree.
    //
    // The sound by resource reference ("name" or "name:section") with its factors; looped,
    // and lasting as long as the sound when waitForEnd.
    std::function<std::shared_ptr<Modifier>(const utf8string& sound, float volume, float pan, float pitch,
                                            bool loop, bool waitForEnd)>
        makeSound;
    // Effects of the particle resource (a reference as above) at a point of the client they
    // become children of, every interval ms, loops of them (without end for 0 or less); an
    // empty emitter name takes the library's first emitter.
    std::function<std::shared_ptr<Modifier>(const utf8string& particle, const utf8string& emitter, PointF at,
                                            int intervalMs, int loops)>
        makeParticles;

    // A new animation group in the current scene; the scene manager fills it in while it is
    // the active one, so that layers below the scenes can start scene animations.
    std::function<std::shared_ptr<ModifierGroup>(const utf8string& name)> sceneAnimationGroup;
};

// The one process-wide host.
ModifierHost& modifierHost();

// A new group through the host's sceneAnimationGroup; without a scene manager, below the
// animation tree, or linked nowhere without one.
std::shared_ptr<ModifierGroup> newSceneAnimationGroup(const utf8string& name);

} // namespace Ovra
