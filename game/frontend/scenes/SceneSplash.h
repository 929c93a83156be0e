// SceneSplash: the game's first scene. Black over the visible area, the publisher's logo faded
// in, held and faded out, then one switch to the calendar; "NEW_PLAYER" asks for the switch again.
#pragma once

#include "core/OvVector.h"
#include "frontend/scenes/CuvScene.h"

#include <memory>

namespace Ovra {
class Renderer;
}

namespace Cuv {

class SceneSplash : public CuvScene
{
public:
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { SceneSplash::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    // Sized to the visible window area, drawn as a black colour fill.
    explicit SceneSplash(Ovra::SceneManager* sceneManager = nullptr);

    // The branding timings, the image for the locale, then the first image.
    void onInitialize() override;
    // Once the images are done, the one switch to "calendar" through "splashTransition".
    void tick(int elapsedMs) override;
    // "NEW_PLAYER" asks for the switch again; everything else is ignored.
    void handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender) override;
    void onDeactivate() override;

    // Shows the next image that loads (fade in, hold, fade out, gone, then this again);
    // finished when none is left.
    void showNextImage();

    int getFadeTime() const { return m_FadeTime; }
    int getDisplayTime() const { return m_DisplayTime; }
    bool isFinished() const { return m_Finished; }
    bool isSwitchPending() const { return m_SwitchPending; }
    const Ovra::OvVector<Ovra::utf8string>& getImageNames() const { return m_ImageNames; }
    // Tests queue their own names before the first show.
    void setImageNames(const Ovra::OvVector<Ovra::utf8string>& names) { m_ImageNames = names; }
    // The renderer the images load for; the application's when none is set.
    void setRenderer(std::shared_ptr<Ovra::Renderer> renderer) { m_renderer = std::move(renderer); }

    // "SceneSplash" on "CuvScene".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<Ovra::utf8string> m_ImageNames;
    int m_FadeTime = 500;
    int m_DisplayTime = 1700;
    bool m_Finished = false;
    bool m_SwitchPending = true;
    std::shared_ptr<Ovra::Renderer> m_renderer;
};

} // namespace Cuv
