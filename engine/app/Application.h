// Application: the root object of the engine. It finds the data folder, starts Lua, builds
// its components from the manifest, runs the main loop and tears everything down in order.
// It is also the archive registry and the message bus every component listens on.
#pragma once

#include "core/Clock.h"
#include "core/MessageSender.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"
#include "files/ArchiveFile.h"
#include "files/ArchiveManager.h"
#include "lua/LuaVar.h"
#include "platform/AtomicFile.h"
#include "platform/SingleInstance.h"
#include "resources/ResourceHost.h"
#include "window/CursorRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Ovra {

class AnimTree;
class DataGatherer;
class DataManager;
class GameWindow;
class CheatManager;
class InputHandler;
class GameTree;
class GameSettings;
class HighScoreManager;
class PlayerManager;
class SceneManager;
class LuaState;
class iHardwareProbe;
class ObjectFactory;
class ParticleManager;
class Renderer;
class ResourceManager;
class SoundManager;
class iRenderWindow;
class TaskManager;
class RendererTaskServices;
class TaskPurge;
class TaskRender;
class TaskTickUpdate;
class iTaskWindow;

class Application : public ArchiveManager, public MessageSender, public iResourceHost
{
public:
    // The game passes "script/Application.lua". The global application is not set yet while
    // this runs, so construction must not reach for it.
    explicit Application(const utf8string& manifestPath);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The whole life of the program: start-up, main loop and shutdown. Answers the exit
    // status: 0 for a normal end (a second start that handed over to the running game
    // included), 1 when the start-up failed: no manifest or no components in it, a failed
    // hardware check, no window, no renderer. SIGTERM, SIGINT and SIGHUP end the main loop as a
    // close does.
    virtual int run();
    virtual void postRequest(int kind, const utf8string& text);
    virtual bool usesExternalSession();
    // Archive entries of the manifest pass acceptComponent like every manifest table.
    bool acceptArchiveEntry(const LuaVar& entry) override;

    void setRunning(bool running) { m_running = running; }
    void quit() { m_running = false; }

    // The entry of the Lua globals table under name; a missing Lua state is an assertion failure.
    LuaTableRef getGlobal(const char* name);

    // The folder the data-folder search resolves its relative candidates against; the
    // program's own folder unless a test sets another before run.
    void setProgramDir(const utf8string& folder) { m_programDir = folder; }
    const utf8string& getProgramDir() const { return m_programDir; }

    // Components: empty when the manifest did not create them.
    const std::shared_ptr<LuaState>& getLuaState() const { return m_luaState; }
    const std::shared_ptr<ObjectFactory>& getObjectFactory() const { return m_objectFactory; }
    const std::shared_ptr<DataManager>& getDataManager() const { return m_dataManager; }
    const std::shared_ptr<GameWindow>& getWindow() const { return m_window; }
    const std::shared_ptr<InputHandler>& getInputHandler() const { return m_inputHandler; }
    const std::shared_ptr<CheatManager>& getCheatManager() const { return m_cheatManager; }
    const std::shared_ptr<GameSettings>& getSettings() const { return m_settings; }
    const std::shared_ptr<PlayerManager>& getPlayerManager() const { return m_playerManager; }
    const std::shared_ptr<HighScoreManager>& getHighScoreManager() const { return m_highScoreManager; }
    const std::shared_ptr<Renderer>& getRenderer() const { return m_renderer; }
    const std::shared_ptr<ResourceManager>& getResourceManager() const { return m_resourceManager; }
    const std::shared_ptr<ParticleManager>& getParticleManager() const { return m_particleManager; }
    const std::shared_ptr<SoundManager>& getSoundManager() const { return m_soundManager; }

    // What the resources reach of the application (it installs itself as their host).
    const ArchiveManager* getResourceArchives() const override { return this; }
    utf8string getResourceDataFolder() const override { return m_dataFolder; }
    const GameWindow* getResourceWindow() const override { return m_window.get(); }
    ObjectFactory* getResourceObjectFactory() const override { return m_objectFactory.get(); }
    ResourceManager* getCurrentResourceManager() const override { return m_resourceManager.get(); }
    MessageSender* getResourceMessageSender() override { return this; }
    std::shared_ptr<ParticleManager> getResourceParticleManager() const override { return m_particleManager; }
    const SmartPtr<GameTree>& getGameTree() const { return m_gameTree; }
    const std::shared_ptr<AnimTree>& getAnimTree() const { return m_animTree; }
    const std::shared_ptr<SceneManager>& getSceneManager() const { return m_sceneManager; }
    const std::shared_ptr<TaskManager>& getTaskManager() const { return m_taskManager; }
    const std::shared_ptr<DataGatherer>& getDataGatherer() const { return m_dataGatherer; }

