// SceneTransition: the scene that stands between the scene being left (its source) and the
// scene being entered (its target) during a scene change. The base shows nothing of its own
// and never finishes by itself: the next request ends it.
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
    // Asks the manager for the target, which ends the transition at its next run.
    virtual void finish();

    Scene* getTarget() const;
    Scene* getSource() const;
    bool getWait() const { return m_wait; }
    bool getUnload() const { return m_unload; }

    static void registerLuaClass(LuaState* state);

private:
    WeakRef<Scene> m_source;
    WeakRef<Scene> m_target;
    bool m_wait = true;
    bool m_unload = true;
};

} // namespace Ovra
