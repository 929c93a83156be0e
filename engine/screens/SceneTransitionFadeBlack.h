// SceneTransitionFadeBlack: fades the screen to black over the scene being left, clears that
// scene away, shows a loading screen (its "LOADING_LABEL" with running dots and its
// "LOADING_SPRITE") while resources load, builds the next scene while the screen is black
// and fades the black away over it.
#pragma once

#include "core/WeakRef.h"
#include "screens/SceneTransition.h"

#include <functional>
#include <memory>

namespace Ovra {

class Label;
class ModifierAlpha;

class SceneTransitionFadeBlack : public SceneTransition
{
public:
    // Transitions for one scene manager; without one, for the active manager when made.
    class _Factory : public Factory
    {
    public:
        explicit _Factory(SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(LuaState* state) override { SceneTransitionFadeBlack::registerLuaClass(state); }
        SmartPtr<iRefCountImpl> create(const LuaVar& desc) override;

    private:
        SceneManager* m_sceneManager;
    };

    enum Phase
    {
        PhaseFadingToBlack = 0,
        // The loading screen.
        PhaseBlack = 1,
        PhaseFadingFromBlack = 2,
    };

    // A black rectangle over the window's visible area (when there is a window), at alpha 0.
    explicit SceneTransitionFadeBlack(SceneManager* sceneManager = nullptr);

    // The transition's keys, then "time", "showDelay" and "showTime" when they are numbers
    // (truncated to whole milliseconds).
    void setup(const LuaVar& desc) override;
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    // Fading to black: the source is kept visible. Black: the label's delay and minimum
    // time count down, and the black ends once loading is done and the label (if any) has
    // had its time. Fading from black: nothing, the modifiers do the work.
    void tick(int elapsedMs) override;
    // Starts the fade to black and the loading screen: the label, behind its delay, with
    // endless dots; the sprite fading in. Both move in front of everything else.
    void onActivate() override;

    // At black: the source is cleared away and the loading screen stays.
    virtual void onFadedToBlack();
    // Unloads, builds and shows the target behind the black, and fades the black, the label
    // and the sprite (four times faster) away; finish follows the black.
    virtual void fadeFromBlack();

    int getPhase() const { return m_phase; }
    int getTime() const { return m_time; }
    int getShowDelay() const { return m_showDelay; }
    int getShowTime() const { return m_showTime; }
    // The label found at activation while it lives, else null.
    Label* getLoadingLabel() const;

    // The Lua class "SceneTransitionFadeBlack" below "SceneTransition".
    static void registerLuaClass(LuaState* state);

private:
    // Runs the fade in a new animation group of the transition, followed by the step when
    // one is given. The step reaches the transition only while it lives.
    void runFade(const std::shared_ptr<ModifierAlpha>& fade, void (SceneTransitionFadeBlack::*then)());
    // The descendant "LOADING_SPRITE" when it is a sprite.
    Sprite* findLoadingSprite() const;

    // Weak: a script may remove the label while the transition runs.
    WeakRef<Label> m_loadingLabel;
    int m_showDelay = 1000;
    int m_showTime = 1500;
    int m_time = 1000;
    int m_phase = PhaseFadingToBlack;
};

} // namespace Ovra
