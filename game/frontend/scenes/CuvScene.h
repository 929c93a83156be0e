// CuvScene: the base of every game scene. It lives for one visit (hidden means removed), turns
// the window's close button into the quit question and frees the loaded sounds on its first show.
#pragma once

#include "core/iMessageListener.h"
#include "screens/Scene.h"

namespace Ovra {
class ResourceManager;
}

namespace Cuv {

class CuvScene : public Ovra::Scene, public Ovra::iMessageListener
{
public:
    // Makes game scenes for one scene manager; without one, for the application's.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { CuvScene::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit CuvScene(Ovra::SceneManager* sceneManager = nullptr);
    ~CuvScene() override;

    // The first show frees every loaded sound: the scene loads again what it plays.
    void build() override;
    // A hidden game scene is thrown away: its cheats go and it leaves the scene manager.
    void afterHide() override;
    // The quit question instead of closing the window.
    bool onCloseRequest() override;
    // The loops under the empty name stop and the scene's cheats go.
    void onDeactivate() override;
    // Game scenes listen to nothing themselves; derived scenes subscribe where they need to.
    void onMessage(const Ovra::Message& message) override;

    // A one-button message box from a small description: "message" (or [1]), "header" ([2]),
    // "setup" ([3], default "yes_no"), "yes|ok" ([4]) and "no" ([5]) callbacks. Made, not
    // opened; null when the blueprint does not make a message box.
    Ovra::Dialog* createMessageDialog(const Ovra::LuaVar& desc);

    // "CuvScene" on "Scene".
    static void registerLuaClass(Ovra::LuaState* state);

protected:
    // Goes to a new scene made from the description of that name, through the transition;
    // answers it, null without a scene manager or when nothing was made.
    Ovra::Scene* enterScene(const Ovra::utf8string& name,
                            const Ovra::utf8string& transition = "defaultTransition");

private:
    void removeOwnCheats();
};

} // namespace Cuv