    // The clock of the main loop, the task manager, the single-instance guard and the game window
    // (its waits and grace times): the steady clock unless a test sets another before the run. On
    // an X server the window's waits read it from a thread of their own: a test's clock there is
    // one safe to read from another thread (SharedFakeClock).
    void setClock(iClock& clock)
    {
        m_clock = &clock;
        m_instanceGuard.setClock(clock);
    }
    iClock& getClock() const { return *m_clock; }

    const utf8string& getDataFolder() const { return m_dataFolder; }
    const utf8string& getManifestPath() const { return m_manifestPath; }
    const utf8string& getGameId() const { return m_gameId; }
    bool isRunning() const { return m_running; }
    bool isFullScreen() const { return m_fullScreen; }
    bool isWidescreenContent() const { return m_widescreenContent; }
    bool isSuppressAssert() const { return m_suppressAssert; }

protected:
    virtual void registerFactories();
    virtual void findDataFolder();
    virtual bool loadManifest();
    virtual void loadComponent(const LuaVar& description);
    virtual void connectComponents();
    virtual void initLua();
    // The game's start hook; it may clear the running flag to skip the main loop.
    virtual void start();
    virtual void mainLoop();
    virtual void onComponentsConnected();
    virtual void saveState();
    // The display went away (mid-frame or during the start) and the program ends without its
    // shutdown: saves what was read as a quit does and stops the audio kit's threads; answers
    // whether there was anything to save. Nothing here touches the window or GL.
    virtual bool onDisplayLost();
    virtual void shutdown();
    virtual void createDataManager(const LuaVar& description);
    virtual void createResourceManager(const LuaVar& description);
    // Each creator makes its component and hands it to the application; the game overrides
    // createSettings to give its own defaults.
    virtual void createSettings(const LuaVar& description);
    void setSettings(std::shared_ptr<GameSettings> settings) { m_settings = std::move(settings); }
    // Made elsewhere (a test's own); the application only holds them.
    void setSceneManager(std::shared_ptr<SceneManager> manager) { m_sceneManager = std::move(manager); }
    void setDataGatherer(std::shared_ptr<DataGatherer> gatherer) { m_dataGatherer = std::move(gatherer); }
    void setDataManager(std::shared_ptr<DataManager> manager) { m_dataManager = std::move(manager); }
    void setPlayerManager(std::shared_ptr<PlayerManager> manager) { m_playerManager = std::move(manager); }
    virtual void createPlayerManager(const LuaVar& description);
    virtual void createHighScoreManager(const LuaVar& description);
    // The filter every manifest table passes before it is used.
    virtual bool acceptComponent(const LuaVar& description);
    // What the renderer draws into: the game window's face for it, null without a window.
    virtual iRenderWindow* getRenderWindow();

    // One pass of the main loop: a window message, a frame or an idle sleep; answers whether
    // the loop goes on. Without a window nothing could ever end the loop, so it ends at once.
    virtual bool mainLoopStep();

    // The probe the "HardwareCheck" entry tests the machine with: OpenGL through SDL.
    virtual std::unique_ptr<iHardwareProbe> createHardwareProbe();

