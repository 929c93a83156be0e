// SpriteModifier: what the property modifiers share. Beside the weak client each keeps its
// client's drawing settings, and writes them only while the client still lives: a client
// that died where the animation tree could not tell this modifier is never written.
#pragma once

#include "modifiers/Modifier.h"
#include "render/GraphicsSettings.h"
#include "scene/GameNode.h"

namespace Ovra {

template <typename Base> class SpriteModifier : public Base
{
public:
    using Base::Base;

    // A node with drawing settings becomes the client; any other node, or none, leaves the
    // modifier without client and settings.
    void setClient(const SmartPtr<GameNode>& node) override
    {
        GraphicsSettings* settings = node ? node->getGraphicsSettings() : nullptr;
        if (!settings) {
            clearClient();
            return;
        }
        Base::setClient(node);
        m_target = settings;
    }
    void clearClient() override
    {
        Base::clearClient();
        m_target = nullptr;
    }
    // While running, the client's going drops its settings; the modifiers that end with
    // their client are done as well. Then the base.
    void onNodeRemoved(GameNode* node) override
    {
        if (!this->getDoneFlag() && m_target && node && this->m_client.refersTo(node)) {
            m_target = nullptr;
            if (m_endsWithClient)
                this->setDone(true);
        }
        Base::onNodeRemoved(node);
    }

    // The client's drawing settings while the client lives, else null.
    GraphicsSettings* liveTarget() const { return m_target && this->m_client.isLive() ? m_target : nullptr; }

protected:
    GraphicsSettings* m_target = nullptr;
    // Set by the modifiers that end when their client goes (scale, skew, rotation).
    bool m_endsWithClient = false;
};

} // namespace Ovra
