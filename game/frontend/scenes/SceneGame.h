// SceneGame: the scene "game", in which a shift is played. It loads the player's level, pauses
// it for the in-game menu, a lost focus and the quit question, and at a level's end loads the
// next level in place or opens the day-end screen, after which the shop or the calendar follows.
#pragma once

#include "core/SmartPtr.h"
#include "frontend/scenes/CuvScene.h"

namespace Cuv {

class CuvLevel;

class SceneGame : public CuvScene
{
public:
    // Makes game scenes for one scene manager; without one, for the application's.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { SceneGame::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit SceneGame(Ovra::SceneManager* sceneManager = nullptr);
    ~SceneGame() override;

    // The current player's level script.
    virtual Ovra::utf8string getLevelFileName() const;

    // At the first show: sounds freed, "scene" set, the last result dropped, the level loaded.
    void build() override;
    // Quit pause, focus pause and the in-game menu.
    void tick(int elapsedMs) override;
    // "calendar", "menu" and "nextLevel", compared exactly.
    void handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender) override;
    // What handleCommand does; true when the command was one of the three.
    bool runCommand(const Ovra::utf8string& command);
    // Leaving with a level still held counts as quitting it; then the scene goes away.
    void afterHide() override;
    // One pause while the quit question is open, then the question.
    bool onCloseRequest() override;
    void onDeactivate() override;
    void onMessage(const Ovra::Message& message) override;

    // The level's end: the next level of the shift in place, else the end sound and the
    // day-end screen (the calendar without a result); the player is advanced when won.
    void gotoNextLevel();
    // After the day-end screen: the shop, or the calendar when toCalendar.
    void leaveDayEnd(bool toCalendar);
    void gotoShop();
    void gotoCalendar();
    // A new "game" for the player's current room and shift.
    void retryLevel();
    // A new "game" for that shift (room 0 or below keeps the player's place).
    void startLevel(int room, int shift);
    void loadLevel();
    void unloadLevel();
    void showDayEnd();
    void setFocusPause(bool on);

    CuvLevel* getLevel() const { return m_level.get(); }
    Ovra::GameNode* getDayEnd() const { return m_dayEnd.get(); }
    bool isFocusPaused() const { return m_focusPaused; }
    bool isQuitPaused() const { return m_quitPaused; }
    bool isMenuRequested() const { return m_menuRequested; }
    bool isAutoPauseWanted() const { return m_autoPauseWanted; }

    // "SceneGame" on "CuvScene".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    void pauseLevel();
    void resumeLevel();
    void clearLoadQueue();
    void markAnimationsDone();

    Ovra::SmartPtr<CuvLevel> m_level;
    Ovra::SmartPtr<Ovra::GameNode> m_dayEnd;
    bool m_menuRequested = false;
    bool m_autoPauseWanted = false;
    bool m_focusPaused = false;
    bool m_quitPaused = false;
};

} // namespace Cuv
