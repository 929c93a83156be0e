// The application's node tree and animation tree, its task manager with the engine tasks,
// and the main loop.
#include "app/Application.h"

#include "core/Clock.h"
#include "core/DebugLog.h"
#include "input/InputHandler.h"
#include "loop/MainLoop.h"
#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "modifiers/AnimTree.h"
#include "platform/SystemServices.h"
#include "render/Renderer.h"
#include "scene/GameNode.h"
#include "scene/RendererTaskServices.h"
#include "scene/TaskPurge.h"
#include "scene/TaskRender.h"
#include "scene/TaskTickUpdate.h"
#include "widgets/Tooltip.h"
#include "window/GameWindow.h"

namespace Ovra {

// The application as the main loop sees it.
class ApplicationLoopHost : public iMainLoopHost
{
public:
    explicit ApplicationLoopHost(Application& app) : m_app(app) {}
    bool isRunning() override { return m_app.m_running; }
    bool handleOneMessage() override { return m_app.dispatchOneMessage(); }
    bool isWindowUsable() override { return m_app.hasWindow() && m_app.isWindowUsable(); }
    TaskManager* getTaskManager() override { return m_app.m_taskManager.get(); }

private:
    Application& m_app;
};

// The game window as the render task reads it; no window means scale 1.
class ApplicationTaskWindow : public iTaskWindow
{
public:
    explicit ApplicationTaskWindow(Application& app) : m_app(app) {}
    bool isSessionInactive() const override { return m_app.m_window && m_app.m_window->isSessionInactive(); }
    float getPixelsPerUnit() const override
    {
        return m_app.m_window ? m_app.m_window->getPixelsPerUnit() : 1.0f;
    }

private:
    Application& m_app;
};

void Application::createGameTree(const LuaVar& /*description*/)
{
    m_gameTree = SmartPtr<GameTree>(new GameTree(m_luaState.get()));
    if (!m_objectFactory)
        return;
    // Each tooltip made by name runs as a task and hears the pointer before the tree does;
    // the task manager keeps it alive.
    m_objectFactory->registerSharedFactory(
        "Tooltip", std::make_shared<Tooltip::_Factory>(
                       m_gameTree.get(), [this](const std::shared_ptr<Tooltip>& tooltip) {
                           if (m_taskManager)
                               m_taskManager->addTask(tooltip);
                           if (m_inputHandler)
                               m_inputHandler->addGlobalListener(tooltip.get());
                       }));
}

void Application::createAnimTree(const LuaVar& description)
{
    releaseAnimTree();
    if (m_objectFactory)
        m_animTree =
            std::dynamic_pointer_cast<AnimTree>(m_objectFactory->createSharedByName("AnimTree", description));
    if (!m_animTree) {
        debugLog("Application", "The animation tree could not be created");
        return;
    }
    // The entry's "name" picks the component; the tree keeps its own, which scripts pause
    // the whole tree by.
    m_animTree->setName("Animation Tree");
    connectAnimTree(m_animTree);
}

void Application::releaseAnimTree()
{
    disconnectAnimTree(m_animTree);
    m_animTree.reset();
}

void Application::createTaskManager(const LuaVar& description)
{
    m_taskManager = createTaskManagerFromDescription(description, *m_clock);
}

void Application::addUpdateTask()
{
    // The update task exists with or without a task manager to run it.
    m_updateTask = std::make_shared<TaskTickUpdate>(SmartPtr<GameNode>(m_gameTree.get()), m_animTree);
    if (m_taskManager)
        m_taskManager->addTask(m_updateTask);
}

void Application::addRenderTask()
{
    if (!m_taskManager || !m_renderer)
        return;
    m_rendererServices = std::make_unique<RendererTaskServices>(m_renderer.get());
    m_taskWindow = std::make_unique<ApplicationTaskWindow>(*this);
    m_renderTask = std::make_shared<TaskRender>(SmartPtr<GameNode>(m_gameTree.get()),
                                                m_rendererServices.get(), m_taskWindow.get());
    m_taskManager->addTask(m_renderTask);
}

void Application::addPurgeTask()
{
    if (!m_taskManager)
        return;
    m_purgeTask = std::make_shared<TaskPurge>(SmartPtr<GameNode>(m_gameTree.get()), m_animTree,
                                              m_rendererServices.get());
    m_taskManager->addTask(m_purgeTask);
}

void Application::releaseTasksAndTree()
{
    m_taskManager.reset();
    m_updateTask.reset();
    m_renderTask.reset();
    m_purgeTask.reset();
    m_rendererServices.reset();
    m_taskWindow.reset();
    // The nodes going tell the animation tree, which goes after them.
    m_gameTree.reset();
    releaseAnimTree();
}

bool Application::mainLoopStep()
{
    if (!hasWindow())
        return false;
    pollSecondStarts();
    // Also while minimized: a browser that did not open is why the window comes back.
    pollShellOpens(m_window.get());
    ApplicationLoopHost host(*this);
    MainLoop(host, *m_clock).runPass();
    return true;
}

bool Application::hasWindow()
{
    return m_window != nullptr;
}

bool Application::isWindowUsable()
{
    return m_window && !m_window->isMinimized() && !m_window->isSessionInactive();
}

bool Application::dispatchOneMessage()
{
    return m_window && m_window->dispatchOneEvent();
}

} // namespace Ovra
