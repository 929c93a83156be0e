// The headless frame loop for tests and its fixture.
#include "testing/FrameRunner.h"

#include "app/EngineFactories.h"
#include "core/DebugLog.h"
#include "input/InputHandler.h"
#include "loop/TaskManager.h"
#include "lua/ObjectFactory.h"
#include "media/MediaSteps.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierHost.h"
#include "render/RecordingRenderer.h"
#include "scene/GameNode.h"
#include "scene/RendererTaskServices.h"
#include "scene/SceneHost.h"
#include "scene/TaskPurge.h"
#include "scene/TaskRender.h"
#include "scene/TaskTickUpdate.h"

#include <gtest/gtest.h>

namespace Ovra::Testing {

// Holds the place of the scene manager, the first task of a frame, until a test fills it.
class FrameRunner::Slot : public iTask
{
public:
    Slot() : iTask("SceneManager") {}
    void run(int elapsedMs) override
    {
        // An empty place still runs as a task, so the order of the others is the same with or
        // without a scene manager.
        if (!task)
            return;
        // The task manager was given only the slot, so the task inside it is started here, just
        // before its first run. The flag keeps later frames from starting it again.
        if (!task->isStarted()) {
            task->start();
            task->setStarted(true);
        }
        task->run(elapsedMs);
    }
    std::shared_ptr<iTask> task;
};

FrameRunner::FrameRunner(LuaState* state, int stepMs)
    : m_step(stepMs), m_root(new GameTree(state)), m_animTree(std::make_shared<AnimTree>()),
      m_renderer(std::make_shared<RecordingRenderer>()),
      m_rendererServices(std::make_unique<RendererTaskServices>(m_renderer.get())),
      m_input(std::make_shared<InputHandler>(nullptr, m_root.get())),
      m_sceneManagerSlot(std::make_shared<Slot>()), m_tasks(std::make_unique<TaskManager>(m_clock))
{
    // An EXPECT, because gtest's ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_EQ(m_renderer->init(), 0);
    connectAnimTree(m_animTree);
    const SmartPtr<GameNode> root(m_root.get());
    m_tasks->addTask(m_sceneManagerSlot);
    m_tasks->addTask(m_input);
    m_tasks->addTask(std::make_shared<TaskTickUpdate>(root, m_animTree));
    m_tasks->addTask(std::make_shared<TaskRender>(root, m_rendererServices.get(), nullptr));
    m_tasks->addTask(std::make_shared<TaskPurge>(root, m_animTree, m_rendererServices.get()));
}

FrameRunner::~FrameRunner()
{
    // The tasks go first, as they were given the root, the animation tree and the raw pointer to
    // the renderer services.
    m_tasks.reset();
    // The nodes tell the animation tree that they go; it goes after them.
    m_root.reset();
    disconnectAnimTree(m_animTree);
    m_animTree.reset();
    m_input.reset();
    m_rendererServices.reset();
    m_renderer->shutdown();
}

void FrameRunner::frame()
{
    m_clock.advance(static_cast<uint64_t>(m_step));
    m_tasks->stampFrame();
    m_tasks->runFrame();
    ++m_frameCount;
}

void FrameRunner::frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

void FrameRunner::runFor(int ms)
{
    // Rounds up to whole frames: with a step of 16, runFor(100) runs 7 frames, 112 ms. Zero or
    // less runs none; the step must be positive for the loop to end.
    for (int ran = 0; ran < ms; ran += m_step)
        frame();
}

void FrameRunner::setSceneManager(std::shared_ptr<iTask> task)
{
    // Takes effect when the slot next runs; a null task empties the place again.
    m_sceneManagerSlot->task = std::move(task);
}

void FrameFixture::SetUp()
{
    ClassBridgeFixture::SetUp();
    setDebugLogSink([this](const utf8string& entry) { logged.push_back(entry.bytes()); });
    m_factory = std::make_unique<ObjectFactory>(m_state.get());
    registerEngineFactories(*m_factory, m_state.get());
    modifierHost().objectFactory = m_factory.get();
    // A function rather than a pointer, so m_factory is read at the moment the scene asks for it.
    sceneHost().objectFactory = [this] { return m_factory.get(); };
    connectMediaSteps();
    m_runner = std::make_unique<FrameRunner>(m_state.get());
}

void FrameFixture::TearDown()
{
    // Drops the global that the game tree published, while the interpreter and the tree still
    // exist.
    run("gameTree = nil");
    m_runner.reset();
    disconnectMediaSteps();
    // Both hosts still refer to the factory, so they are cleared before it is destroyed.
    sceneHost().objectFactory = nullptr;
    modifierHost().objectFactory = nullptr;
    m_factory.reset();
    // The sink captures this fixture, so it must not outlive it; removed this late, it still keeps
    // what the teardown above logs.
    setDebugLogSink({});
    ClassBridgeFixture::TearDown();
}

int FrameFixture::countLogged(const std::string& text) const
{
    int count = 0;
    // Counts entries, not occurrences: an entry with the text in it twice adds one.
    for (const std::string& entry : logged)
        count += entry.find(text) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace Ovra::Testing
