// Application: construction, the run with its phases, the data-folder search, the Lua
// start-up, the manifest, and the shutdown order.
#include "app/Application.h"

#include "app/DataManager.h"
#include "app/EngineFactories.h"
#include "core/Assert.h"
#include "core/Clock.h"
#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "core/Random.h"
#include "files/FileSystem.h"
#include "files/PropertyStore.h"
#include "files/ScriptLoading.h"
#include "input/InputHandler.h"
#include "input/InputMessages.h"
#include "loop/TaskManager.h"
#include "lua/LuaHost.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaObject.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/MediaSteps.h"
#include "media/ParticleManager.h"
#include "media/SoundManager.h"
#include "media/WidgetMedia.h"
#include "modifiers/ModifierHost.h"
#include "net/DataGatherer.h"
#include "platform/CrashReport.h"
#include "platform/DisplayLoss.h"
#include "platform/FileSizeLimit.h"
#include "platform/HeapPolicy.h"
#include "platform/PlatformLua.h"
#include "platform/QuitSignals.h"
#include "platform/SystemServices.h"
#include "render/Renderer.h"
#include "render/iRenderWindow.h"
#include "resources/ResourceManager.h"
#include "saves/GameSettings.h"
#include "saves/HighScoreManager.h"
#include "saves/PlayerManager.h"
#include "scene/GameNode.h"
#include "scene/RendererTaskServices.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "widgets/WidgetHost.h"
#include "window/GameWindow.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace Ovra {

Application* theApplication = nullptr;

namespace {

// folder/relative, with "." and ".." segments resolved lexically.
utf8string resolveAgainst(const utf8string& folder, const char* relative)
{
    std::filesystem::path path = std::filesystem::path(folder.bytes()) / relative;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return utf8string(text);
}

} // namespace

uint32_t Application::clockMilliseconds()
{
    return static_cast<uint32_t>(steadyClock().now());
}

Application::Application(const utf8string& manifestPath)
    : m_luaState(std::make_shared<LuaState>()), m_manifestPath(manifestPath), m_gameId("<untitled>"),
      m_programDir(Ovra::getProgramDir())
{
    // The C library's generator, not the engine's.
    std::srand(clockMilliseconds());
    connectLowerLayers();
}

Application::~Application()
{
    // Both find nothing left to do after a completed run.
    saveState();
    shutdown();
    disconnectLowerLayers();
    if (m_suppressAssert)
        setSuppressAssert(false);
}

int Application::run()
{
    CrashReportScope crashReport;
    QuitSignalScope quitSignals;
    // A second start while a box is up hears that its command line was taken; the game acts
    // on it once the box is closed.
    setMessageBoxWaitTask([this] { m_instanceGuard.poll({}); });
    // One click, one box: the clicks the game took before its box closed act on nothing more.
    setMessageBoxClosedTask([this] {
        if (m_inputHandler)
            m_inputHandler->dropQueuedInput();
    });
    ignoreFileSizeLimitSignal();
    keepHeapForFrames();
    reserveHugePageHeap();
    findDataFolder();
    // Without the data folder the engine scripts are missing too: their failures would only
    // bury the one line that says what is wrong.
    if (m_running)
        initLua();
    // From the first component on (the hardware check is the first to reach the display), a
    // lost display ends the game where it stands; what it can still do is save what it has
    // read, as a quit does, and stop the audio.
    if (m_running)
        setDisplayLostHandler([this] { return onDisplayLost(); });
    if (m_running)
        loadManifest();
    if (m_running)
        connectComponents();
    if (m_running)
        start();
    // A quit signal during the start is kept and ends the loop after its first frame: every
    // step of the start is bounded (saved files included), and a start cut short would leave
    // the new profile unmade and a refused saved file where it is.
    if (m_running) {
        mainLoop();
        saveState();
        // Nothing is left to lose: a quit asked for again need not wait for the closing, and
        // the window gone under it ends nothing more.
        QuitSignalScope::endAtNextSignal();
        if (m_window)
            m_window->beginClosing();
    }
    shutdown();
    setMessageBoxWaitTask({});
    setMessageBoxClosedTask({});
    return m_startFailed ? 1 : 0;
}

void Application::failStart()
{
    m_running = false;
    m_startFailed = true;
}

void Application::postRequest(int /*kind*/, const utf8string& /*text*/)
{}

bool Application::usesExternalSession()
{
    return false;
}

LuaTableRef Application::getGlobal(const char* name)
{
    OVRA_ASSERT_OR_RETURN(m_luaState, "the application has no Lua state", LuaTableRef(LuaVar(), name));
    return m_luaState->getGlobal(name);
}

void Application::registerFactories()
{
    if (!m_objectFactory)
        return;
    registerEngineFactories(*m_objectFactory, m_luaState.get());
}

