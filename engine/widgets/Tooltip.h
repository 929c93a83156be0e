// Tooltip: the component that shows sprites' tooltip texts. Every frame it finds the top-most
// visible sprite with a tooltip under the pointer (a dialog hides what lies under it), waits
// the show delay, shows its renderer with the text near the pointer and inside the window, and
// hides it after the remove delay or when the pointer leaves. It runs as a task and hears the
// pointer as an input listener that never consumes a move.
#pragma once

#include "core/Interface.h"
#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "input/iInputListener.h"
#include "loop/iTask.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"

#include <functional>
#include <memory>

namespace Ovra {

class Tooltip : public BaseObject, public iTask, public iInputListener
{
public:
    static constexpr const char* kTaskName = "Tooltip";
    // Below the pointer when it fits there, else at its height this far to its right.
    static constexpr float kBelowPointer = 24.0f;
    static constexpr float kBesidePointer = 16.0f;

    // Makes tooltips for one game tree, which it does not keep alive; a tooltip made after the
    // tree went has none. The application's hook runs on each new tooltip, so that it can run
    // it as a task and register it with the input handler.
    class _Factory : public SharedFactory
    {
    public:
        using Hook = std::function<void(const std::shared_ptr<Tooltip>&)>;

        explicit _Factory(GameNode* root = nullptr, Hook onCreated = nullptr);
        void registerLuaClass(LuaState* state) override { Tooltip::registerLuaClass(state); }
        std::shared_ptr<BaseObject> create(const LuaVar& desc) override;

    private:
        WeakRef<GameNode> m_root;
        Hook m_onCreated;
    };

    // The root is searched and holds the renderer; only a weak reference is kept.
    explicit Tooltip(GameNode* root = nullptr);
    // The renderer is marked obsolete; the listener leaves the input handler.
    ~Tooltip() override;
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // The input keys, then "renderer" (a description the object factory makes a sprite from),
    // "showDelay" and "removeDelay" in ms.
    void readInputSetup(const LuaVar& desc) override;
    void setup(const LuaVar& desc) { readInputSetup(desc); }

    // The task's start: the renderer goes hidden below the root.
    void start() override { attachRenderer(); }
    // One frame of the search, the delays and the renderer's visibility.
    void run(int elapsedMs) override;
    // Keeps the pointer; never consumed, so the rest of the listeners see the move too.
    bool onMouseMoved(const MouseMessageData* mouse) override;

    // The same renderer changes nothing; the one before is marked obsolete.
    void setRenderer(const SmartPtr<Sprite>& renderer);
    void attachRenderer();
    // The top-most visible sprite with a tooltip under the pointer, walked in drawing order;
    // a dialog passed on the way forgets what was found before it.
    SmartPtr<Sprite> findCandidate(GameNode* root) const;
    // Below the pointer, or beside it near the bottom, kept inside the window's visible area.
    void placeRenderer();

    const SmartPtr<Sprite>& getRenderer() const { return m_renderer; }
    SmartPtr<GameNode> getRoot() const { return m_root.lock(); }
    SmartPtr<Sprite> getCurrent() const { return m_current.lock(); }
    int getShowDelay() const { return m_showDelay; }
    int getRemoveDelay() const { return m_removeDelay; }
    void setShowDelay(int ms) { m_showDelay = ms; }
    void setRemoveDelay(int ms) { m_removeDelay = ms; }
    int getShowCountdown() const { return m_showCountdown; }
    int getRemoveCountdown() const { return m_removeCountdown; }
    PointF getMouse() const { return {m_mouseX, m_mouseY}; }

    static void registerLuaClass(LuaState* state);

private:
    SmartPtr<Sprite> m_renderer;
    WeakRef<GameNode> m_root;
    WeakRef<Sprite> m_current;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    int m_showCountdown = 0;
    int m_showDelay = 1000;
    int m_removeCountdown = 0;
    int m_removeDelay = 10000;
};

} // namespace Ovra
