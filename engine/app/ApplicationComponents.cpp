// The manifest's components: what each description name creates or configures.
#include "app/Application.h"

#include "app/CheatManager.h"
#include "app/DataManager.h"
#include "app/HardwareCheck.h"
#include "core/Assert.h"
#include "core/DebugLog.h"
#include "core/Random.h"
#include "files/FileSystem.h"
#include "files/ScriptLoading.h"
#include "input/InputHandler.h"
#include "loop/TaskManager.h"
#include "lua/LuaState.h"
#include "lua/ObjectFactory.h"
#include "media/ParticleManager.h"
#include "media/SoundManager.h"
#include "media/audio/AudioKitChoice.h"
#include "net/DataGatherer.h"
#include "platform/AssertionDialog.h"
#include "platform/AtomicFile.h"
#include "platform/SystemInfo.h"
#include "render/Renderer.h"
#include "render/RendererChoice.h"
#include "render/RendererSettings.h"
#include "render/gl/GlHardwareProbe.h"
#include "resources/ResourceFactories.h"
#include "resources/ResourceManager.h"
#include "saves/GameSettings.h"
#include "saves/HighScoreManager.h"
#include "saves/PlayerManager.h"
#include "scene/GameNode.h"
#include "window/GameWindow.h"
#include "window/GameWindowSetup.h"

#include <filesystem>
#include <string>

