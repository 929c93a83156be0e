// SceneTransition: the scene that stands between the scene being left (its source) and the
// scene being entered (its target) during a scene change. The base shows nothing of its own
// and never finishes by itself: the next request ends it. What the fading transitions share
// lives here: clearing the source away and the unload pass.
#pragma once

#include "core/WeakRef.h"
#include "screens/Scene.h"

namespace Ovra {

class SceneTransition : public Scene
{
public:
    class _Factory : public Factory
    {
    public:
        explicit _Factory(SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(LuaState* state) override { SceneTransition::registerLuaClass(state); }
        SmartPtr<iRefCountImpl> create(const LuaVar& desc) override;

    private:
        SceneManager* m_sceneManager;
    };

    explicit SceneTransition(SceneManager* sceneManager = nullptr);

    // The scene's keys, then "wait" and "unload" when they are booleans.
    void setup(const LuaVar& desc) override;
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // Nothing in the source stays pressed or hovered; without a source nothing happens.
    void build() override;

    // Neither scene is kept alive by the transition.
    virtual void start(const SmartPtr<Scene>& source, const SmartPtr<Scene>& target);
    // Asks the manager for the target, which ends the transition at its next run. A target
    // that died meanwhile clears the request instead, so the transition stays current until
    // another change ends it; that content fault is logged with the target's name.
    virtual void finish();

    Scene* getTarget() const;
    Scene* getSource() const;
    bool getWait() const { return m_wait; }
    bool getUnload() const { return m_unload; }

    static void registerLuaClass(LuaState* state);

protected:
    // Frees the source's memory before the target is made: its children (components
    // included) are destroyed, its image dropped, and it is hidden (its afterHide may take it
    // out of the registry). Nothing without a source.
    void clearSourceAway();
    // With "unload": the loaded images, masks and streams are released.
    void unloadIfAsked();

private:
    WeakRef<Scene> m_source;
    WeakRef<Scene> m_target;
    // For the message when the target is gone at finish.
    utf8string m_targetName;
    bool m_hadTarget = false;
    bool m_wait = true;
    bool m_unload = true;
};

} // namespace Ovra
