// The widget host's sound and particle functions.
#include "media/WidgetMedia.h"

#include "core/SmartPtr.h"
#include "lua/LuaSharedHandle.h"
#include "media/ParticleEffect.h"
#include "media/ParticleLibrary.h"
#include "media/Sound.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "widgets/WidgetHost.h"

namespace Ovra {

// Plugs the media layer into the shared widget host by filling four function slots: finding a
// sound, finding a particle library, unwrapping a library from a Lua value and starting an effect.
// Both finders ask for the current resource manager on each call, so a changed manager needs no
// reconnecting, and they return null while there is none. The disconnect function empties the same
// four slots.
void connectWidgetMedia()
{
    WidgetHost& host = widgetHost();
    host.findSound = [](const utf8string& reference) -> std::shared_ptr<iSoundEffect> {
        ResourceManager* resources = currentResourceManager();
        return resources ? resources->getSound(reference) : nullptr;
    };
    host.findParticle = [](const utf8string& reference) {
        ResourceManager* resources = currentResourceManager();
        return resources ? resources->getParticle(reference) : nullptr;
    };
    host.particleOf = [](const LuaVar& value) { return sharedFromHandle<ParticleLibrary>(value); };
    host.emitParticle = [](const std::shared_ptr<ParticleLibrary>& library, GameNode* parent, float x,
                           float y) {
        // A null library, as findParticle returns without a resource manager, starts nothing, so
        // no empty node joins the parent.
        if (!library || !parent)
            return;
        // The tree keeps the effect; it leaves the tree once burnt out.
        const SmartPtr<ParticleEffect> effect(new ParticleEffect(library));
        parent->adoptChild(effect.get());
        effect->play();
        effect->setLocation(x, y);
    };
}

void disconnectWidgetMedia()
{
    WidgetHost& host = widgetHost();
    host.findSound = nullptr;
    host.findParticle = nullptr;
    host.particleOf = nullptr;
    host.emitParticle = nullptr;
}

} // namespace Ovra
