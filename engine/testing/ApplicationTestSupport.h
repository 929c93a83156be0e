// Fixture for tests that run a whole application: a recording application whose phases and
// main loop a test can watch and steer, a program folder with its data in a temporary folder,
// and the saved data and both registry roots in another.
#pragma once

#include "app/Application.h"
#include "app/HardwareCheck.h"
#include "core/Assert.h"
#include "core/DebugLog.h"
#include "files/FileSystem.h"
#include "lua/LuaState.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render/iHardwareProbe.h"

namespace Ovra::testing {
using Phases = std::vector<std::string>;

// Records every phase it passes through; the hooks let a test act inside a phase.
class RecordingApp : public Application
{
public:
    explicit RecordingApp(Phases& phases) : Application("script/Application.lua"), m_phases(phases) {}

    std::function<void(RecordingApp&)> onStart;
    // Called right after the engine's factories are registered, where a game adds its own.
    std::function<void(RecordingApp&)> afterFactories;
    // Called as the shutdown begins, while the components still exist.
    std::function<void(RecordingApp&)> beforeShutdown;
    // The manifest's filter; the engine's (every table accepted) when empty.
    std::function<bool(const LuaVar&)> accept;
    // What the renderer gets to draw into.
    iRenderWindow* renderWindow = nullptr;
    // The hardware check's probe; the engine's own when empty.
    std::function<std::unique_ptr<iHardwareProbe>()> makeProbe;
    // Called for every pass of the main loop with the pass number (from 1); answers whether
    // the loop goes on.
    std::function<bool(RecordingApp&, int)> onFrame;
    // Called as each component of the manifest begins to load, with its name: a test holds the
    // start there, as a slow machine does.
    std::function<void(RecordingApp&, const std::string& name)> onComponent;

    // A stand-in window for the main loop: absent unless a test makes one. It is usable from
    // the given pass on and holds some messages.
    bool windowed = false;
    // The main loop sees the manifest's own window.
    bool realWindow = false;
    // Ends the main loop after this many passes; 0 for no limit.
    int maxPasses = 0;
    int usableFromPass = 1;
    int pendingMessages = 0;

    // The engine's own main-loop pass, for tests that look around it.
    bool stepLoop() { return Application::mainLoopStep(); }
    // What a lost display runs before the program ends.
    bool runDisplayLost() { return Application::onDisplayLost(); }

    // Runs a chunk in the application's Lua state; its first result.
    LuaVar lua(const char* code)
    {
        LuaVar out(getLuaState().get());
        getLuaState()->runString(code, out);
        return out;
    }

protected:
    void findDataFolder() override { m_phases.push_back("findDataFolder"), Application::findDataFolder(); }
    void initLua() override { m_phases.push_back("initLua"), Application::initLua(); }
    void registerFactories() override
    {
        m_phases.push_back("registerFactories"), Application::registerFactories();
        if (afterFactories)
            afterFactories(*this);
    }
    bool loadManifest() override
    {
        m_phases.push_back("loadManifest");
        return Application::loadManifest();
    }
    void loadComponent(const LuaVar& description) override
    {
        const std::string name = LuaVar(description["name"]).toString().bytes();
        m_phases.push_back("component " + name);
        if (onComponent)
            onComponent(*this, name);
        Application::loadComponent(description);
    }
    void connectComponents() override
    {
        m_phases.push_back("connectComponents"), Application::connectComponents();
    }
    void onComponentsConnected() override
    {
        m_phases.push_back("onComponentsConnected"), Application::onComponentsConnected();
    }
    void start() override
    {
        m_phases.push_back("start");
        if (onStart)
            onStart(*this);
    }
    void mainLoop() override { m_phases.push_back("mainLoop"), Application::mainLoop(); }
    bool mainLoopStep() override
    {
        ++m_frames;
        m_phases.push_back("frame");
        if (maxPasses > 0 && m_frames > maxPasses)
            return false;
        return onFrame ? onFrame(*this, m_frames) : Application::mainLoopStep();
    }
    bool hasWindow() override { return realWindow ? Application::hasWindow() : windowed; }
    bool isWindowUsable() override
    {
        return realWindow ? Application::isWindowUsable() : m_frames >= usableFromPass;
    }
    bool dispatchOneMessage() override
    {
        if (realWindow)
            return Application::dispatchOneMessage();
        if (pendingMessages == 0)
            return false;
        --pendingMessages;
        m_phases.push_back("message");
        return true;
    }
    void saveState() override { m_phases.push_back("saveState"), Application::saveState(); }
    iRenderWindow* getRenderWindow() override
    {
        return renderWindow ? renderWindow : Application::getRenderWindow();
    }
    std::unique_ptr<iHardwareProbe> createHardwareProbe() override
    {
        return makeProbe ? makeProbe() : Application::createHardwareProbe();
    }
    bool acceptComponent(const LuaVar& description) override
    {
        return accept ? accept(description) : Application::acceptComponent(description);
    }
    void shutdown() override
    {
        m_phases.push_back("shutdown");
        if (beforeShutdown)
            beforeShutdown(*this);
        Application::shutdown();
    }

private:
    Phases& m_phases;
    int m_frames = 0;
};

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedDir = getCurrentDir();
        m_dataHomeVariable.emplace("XDG_DATA_HOME", m_dataHome.path().c_str());
        setRegistryRootFolder(RegistryRoot::LocalMachine, (m_dataHome / "machine").c_str());
        setRegistryRootFolder(RegistryRoot::CurrentUser, (m_dataHome / "user").c_str());
        setDebugLogSink([this](const utf8string& entry) { m_log.push_back(entry.bytes()); });
        resetAssertIgnoredForeverForTesting();
    }
    void TearDown() override
    {
        setDebugLogSink({});
        setRegistryRootFolder(RegistryRoot::LocalMachine, utf8string());
        setRegistryRootFolder(RegistryRoot::CurrentUser, utf8string());
        setCurrentDir(m_savedDir);
        m_dataHomeVariable.reset();
        theApplication = nullptr;
    }

    // The program's folder sits three levels down, so every candidate stays inside the
    // temporary folder.
    std::string programDir() const { return *m_temp / "a/b/bin"; }

    void writeManifest(const std::string& folder, const std::string& code)
    {
        m_temp->write("a/b/bin/" + folder + "/script/Application.lua", code);
    }
    // A data folder in the program's own folder.
    void writeData(const std::string& relative, const std::string& code)
    {
        m_temp->write("a/b/bin/" + relative, code);
    }

    // Makes the application as the entry point does, runs it and destroys it.
    int runApp(const std::function<void(RecordingApp&)>& prepare = {},
               const std::function<void(RecordingApp&)>& inspect = {})
    {
        auto* app = new RecordingApp(m_phases);
        app->setProgramDir(programDir());
        theApplication = app;
        if (prepare)
            prepare(*app);
        const int status = app->run();
        if (inspect)
            inspect(*app);
        delete app;
        theApplication = nullptr;
        return status;
    }

    int countLogged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& entry : m_log)
            count += entry.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    int countPhase(const std::string& phase) const
    {
        int count = 0;
        for (const std::string& entry : m_phases)
            count += entry == phase ? 1 : 0;
        return count;
    }

    std::unique_ptr<TempFolder> m_temp = std::make_unique<TempFolder>();
    TempFolder m_dataHome;
    Phases m_phases;
    std::vector<std::string> m_log;
    utf8string m_savedDir;
    std::optional<ScopedEnvironment> m_dataHomeVariable;
};

} // namespace Ovra::testing
