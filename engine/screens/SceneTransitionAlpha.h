// SceneTransitionAlpha: the cross-fade. Once loading allows, the scene being entered is shown
// and drawn over the scene being left with an alpha that grows from 0 to 1 over the
// transition's time; then the old scene is cleared away.
#pragma once

#include "screens/SceneTransition.h"

namespace Ovra {

class SceneTransitionAlpha : public SceneTransition
{
public:
    // Transitions for one scene manager; without one, for the active manager when made.
    class _Factory : public Factory
    {
    public:
        explicit _Factory(SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(LuaState* state) override { SceneTransitionAlpha::registerLuaClass(state); }
        SmartPtr<iRefCountImpl> create(const LuaVar& desc) override;

    private:
        SceneManager* m_sceneManager;
    };

    explicit SceneTransitionAlpha(SceneManager* sceneManager = nullptr);

    // The transition's keys, then "time" when it is a number (truncated to whole ms).
    void setup(const LuaVar& desc) override;
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // Waits for loading (without sleeping), shows the target, counts the cross-fade's time,
    // and in the first frame that starts with the time reached clears the source away,
    // unloads and finishes; that is done once, also when the transition stays current.
    void tick(int elapsedMs) override;
    // In place of the dialog's drawing: the source's subtree, then (once started) the
    // target's under an alpha of elapsed / time, each drawn whatever its own visible and
    // obsolete flags say.
    void draw(Graphics* graphics) override;

    int getTime() const { return m_time; }
    int getElapsed() const { return m_elapsed; }
    bool isStarted() const { return m_started; }
    // The alpha the target is drawn with: 1 for a time of 0 or less.
    float getTargetAlpha() const;

    // The Lua class "SceneTransitionAlpha" below "SceneTransition".
    static void registerLuaClass(LuaState* state);

private:
    int m_time = 1000;
    int m_elapsed = 0;
    bool m_started = false;
    bool m_finished = false;
};

} // namespace Ovra
