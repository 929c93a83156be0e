// FrameRunner: a headless frame loop for tests. The engine's tasks run in the order of a
// frame (the scene manager's place, input, update, render into a recording renderer, purge)
// over a game tree and an animation tree, stepped by a fixed time on an injected clock.
// FrameFixture: the class library, the engine's factories (and the media layer's step makers)
// and a runner, with the debug log kept.
#pragma once

#include "core/SmartPtr.h"
#include "testing/ClassBridgeTesting.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ovra {
class AnimTree;
class GameTree;
class InputHandler;
class ObjectFactory;
class RecordingRenderer;
class RendererTaskServices;
class TaskManager;
class iTask;
} // namespace Ovra

namespace Ovra::Testing {

class FrameRunner
{
public:
    // The game tree publishes its table as the global "gameTree" of the state; the animation
    // tree is the application's (connectAnimTree) while the runner lives.
    explicit FrameRunner(LuaState* state, int stepMs = 16);
    ~FrameRunner();
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    // One frame: the clock moves on by the step, then every task runs with that time.
    void frame();
    void frames(int count);
    // Frames until at least ms have passed.
    void runFor(int ms);
    void setStep(int ms) { m_step = ms; }
    int getStep() const { return m_step; }
    int getFrameCount() const { return m_frameCount; }
    // The time the frames run so far took, in ms.
    int64_t getElapsed() const { return static_cast<int64_t>(m_frameCount) * m_step; }

    // The task in the scene manager's place, run first in every frame; none until set.
    void setSceneManager(std::shared_ptr<iTask> task);

    GameTree& root() const { return *m_root; }
    const std::shared_ptr<AnimTree>& animTree() const { return m_animTree; }
    RecordingRenderer& renderer() const { return *m_renderer; }
    InputHandler& input() const { return *m_input; }
    TaskManager& taskManager() const { return *m_tasks; }
    FakeClock& clock() { return m_clock; }

private:
    class Slot;

    int m_step;
    int m_frameCount = 0;
    FakeClock m_clock;
    SmartPtr<GameTree> m_root;
    std::shared_ptr<AnimTree> m_animTree;
    std::shared_ptr<RecordingRenderer> m_renderer;
    std::unique_ptr<RendererTaskServices> m_rendererServices;
    std::shared_ptr<InputHandler> m_input;
    std::shared_ptr<Slot> m_sceneManagerSlot;
    std::unique_ptr<TaskManager> m_tasks;
};

// A fresh interpreter with the engine's class library and every engine factory registered
// (the factory is the one nodes and modifiers create through), a frame runner over it, and
// the debug log kept in `logged`.
class FrameFixture : public ClassBridgeFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // How many log entries contain the text.
    int countLogged(const std::string& text) const;

    std::unique_ptr<ObjectFactory> m_factory;
    std::unique_ptr<FrameRunner> m_runner;
    std::vector<std::string> logged;
    ScopedHeadlessPlatform m_platform;
};

} // namespace Ovra::Testing