    // The manifest component "TaskManager" (key "maxFps").
    virtual void createTaskManager(const LuaVar& description);
    // The window as the main loop sees it: whether there is one, whether it can show a frame
    // (neither minimized nor in a locked session), and handling one waiting message (false
    // when none waits).
    virtual bool hasWindow();
    virtual bool isWindowUsable();
    virtual bool dispatchOneMessage();

private:
    // Start-up cannot go on: the run ends without its main loop and with status 1.
    void failStart();
    // Milliseconds of a steady clock: the seed of the random generators without a seed.
    static uint32_t clockMilliseconds();
    // Handles the pending window messages while the program runs.
    void pumpMessages();
    // Hands the command lines of later starts to the window (message 1028); never blocks.
    void pollSecondStarts();
    void registerEngineFunctions();
    void registerTextFunctions();
    void loadApplicationEntry(const LuaVar& description);
    void loadRandomEntry(const LuaVar& description);
    void loadLuaEntry(const LuaVar& description);
    void loadCheckInstanceEntry(const LuaVar& description);
    void loadCheatManagerEntry(const LuaVar& description);
    void loadICloudEntry(const LuaVar& description);
    void skipUnbuiltComponent(const LuaVar& description);
    void loadGameWindowEntry(const LuaVar& description);
    void loadInputHandlerEntry(const LuaVar& description);
    void releaseWindow();
    void releaseInputHandler();
    void loadSettingsEntry(const LuaVar& description);
    void loadRendererEntry(const LuaVar& description);
    void loadHardwareCheckEntry(const LuaVar& description);
    void loadDataGathererEntry(const LuaVar& description);
    void loadResourceManagerEntry(const LuaVar& description);
    // The sound manager over the audio kit chosen for this machine, at the saved volumes.
    void loadSoundManagerEntry(const LuaVar& description);
    void releaseSoundManager();
    // The particle kit's manager, drawing through the renderer made before it (if any).
    void loadParticleManagerEntry(const LuaVar& description);
    // Visits the entries of a manifest list that acceptComponent accepts.
    void forEachAccepted(const LuaVar& list, const std::function<void(const LuaVar&)>& visit);
    // Fills in the hooks through which lower layers reach the application, and empties them.
    void connectLowerLayers();
    void disconnectLowerLayers();
    // The node tree and its tasks (ApplicationMainLoop.cpp).
    friend class ApplicationLoopHost;
    friend class ApplicationTaskWindow;
    void createGameTree(const LuaVar& description);
    // The manifest component "AnimTree": the tree made through the object factory.
    void createAnimTree(const LuaVar& description);
    void releaseAnimTree();
    void addUpdateTask();
    // Only with a renderer; it draws through the renderer's screen context.
    void addRenderTask();
    void addPurgeTask();
    void releaseTasksAndTree();
    // The scenes (ApplicationScenes.cpp): the manager with its factories, and the change to
    // the manifest's first scene.
    void createSceneManager(const LuaVar& description);
    void activateSceneEntry(const LuaVar& description);
    void releaseSceneManager();

    std::shared_ptr<ObjectFactory> m_objectFactory;
    std::shared_ptr<LuaState> m_luaState;
    std::shared_ptr<DataManager> m_dataManager;
    std::shared_ptr<GameWindow> m_window;
    std::shared_ptr<InputHandler> m_inputHandler;
    // The tree the input handler was made with.
    SmartPtr<GameTree> m_inputRoot;
    std::shared_ptr<CheatManager> m_cheatManager;
    // The application-starting cursor, shown from the window's creation to the manifest's end.
    CursorRequest m_startCursor{5, nullptr};
    std::shared_ptr<GameSettings> m_settings;
    std::shared_ptr<PlayerManager> m_playerManager;
    std::shared_ptr<HighScoreManager> m_highScoreManager;
    std::shared_ptr<Renderer> m_renderer;
    std::shared_ptr<ResourceManager> m_resourceManager;
    // Made by the particle kit's manifest entry; particle resources load through it.
    std::shared_ptr<ParticleManager> m_particleManager;
    std::shared_ptr<SoundManager> m_soundManager;
    std::shared_ptr<TaskManager> m_taskManager;
    std::shared_ptr<TaskTickUpdate> m_updateTask;
    std::shared_ptr<TaskRender> m_renderTask;
    std::shared_ptr<TaskPurge> m_purgeTask;
    // The renderer and the window as the render and purge tasks see them.
    std::unique_ptr<RendererTaskServices> m_rendererServices;
    std::unique_ptr<iTaskWindow> m_taskWindow;
    SmartPtr<GameTree> m_gameTree;
    std::shared_ptr<AnimTree> m_animTree;
    std::shared_ptr<SceneManager> m_sceneManager;
    std::shared_ptr<DataGatherer> m_dataGatherer;
    iClock* m_clock = &steadyClock();

    // Held from the "CheckInstance" entry until the application is destroyed.
    SingleInstanceGuard m_instanceGuard;
    // Made with the guard, and gone before it.
    std::optional<GuardedFolderScope> m_guardedSaves;
    std::optional<AtomicWriteSweepScope> m_leftoverSweep;

    utf8string m_dataFolder;
    utf8string m_manifestPath;
    utf8string m_gameId;
    utf8string m_programDir;
    bool m_fullScreen = true;
    bool m_widescreenContent = false;
    bool m_running = true;
    bool m_suppressAssert = false;
    // Start-up could not find the game's components; the run ends with a non-zero status.
    bool m_startFailed = false;
};

// The running application; null before it is constructed and after it is destroyed. Only
// the program's entry point writes it.
extern Application* theApplication;

// The engine's one way to open a data file: through the application's archives when there
// is an application, otherwise the plain file. Empty when nothing provides the path.
std::shared_ptr<ArchiveFile> openFile(const utf8string& path);

} // namespace Ovra