void Application::findDataFolder()
{
    // Every relative candidate is taken from the program's own folder, not from whichever
    // folder an earlier attempt left current.
    static const char* const candidates[] = {".",      "./package", "../package", "../../package",
                                             "./data", "../data",   "../../data"};
    const utf8string base = m_programDir.empty() ? getCurrentDir() : m_programDir;
    for (const char* candidate : candidates) {
        m_dataFolder = resolveAgainst(base, candidate);
        // A folder that cannot be entered holds no manifest; checking would look at the
        // folder left current by an earlier attempt.
        if (!setCurrentDir(m_dataFolder))
            continue;
        if (m_luaState && checkFile(*m_luaState, m_manifestPath))
            return;
    }
    debugLogFormat("Error: Couldn't find or failed to parse application manifest file %s\n",
                   m_manifestPath.c_str());
    failStart();
}

void Application::initLua()
{
    if (!m_luaState || !m_luaState->interpreter()) {
        debugLog("Application", "There is no Lua interpreter; scripts cannot run");
        return;
    }
    // Start-up code runs once: compiling its loops costs more than it saves, each trace two
    // system calls that change the protection of the code pages besides the compiling. The
    // compiler is on again after the first frame (mainLoop).
    LuaInterpreter::setCompiling(m_luaState->interpreter(), false);
    registerEngineFunctions();

    addArchive("work", "%w", false);
    addArchive("main_pkg", "%w/main%L.dat", false);
    addArchive("loc1", "%w/%l", false);
    addArchive("loc2", "%w/localization/%l", false);

    const auto runEngineScript = [this](const char* name) {
        if (!hasFile(name)) {
            debugLog("Application", utf8string("Engine script ") + name + " is missing");
            return;
        }
        LuaVar ignored(m_luaState.get());
        runFile(*m_luaState, ignored, name, true, true);
    };
    runEngineScript("engine/core.lua");
    m_objectFactory = std::make_shared<ObjectFactory>(m_luaState.get());
    modifierHost().objectFactory = m_objectFactory.get();
    registerFactories();
    runEngineScript("engine/sprites.lua");
    runEngineScript("engine/modifiers.lua");
    LuaObject::registerLuaClass(m_luaState.get());
}

bool Application::loadManifest()
{
    if (!m_luaState || !m_luaState->interpreter())
        return false;
    LuaVar manifest(m_luaState.get());
    runFile(*m_luaState, manifest, m_manifestPath, true, true);
    if (!manifest.isTable()) {
        // Running on without components would leave a program with nothing to show and no
        // way to end it.
        debugLogFormat("Error: application manifest file %s did not return a table of components\n",
                       m_manifestPath.c_str());
        failStart();
        return false;
    }
    for (const LuaVarIterator& entry : manifest) {
        const LuaVar& description = entry.value();
        if (!acceptComponent(description))
            continue;
        loadComponent(description);
        pumpMessages();
        if (!m_running)
            break;
    }
    if (m_startCursor.active)
        m_startCursor.popIfPushed(m_window.get());
    return true;
}

iRenderWindow* Application::getRenderWindow()
{
    return dynamic_cast<iRenderWindow*>(m_window.get());
}

void Application::pumpMessages()
{
    if (m_window)
        m_window->pumpEvents();
    pollSecondStarts();
}

void Application::pollSecondStarts()
{
    // Command lines of second starts arrive as the window's message 1028.
    m_instanceGuard.poll([this](const utf8string& commandLine) {
        if (m_window)
            m_window->onSecondInstance(commandLine);
        else
            send(Message(MsgSecondInstance, std::make_shared<TemplateMessageData<utf8string>>(commandLine)));
    });
}

void Application::connectComponents()
{
    // The first task: a scene change asked for in one frame happens before the next one's input.
    if (m_sceneManager) {
        if (m_taskManager)
            m_taskManager->addTask(m_sceneManager);
        addListener(m_sceneManager.get());
    }
    if (m_inputHandler) {
        if (m_taskManager)
            m_taskManager->addTask(m_inputHandler);
        addListener(m_inputHandler.get());
    }
    addUpdateTask();
    addRenderTask();
    // Between the render and the purge task; it hears the window's messages before the renderer.
    if (m_soundManager) {
        if (m_taskManager)
            m_taskManager->addTask(m_soundManager);
        addListener(m_soundManager.get());
    }
    addPurgeTask();
    if (m_taskManager && m_playerManager)
        m_taskManager->addTask(m_playerManager);
    if (m_taskManager && m_dataGatherer)
        m_taskManager->addTask(m_dataGatherer);
    if (m_renderer)
        addListener(m_renderer.get());
    if (m_settings) {
        if (m_window)
            m_window->setCustomCursorsEnabled(m_settings->useCustomCursors());
        addListener(m_settings.get());
    }
    if (m_resourceManager)
        addListener(m_resourceManager.get());
    if (m_luaState && m_luaState->interpreter() && m_dataManager)
        registerTextFunctions();
    // The window was created windowed and switches now.
    if (m_window)
        m_window->requestFullscreen(m_fullScreen);
    onComponentsConnected();
}

