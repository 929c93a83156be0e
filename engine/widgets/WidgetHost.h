// WidgetHost: what the widgets need of the layers above them: the application's input handler,
// whose lock a button holds while it flashes, and the media layer's sounds and particle effects,
// which buttons play on their events. The application fills it in while it runs; tests set what
// they use.
#pragma once

#include "core/utf8string.h"

#include <functional>
#include <memory>

namespace Ovra {

class GameNode;
class InputHandler;
class LuaVar;
class ParticleLibrary;
class iSoundEffect;

struct WidgetHost
{
    // The application's input handler; null while there is none.
    std::function<InputHandler*()> inputHandler;
    // The sound resource of a reference ("name:section"), loaded on demand; empty when there
    // is no such sound or no resource manager.
    std::function<std::shared_ptr<iSoundEffect>(const utf8string& reference)> findSound;
    // The particle library of a resource reference, empty when there is none.
    std::function<std::shared_ptr<ParticleLibrary>(const utf8string& reference)> findParticle;
    // The particle library a script value carries; empty for any other value.
    std::function<std::shared_ptr<ParticleLibrary>(const LuaVar& value)> particleOf;
    // Starts an effect of the library's default emitter as the last child of parent, at (x, y)
    // in the parent's space.
    std::function<void(const std::shared_ptr<ParticleLibrary>& library, GameNode* parent, float x, float y)>
        emitParticle;
};

// The one process-wide host.
WidgetHost& widgetHost();

// What the host answers, or null (empty) when that part is not filled in.
InputHandler* hostInputHandler();
std::shared_ptr<iSoundEffect> hostSound(const utf8string& reference);
std::shared_ptr<ParticleLibrary> hostParticle(const utf8string& reference);

} // namespace Ovra
