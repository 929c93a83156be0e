// CuvApp: the game's application. It registers the game's classes, gives the settings the
// game's default volumes, makes the hint manager and the first profile, opens "splash", owns
// the quit question and saves at the end.
#pragma once

#include "app/Application.h"

#include <cstdint>
#include <memory>

namespace Cuv {

class CuvDialog;
class HintManager;

class CuvApp : public Ovra::Application
{
public:
    // How long after the quit question opened a second request quits without an answer.
    static constexpr uint32_t QuitRepeatMs = 3000;

    CuvApp();
    // Shuts down once more (which finds little left) before the engine's part goes.
    ~CuvApp() override;

    // The question "CTEXT_QUESTION_QUIT" in the current scene. No current scene, or a request
    // after the open question's deadline, stops the application instead; a request while the
    // question is open and the deadline not yet reached does nothing.
    void showQuitMessage();
    // The "no" answer: nothing pending any more, the question closes.
    void onQuitDialogNo(CuvDialog* dialog);

    // Creates the scene "splash" and switches to it; false when it cannot be created.
    static bool openSplash(Ovra::SceneManager& scenes);

    const std::shared_ptr<HintManager>& getHintManager() const { return m_hintManager; }
    // The clock's time (low 32 bits, ms) after which a repeated request quits; 0 when no
    // question is pending.
    uint32_t getQuitDeadline() const { return m_quitDeadline; }
    // Runs that must replay (the soak, the playtest, the scripted tests) give the game's random
    // numbers a seed of their own instead of the clock's: the "Random" component is loaded
    // with it (held below 2^31 - 1, the generator's range). Set before the application runs.
    void setRandomSeed(uint64_t seed) { m_randomSeed = seed % 2147483647u, m_seeded = true; }

protected:
    // The engine's classes, then the game's table; the global "useOldHints" = true.
    void registerFactories() override;
    // The hint manager, the game's Lua functions, the first profile and the switch to "splash".
    void start() override;
    // Scenes hidden, the last analytics update, the hint manager gone and the players saved,
    // then the engine's shutdown.
    void shutdown() override;
    // The engine's, then the current profile is told it is active.
    void createTaskManager(const Ovra::LuaVar& description) override;
    // The engine's settings with "musicvolume" and "soundvolume" from the globals
    // "defaultMusicVolume" and "defaultSoundVolume" (0 when not numbers).
    void createSettings(const Ovra::LuaVar& description) override;
    // Developer-only entries ("onlyDev" true) are skipped.
    bool acceptComponent(const Ovra::LuaVar& description) override;
    // The engine's, the "Random" component given the seed of setRandomSeed when there is one.
    void loadComponent(const Ovra::LuaVar& description) override;
    // The tooltip runs as a task from now on.
    void onComponentsConnected() override;

private:
    // The first profile, "Test N", when the players file gave none.
    void makeFirstPlayer();
    // qvf.showQuitMessage, qvf.getMouseCursorPos, effects.*, qvf.getShiftFiles (CuvApp_lua.cpp).
    void registerGameFunctions();
    uint32_t nowMs() const;

    std::shared_ptr<HintManager> m_hintManager;
    uint32_t m_quitDeadline = 0;
    uint64_t m_randomSeed = 0;
    bool m_seeded = false;
};

// The running application as the game's own; null when there is none or it is not a CuvApp.
CuvApp* theCuvApp();

// The files of folder (on disk, not in the archives; sub-folders are not entered) whose names
// start with prefix, as folder/name in the order the system lists them. An empty folder name
// lists the current folder and gives bare names.
Ovra::LuaVar getShiftFiles(Ovra::LuaState* state, const Ovra::utf8string& prefix, const Ovra::utf8string& folder);

} // namespace Cuv