void Application::start()
{}

void Application::mainLoop()
{
    // A quit signal (kill, a logout, a closed terminal) ends the loop as the window's close
    // does: the game then saves and shuts down in order.
    bool compiling = false;
    while (m_running && mainLoopStep()) {
        // The compiler, off through start-up (initLua), compiles the frames after the first.
        if (!compiling && m_luaState && m_luaState->interpreter()) {
            LuaInterpreter::setCompiling(m_luaState->interpreter(), true);
            compiling = true;
        }
        if (QuitSignalScope::received())
            m_running = false;
    }
}

void Application::onComponentsConnected()
{}

void Application::saveState()
{
    if (m_highScoreManager)
        m_highScoreManager->save();
    if (m_playerManager)
        m_playerManager->save();
    if (m_settings) {
        m_settings->setShutdownCorrect(true);
        m_settings->save();
    }
}

bool Application::onDisplayLost()
{
    const bool anythingRead = m_settings || m_highScoreManager || m_playerManager;
    saveState();
    if (const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit())
        kit->stopThreads();
    return anythingRead;
}

void Application::shutdown()
{
    // The window goes below; a display lost from here on has nothing left to save.
    setDisplayLostHandler({});
    releaseSceneManager();
    releaseInputHandler();
    if (m_dataManager) {
        setTextLookup({});
        m_dataManager.reset();
    }
    m_highScoreManager.reset();
    m_playerManager.reset();
    if (m_resourceManager) {
        m_resourceManager->stop();
        removeListener(m_resourceManager.get());
        m_resourceManager.reset();
    }
    if (modifierHost().objectFactory == m_objectFactory.get())
        modifierHost().objectFactory = nullptr;
    m_objectFactory.reset();
    releaseTasksAndTree();
    // Stops the analytics upload; its table goes before the Lua state.
    m_dataGatherer.reset();
    // The renderer lets go of its device objects now and is itself released last.
    if (m_renderer)
        m_renderer->shutdown();
    m_particleManager.reset();
    releaseSoundManager();
    // Its destructor leaves the listener list.
    m_settings.reset();
    releaseWindow();

    if (m_luaState) {
        LuaHost& host = luaHost();
        if (host.luaState == m_luaState.get()) {
            disconnectPlatformFromLua();
            host.luaState = nullptr;
            host.runScriptFile = nullptr;
            host.descrambleBuffer = nullptr;
            host.writeFile = nullptr;
        }
        // Dropping the only reference closes the interpreter.
        m_luaState.reset();
    }
    setGlobalRandom(nullptr);
    if (m_renderer) {
        removeListener(m_renderer.get());
        m_renderer.reset();
    }
}

void Application::createDataManager(const LuaVar& /*description*/)
{
    m_dataManager = std::make_shared<DataManager>(m_objectFactory.get(), m_luaState.get());
}

bool Application::acceptComponent(const LuaVar& /*description*/)
{
    return true;
}

void Application::connectLowerLayers()
{
    setScriptArchives(this);
    PropertyStore::setArchives(this);
    setResourceHost(this);
    setGameIdSource([this] { return m_gameId; });
    LuaHost& host = luaHost();
    host.luaState = m_luaState.get();
    installScriptLoading();
    connectPlatformToLua();
    // The painters reach the current components, whichever the manifest made.
    SceneHost& scene = sceneHost();
    scene.renderer = [this] { return m_renderer.get(); };
    scene.window = [this] { return m_window.get(); };
    scene.findImage = [this](const utf8string& reference) {
        return m_resourceManager ? m_resourceManager->getImage(reference) : nullptr;
    };
    scene.objectFactory = [this] { return m_objectFactory.get(); };
    scene.getText = [this](const utf8string& key) {
        return m_dataManager ? m_dataManager->getText(key) : utf8string();
    };
    connectMediaSteps();
    // Buttons lock the input handler while they flash and play sounds and effects.
    widgetHost().inputHandler = [this] { return m_inputHandler.get(); };
    connectWidgetMedia();
}

void Application::disconnectLowerLayers()
{
    setGameIdSource({});
    if (resourceHost() == this)
        setResourceHost(nullptr);
    setScriptArchives(nullptr);
    PropertyStore::setArchives(nullptr);
    SceneHost& scene = sceneHost();
    scene.renderer = nullptr;
    scene.window = nullptr;
    scene.findImage = nullptr;
    scene.objectFactory = nullptr;
    scene.getText = nullptr;
    disconnectMediaSteps();
    widgetHost().inputHandler = nullptr;
    disconnectWidgetMedia();
}

std::shared_ptr<ArchiveFile> openFile(const utf8string& path)
{
    if (theApplication)
        return theApplication->openFile(path);
    return ArchiveFile::openPlain(path);
}

} // namespace Ovra