namespace Ovra {

namespace {

// A manifest text read if present: a string, or a number in its text form.
bool readText(const LuaVar& description, const char* key, utf8string& out)
{
    const LuaVar value = description[key];
    if (!value.isString() && !value.isNumber())
        return false;
    out = value.toString();
    return true;
}

// Truncation toward zero; values a 64-bit integer cannot hold (and NaN) give 0.
int64_t truncateToInt64(double value)
{
    if (!(value > -9.2e18 && value < 9.2e18))
        return 0;
    return static_cast<int64_t>(value);
}

} // namespace

void Application::loadComponent(const LuaVar& description)
{
    using Load = void (Application::*)(const LuaVar&);
    struct Row
    {
        const char* name;
        // Null for a name of the vocabulary that changes nothing.
        Load load;
    };
    // The rows in the order they are tested; names compare as exact bytes.
    static const Row rows[] = {
        {"AppStartCursor", nullptr},
        {"Application", &Application::loadApplicationEntry},
        {"CheckInstance", &Application::loadCheckInstanceEntry},
        {"GameTree", &Application::createGameTree},
        {"AnimTree", &Application::createAnimTree},
        {"Random", &Application::loadRandomEntry},
        {"InputHandler", &Application::loadInputHandlerEntry},
        {"SceneManager", &Application::createSceneManager},
        {"BetaMetrics", nullptr},
        {"SettingsManager", &Application::loadSettingsEntry},
        {"HighscoreManager", &Application::createHighScoreManager},
        {"PlayerManager", &Application::createPlayerManager},
        {"CheatManager", &Application::loadCheatManagerEntry},
        {"activateScene", &Application::activateSceneEntry},
        {"DebugMenu", nullptr},
        {"ComponentMover", nullptr},
        {"TaskManager", &Application::createTaskManager},
        {"Log", nullptr},
        {"HardwareCheck", &Application::loadHardwareCheckEntry},
        {"ArchiveManager", &Application::readArchives},
        {"Lua", &Application::loadLuaEntry},
        {"ResourceManager", &Application::loadResourceManagerEntry},
        {"GameWindow", &Application::loadGameWindowEntry},
        {"Renderer", &Application::loadRendererEntry},
        {"SoundManager", &Application::loadSoundManagerEntry},
        {"ParticleManager", &Application::loadParticleManagerEntry},
        {"PhysicsManager", nullptr},
        {"iCloud", &Application::loadICloudEntry},
        {"DataGatherer", &Application::loadDataGathererEntry},
    };
    const utf8string name = LuaVar(description["name"]).toString();
    for (const Row& row : rows) {
        if (name.bytes() != row.name)
            continue;
        if (row.load)
            (this->*row.load)(description);
        return;
    }
    // Any other name is not a component and is ignored.
}

// Components whose subsystems this build does not have yet.
void Application::skipUnbuiltComponent(const LuaVar& description)
{
    debugLog("Application", "Manifest component " + LuaVar(description["name"]).toString() +
                                " cannot be created in this build; skipped");
}

void Application::loadApplicationEntry(const LuaVar& description)
{
    m_gameId = LuaVar(description["gameId"]).toString();
    m_widescreenContent = LuaVar(description["widescreenContent"]).toBool();
    if (description.readBool("suppressAssert", m_suppressAssert))
        setSuppressAssert(m_suppressAssert);
    if (!m_luaState || !m_luaState->interpreter())
        return;
    m_luaState->getGlobal("isIPhone") = LuaVar(description["iPhone"]);
    m_luaState->getGlobal("language") = LuaVar(description["language"]);
}

void Application::loadRandomEntry(const LuaVar& description)
{
    const LuaVar seed = description["seed"];
    std::shared_ptr<Random> random;
    if (seed.toBool() && acceptComponent(seed)) {
        const auto bits = static_cast<uint64_t>(truncateToInt64(LuaVar(seed["value"]).toNumber()));
        random = std::make_shared<Random>(static_cast<int32_t>(bits & 0xFFFFFFFFu),
                                          static_cast<int16_t>((bits >> 32) & 0xFFFFu));
    } else {
        random = std::make_shared<Random>(static_cast<int32_t>(clockMilliseconds()), 0);
    }
    setGlobalRandom(std::move(random));
}

// Another instance of the same game id running gets this start's command line and this
// start ends, saying so; the guard is named by the game id, so "Application" comes first in
// the manifest. Its lock lives in the folder the saves live in: two copies that share the
// players file would each save their own stale copy over the other's progress, wherever their
// data folders are and whatever their runtime folders (where the hand-over's socket is). Copies
// with saves of their own (another XDG_DATA_HOME) run side by side.
void Application::loadCheckInstanceEntry(const LuaVar& /*description*/)
{
    const utf8string saves = getSavedDataDir();
    // Without a home folder there is nowhere to keep the saves: a relative path would put them
    // into the working folder, the game's own data, guarded by nothing that covers them.
    if (saves.empty()) {
        debugLogFormat("Error: %s has no folder for its saves (no home folder: HOME and XDG_DATA_HOME "
                       "name none, nor does the user database); this start ends\n",
                       m_gameId.c_str());
        failStart();
        return;
    }
    // A folder that cannot be made (a home that cannot be written) is the cause, not the guard
    // that then finds nothing to open.
    utf8string notMade;
    if (!createDirectoryTree(saves, &notMade)) {
        debugLogFormat("Error: %s cannot make the folder for its saves, %s (%s); this start ends\n",
                       m_gameId.c_str(), saves.c_str(), notMade.c_str());
        failStart();
        return;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(saves.bytes(), error);
    const utf8string scope = error || saves.empty() ? saves : utf8string(folder.string());
    if (!m_instanceGuard.checkOtherInstance(m_gameId, getProcessCommandLine(), scope)) {
        // Unguarded, a second copy could start beside this one and each save its own stale
        // players over the other's: the saves are never written without the guard.
        if (!m_instanceGuard.getGuardFailure().empty()) {
            debugLogFormat("Error: %s cannot guard its saves against a second copy (%s); this start ends\n",
                           m_gameId.c_str(), m_instanceGuard.getGuardFailure().c_str());
            failStart();
            return;
        }
        // The saves are written into the folder the guard holds, even when its path comes to
        // name another (a backup swapped in, another copy's): see GuardedFolderScope.
        // Under the lock no other copy writes there, so a temporary file of an atomic write is
        // what a kill left behind, never a write in progress: the saves' folder is swept now,
        // every other folder the saves write into as its owner first reaches it.
        if (m_instanceGuard.holdsGuard()) {
            m_guardedSaves.emplace(saves, m_instanceGuard.getFolderDescriptor());
            m_leftoverSweep.emplace();
            sweepAtomicWriteFolder(saves);
        }
        return;
    }
    const int holder = m_instanceGuard.getOtherProcessId();
    const std::string process = holder > 0 ? "as process " + std::to_string(holder) : "already";
    if (m_instanceGuard.handedOver()) {
        debugLogFormat("%s is running %s (lock %s); this start handed it its command line and ends\n",
                       m_gameId.c_str(), process.c_str(), m_instanceGuard.getLockPath().c_str());
        m_running = false;
        return;
    }
    // A copy with another runtime folder cannot reach the running one's socket; a holder that
    // no longer runs the game (a process it started that kept the lock) does not answer.
    const std::string who =
        holder > 0 ? "process " + std::to_string(holder) : "the process that holds the lock";
    const std::string what = m_instanceGuard.getHandover() == SingleInstanceGuard::Handover::Unanswered
                                 ? "it did not answer this start, which ends"
                                 : "this start could not hand it its command line and ends";
    debugLogFormat("%s is running %s (lock %s); %s. Switch to the running game, or end %s and start again\n",
                   m_gameId.c_str(), process.c_str(), m_instanceGuard.getLockPath().c_str(), what.c_str(),
                   who.c_str());
    failStart();
}

void Application::loadSettingsEntry(const LuaVar& description)
{
    createSettings(description);
    OVRA_ASSERT_OR_RETURN(m_settings, "the SettingsManager entry made no settings");
    m_settings->load();
    if (m_luaState && m_luaState->interpreter())
        m_luaState->getEngineTable()["settings"] = m_settings->getSettings();
}

void Application::createSettings(const LuaVar& /*description*/)
{
    m_settings = std::make_shared<GameSettings>(m_luaState.get(), m_gameId);
}

void Application::createHighScoreManager(const LuaVar& description)
{
    utf8string onlineName;
    utf8string version;
    if (m_luaState && m_luaState->interpreter()) {
        if (!readText(description, "onlineName", onlineName))
            m_luaState->getGlobals().readString("GAME_HIGHSCORE_NAME", onlineName);
        if (!readText(description, "version", version))
            m_luaState->getGlobals().readString("HIGHSCORES_VERSION", version);
    }
    // The entries of the tables, unless the game registered a class of its own by that name.
    if (m_objectFactory && !LuaVar(m_objectFactory->getCppClassNames()["HighScoreEntry"]).toBool())
        m_objectFactory->registerSharedFactory("HighScoreEntry",
                                               std::make_shared<SharedFactoryOf<HighScoreEntry>>());
    m_highScoreManager = std::make_shared<HighScoreManager>(m_luaState.get(), onlineName, version,
                                                            m_objectFactory.get(), getSavedDataDir());
    m_highScoreManager->load();
}

void Application::createPlayerManager(const LuaVar& description)
{
    utf8string version;
    if (!readText(description, "version", version) && m_luaState && m_luaState->interpreter())
        LuaVar(m_luaState->getGlobal("texts")).readString("HIGHSCORES_VERSION", version);
    m_playerManager = std::make_shared<PlayerManager>(m_luaState.get(), version, m_objectFactory.get(),
                                                      getSavedDataDir(), this);
    m_playerManager->load();
}

// A renderer that cannot start tells the user why and stops the program.
void Application::loadRendererEntry(const LuaVar& description)
{
    if (m_renderer)
        m_renderer->shutdown();
    m_renderer = createRenderer(getRenderWindow(), this);
    applyRendererSettings(*m_renderer, readRendererSettings(description), m_widescreenContent);
    if (initRendererOrReport(*m_renderer, [this] { failStart(); }) != 0)
        return;
    if (m_objectFactory)
        registerRendererResourceFactories(*m_objectFactory, m_renderer);
}

void Application::createResourceManager(const LuaVar& description)
{
    if (m_resourceManager)
        m_resourceManager->stop();
    m_resourceManager = std::make_shared<ResourceManager>(m_luaState.get());
    utf8string sku;
    if (readText(description, "sku", sku))
        m_resourceManager->setSku(sku);
}

void Application::loadResourceManagerEntry(const LuaVar& description)
{
    createResourceManager(description);
    ResourceManager& manager = *m_resourceManager;
    const auto listAccepted = [this](const utf8string& file) {
        return !file.empty() && m_luaState && m_luaState->interpreter() && checkFile(*m_luaState, file);
    };
    utf8string compiledFile;
    readText(description, "compiledFile", compiledFile);
    if (listAccepted(compiledFile)) {
        manager.addResourceList(compiledFile);
        utf8string localized;
        if (readText(description, "localizedCompiledFile", localized) && listAccepted(localized))
            manager.addResourceList(localized);
    } else {
        forEachAccepted(description["files"], [&](const LuaVar& entry) {
            const utf8string file = LuaVar(entry["file"]).toString();
            if (listAccepted(file))
                manager.addResourceList(file);
        });
    }
    manager.loadResourceLists();
    // Sections named here are read and not queued: resources load when first asked for.
    const auto readSections = [this](const LuaVar& list) {
        forEachAccepted(list, [](const LuaVar& entry) { (void)LuaVar(entry["section"]).toString(); });
    };
    readSections(description["preloadSections"]);
    waitForLoading(manager, [this] {
        if (m_running)
            pumpMessages();
    });
    readSections(description["loadSections"]);
}

void Application::loadSoundManagerEntry(const LuaVar& /*description*/)
{
    releaseSoundManager();
    m_soundManager = std::make_shared<SoundManager>(m_luaState.get(), createAudioKit());
    if (m_settings) {
        m_soundManager->setMusicVolume(m_settings->getMusicVolume());
        m_soundManager->setSoundVolume(m_settings->getSoundVolume());
    }
}

void Application::loadParticleManagerEntry(const LuaVar& /*description*/)
{
    m_particleManager = std::make_shared<ParticleManager>();
    m_particleManager->init(m_renderer);
}

void Application::releaseSoundManager()
{
    if (!m_soundManager)
        return;
    removeListener(m_soundManager.get());
    if (m_taskManager)
        m_taskManager->removeTask(m_soundManager);
    m_soundManager.reset();
}

void Application::forEachAccepted(const LuaVar& list, const std::function<void(const LuaVar&)>& visit)
{
    if (!list.isTable())
        return;
    for (const LuaVarIterator& entry : list)
        if (acceptComponent(entry.value()))
            visit(entry.value());
}

void Application::loadLuaEntry(const LuaVar& description)
{
    createDataManager(description);
    if (!m_luaState || !m_luaState->interpreter())
        return;
    forEachAccepted(description["files"], [this](const LuaVar& file) {
        const utf8string name = LuaVar(file["file"]).toString();
        if (!name.empty())
            runFile(*m_luaState, name, true, true);
    });
}

std::unique_ptr<iHardwareProbe> Application::createHardwareProbe()
{
    return std::make_unique<GlHardwareProbe>();
}

// The check informs the user itself; a failed check ends the start-up.
void Application::loadHardwareCheckEntry(const LuaVar& description)
{
    const bool usingBuffering = LuaVar(description["usingBuffering"]).toBool();
    const std::unique_ptr<iHardwareProbe> probe = createHardwareProbe();
    if (!probe)
        return;
    HardwareCheck check(m_luaState && m_luaState->interpreter() ? m_luaState.get() : nullptr, *probe);
    if (!check.run(usingBuffering)) {
        failStart();
        return;
    }
    // The game's window and renderer take over the device the check made.
    probe->handOverToGame();
}

// Only asks: the answers have no use in this engine.
void Application::loadICloudEntry(const LuaVar& /*description*/)
{
    if (m_dataManager && m_dataManager->hasText("CTEXT_ENABLE_ICLOUD"))
        (void)m_dataManager->hasText("CTEXT_ENABLE_ICLOUD_HEADER");
}

// Archive entries are manifest tables too and pass the same filter.
bool Application::acceptArchiveEntry(const LuaVar& entry)
{
    return acceptComponent(entry);
}

void Application::loadDataGathererEntry(const LuaVar& description)
{
    utf8string url;
    readText(description, "datagatherUrl", url);
    const double interval = LuaVar(description["uploadInterval"]).toNumber();
    // Truncated to a 32-bit integer; out of range (and NaN) counts as absent.
    const int seconds = interval > -2147483648.0 && interval < 2147483648.0 ? static_cast<int>(interval) : 0;

    DataGatherer::Sources sources;
    sources.gameId = m_gameId;
    // The mode the window runs in: its wish reaches it only when the components are
    // connected, after this entry. Without a window there is no full screen.
    sources.isFullScreen = [this] {
        return m_window && (m_window->isFullscreen() || (m_fullScreen && m_window->canGoFullscreen()));
    };
    // Asked on the main thread while the start request is built; the manager makes the id
    // when the machine has none yet.
    sources.uniqueId = [this] { return m_playerManager ? m_playerManager->getUniqueId() : utf8string(); };
    sources.postRequest = [this](int kind, const utf8string& text) { postRequest(kind, text); };
    m_dataGatherer = std::make_shared<DataGatherer>(m_luaState.get(), seconds, url, std::move(sources));
    m_dataGatherer->start(usesExternalSession());
    m_dataGatherer->getSettingsData()["language"] = getLanguage();
}

void Application::loadGameWindowEntry(const LuaVar& description)
{
    int screenWidth = 0;
    int screenHeight = 0;
    getDesktopSize(screenWidth, screenHeight);
    const bool hasLua = m_luaState && m_luaState->interpreter();
    LuaVar texts;
    if (hasLua)
        texts = LuaVar(m_luaState->getGlobal("texts"));
    std::optional<bool> settingsFullscreen;
    if (m_settings)
        settingsFullscreen = m_settings->isFullscreen();
    const GameWindowSetup setup = readGameWindowSetup(description, screenWidth, screenHeight,
                                                      settingsFullscreen, hasLua ? &texts : nullptr);
    m_fullScreen = setup.fullScreen;
    if (m_window) {
        // A later entry replaces the window: the starting cursor moves to the new one, and
        // the renderer made on the old one lets go of it before it closes.
        m_startCursor.popIfPushed(m_window.get());
        releaseWindow();
    }
    m_window = createGameWindow(this, setup, *m_clock);
    // A failed assertion takes the game out of full screen before its dialog shows.
    installAssertionDialog();
    setAssertionWindow(m_window.get());
    if (m_inputHandler)
        m_inputHandler->setWindow(m_window.get());
    if (!m_window) {
        // A game that cannot show itself cannot be played or ended by the player.
        debugLog("Application", "The game window could not be created");
        failStart();
    } else {
        m_window->setCloseHandler([this] { m_running = false; });
        m_startCursor.pushIfNotPushed(m_window.get());
    }
    if (hasLua) {
        LuaVar engine = m_luaState->getEngineTable();
        engine["screenWidth"] = LuaVar::fromInt(m_luaState.get(), setup.unitWidth);
        engine["screenHeight"] = LuaVar::fromInt(m_luaState.get(), setup.unitHeight);
    }
}

void Application::loadInputHandlerEntry(const LuaVar& /*description*/)
{
    releaseInputHandler();
    // The handler keeps its tree alive, also when a later "GameTree" entry replaces it.
    m_inputRoot = m_gameTree;
    m_inputHandler = std::make_shared<InputHandler>(m_window.get(), m_inputRoot.get());
}

// The console listens to the input handler; scenes come with the scene manager, so until
// then every cheat acts on no scene and owned cheats never run.
void Application::loadCheatManagerEntry(const LuaVar& /*description*/)
{
    m_cheatManager.reset();
    m_cheatManager = std::make_shared<CheatManager>(m_inputHandler.get(), nullptr);
}

void Application::releaseInputHandler()
{
    // The console is registered with the handler and goes first.
    m_cheatManager.reset();
    if (!m_inputHandler)
        return;
    removeListener(m_inputHandler.get());
    if (m_taskManager)
        m_taskManager->removeTask(m_inputHandler);
    m_inputHandler.reset();
    m_inputRoot.reset();
}

void Application::releaseWindow()
{
    if (m_window) {
        // The renderer gives up its GL context while the window it lives on still exists.
        if (m_renderer)
            m_renderer->detachWindow();
        m_window->destroyWindow();
        m_window->removeAllCustomCursors();
        setAssertionWindow(nullptr);
        m_window.reset();
    }
    // A device the hardware check left and no window took.
    GlHardwareProbe::dropHandedOver();
}

} // namespace Ovra
