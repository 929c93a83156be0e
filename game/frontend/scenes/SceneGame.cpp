// SceneGame: loading and unloading the level, the pauses it holds, the in-game menu and the
// routing at a level's end.
#include "frontend/scenes/SceneGame.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "core/FileNames.h"
#include "core/MessageData.h"
#include "files/ScriptLoading.h"
#include "frontend/CuvApp.h"
#include "frontend/DayWon.h"
#include "frontend/ShareLink.h"
#include "input/InputMessages.h"
#include "level/CuvLevel.h"
#include "level/EndLevelInfo.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "media/SoundManager.h"
#include "media/SoundStream.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierAlpha.h"
#include "modifiers/ModifierGroup.h"
#include "objects/TaskSystem.h"
#include "player/CuvPlayer.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "saves/PlayerManager.h"
#include "scene/SceneHost.h"
#include "screens/SceneManager.h"
#include "sprites/PlaySound.h"
#include "widgets/Button.h"
#include "window/GameWindow.h"

namespace Cuv {

namespace {

const char* const MenuDialog = "ingame_menu";
// tick looks this name up to learn whether the quit question is still open; once no dialog of that
// name is found, the quit pause is released.
const char* const QuitDialog = "CTEXT_QUESTION_QUIT";

CuvPlayer* currentCuvPlayer()
{
    return dynamic_cast<CuvPlayer*>(Player::getCurrent());
}

// Returns a shared copy, so a caller can go on using the record even if the player's field is
// cleared meanwhile. Null means either no CuvPlayer or no finished level.
std::shared_ptr<EndLevelInfo> lastEndLevelInfo()
{
    CuvPlayer* player = currentCuvPlayer();
    return player ? player->lastEndLevelInfo : nullptr;
}

// Having no window counts as inactive, so tick then asks for the automatic pause.
bool windowActive()
{
    Ovra::GameWindow* window = Ovra::hostWindow();
    return window && window->isActive();
}

Ovra::LuaState* luaState()
{
    return Ovra::luaHost().luaState;
}

} // namespace

Ovra::SmartPtr<Ovra::iRefCountImpl> SceneGame::_Factory::create(const Ovra::LuaVar& desc)
{
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    // The local pointer holds the scene through setup, and the returned one takes its own
    // reference before the local is released.
    Ovra::SmartPtr<SceneGame> scene(new SceneGame(manager));
    scene->setup(desc);
    return Ovra::SmartPtr<Ovra::iRefCountImpl>(scene.get());
}

SceneGame::SceneGame(Ovra::SceneManager* sceneManager) : CuvScene(sceneManager)
{
    setLuaClass("SceneGame");
}

SceneGame::~SceneGame()
{
    // A scene destroyed without having been hidden still gives up its level, its dialogs and its
    // place among the application's listeners here.
    unloadLevel();
    m_dayEnd = nullptr;
}

Ovra::utf8string SceneGame::getLevelFileName() const
{
    Player* player = Player::getCurrent();
    return player ? player->levelFile : Ovra::utf8string();
}

void SceneGame::markAnimationsDone()
{
    if (const std::shared_ptr<Ovra::ModifierRoot>& root = getModifierRoot())
        root->setDescendantsDone();
}

void SceneGame::build()
{
    markAnimationsDone();
    CuvScene::build();
    // Set before loadLevel so that the level script can already reach the scene. loadLevel does
    // not clear this global, so it also survives a reload in place.
    if (Ovra::LuaState* state = luaState())
        state->getGlobal("scene") = getLuaObject();
    // An old result must be gone before play starts: gotoNextLevel would otherwise judge the new
    // level by the previous one's score.
    if (CuvPlayer* player = currentCuvPlayer())
        player->lastEndLevelInfo = nullptr;
    loadLevel();
    if (m_level) {
        // The extra reference keeps the level alive through both calls, even if one of them makes
        // the scene let go of it. The zero tick lets the level update once without any game time
        // passing.
        const Ovra::SmartPtr<CuvLevel> level = m_level;
        level->tick(0);
        level->playMusic();
    }
    if (const std::shared_ptr<Ovra::ModifierRoot>& root = getModifierRoot()) {
        root->update(0);
    }
}

// Replaces the held level by the one the player's script describes. Each early return leaves
// m_level null, a state the other methods check for. build uses it for the first level and
// gotoNextLevel for the following ones.
void SceneGame::loadLevel()
{
    // Must precede addListener, because unloading also takes the scene off the listener list.
    unloadLevel();
    if (Ovra::theApplication)
        Ovra::theApplication->addListener(this);
    Ovra::LuaState* state = luaState();
    if (state) {
        // Clearing these keeps leftovers out of the new level. In particular, a script that sets
        // no levelDesc would otherwise build the previous description again.
        for (const char* name : {"levelDesc", "level", "animationsDesc", "taskSystem", "event", "eventBar",
                                 "hero", "cleaner", "entertainer", "tray"})
            state->getGlobal(name) = Ovra::LuaVar();
        // Runs after the clearing, so whatever these scripts assign to the names above is kept for
        // the level script that follows.
        Ovra::rerunRememberedScripts(*state);
    }
    const Ovra::utf8string fileName = getLevelFileName();
    Level::runLevelScript(fileName);
    if (!state)
        return;
    Ovra::LuaVar desc = state->getGlobals()["levelDesc"];
    // Without a description the name goes into a table nobody keeps, as the loading always did.
    Ovra::LuaVar target = desc.isTable() ? desc : Ovra::LuaVar::newTable(state);
    // The folder and the extension go: levels/r1s2.lua becomes "r1s2".
    target["levelFileName"] = Ovra::getFileNameOnlyWithoutExtension(fileName);
    if (!desc.isTable())
        return;
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    if (!factory)
        return;
    const Ovra::SmartPtr<Ovra::iRefCountImpl> made = factory->create(desc);
    // A description that makes something other than a CuvLevel leaves m_level null, and the object
    // is released with the local pointer on return.
    m_level = Ovra::dynamicCast<CuvLevel>(made.get());
    if (!m_level)
        return;
    // insertAsFirstChild takes the level out of any parent itself (a bare unlink of a detached
    // node would retain it once more).
    if (Ovra::GameNode* components = getComponents())
        Ovra::GameNode::insertAsFirstChild(m_level.get(), components);
    m_level->setObsolete(false);
}

// May be called again with nothing loaded: the level part is skipped, and dialogs and listener are
// simply removed once more. The destructor, loadLevel and afterHide rely on that.
void SceneGame::unloadLevel()
{
    if (m_level) {
        const Ovra::SmartPtr<CuvLevel> keep = m_level;
        // The current level is shared by the whole program, so it is unloaded only when it is this
        // scene's own; one that belongs to another scene stays.
        if (currentLevel.get() == keep.get())
            Level::unloadCurrentLevel();
        keep->setObsolete(true);
        m_level = nullptr;
    }
    removeAllDialogs();
    if (Ovra::theApplication)
        Ovra::theApplication->removeListener(this);
}

// Pauses are counted, so each call needs one resumeLevel before the level runs again. The focus
// and quit flags make sure that each of these two reasons holds at most one pause; the pauses
// taken on leaving for another scene are not given back.
void SceneGame::pauseLevel()
{
    if (m_level)
        m_level->incPaused();
}

void SceneGame::resumeLevel()
{
    if (!m_level)
        return;
    // Computed while the level still counts as paused, before the counter drops.
    m_level->computeLevelDuration();
    m_level->decPaused();
}

// Settles the quit pause first, then the focus pause and the menu, and the music last. Commands
// and window messages merely set flags; this is where they turn into pauses and dialogs.
void SceneGame::tick(int elapsedMs)
{
    CuvScene::tick(elapsedMs);
    // Checked after the base tick, which may have run something that unloaded the level.
    if (!m_level)
        return;
    const Ovra::SmartPtr<CuvLevel> level = m_level;
    if (m_quitPaused && !findDialog(QuitDialog)) {
        m_quitPaused = false;
        resumeLevel();
    }
    // While the menu is open the focus pause is left alone and new requests wait. A "menu" command
    // given meanwhile therefore opens the menu again after it closes.
    if (!findDialog(MenuDialog)) {
        if (windowActive()) {
            m_autoPauseWanted = false;
            // Gives back the pause of a menu that has closed. If another request is waiting, the
            // block below takes it again in the same tick, so the counter goes from 2 to 1 and
            // back to 2 when something else holds one pause.
            setFocusPause(false);
        } else {
            m_autoPauseWanted = true;
        }
        // Running means not paused as well: a level paused by something else opens no menu.
        const bool running = m_level && m_level->isRunning() && m_level->getPauseCounter() <= 0;
        // A requested menu opens even over a paused level, an automatic one only over a running
        // level. With the window still inactive after the menu closes, the held focus pause makes
        // running false, so no second menu appears.
        if (m_menuRequested || (m_autoPauseWanted && running)) {
            if (!m_focusPaused) {
                m_focusPaused = true;
                pauseLevel();
                m_menuRequested = true;
            }
            if (Ovra::Dialog* menu = createDialog(MenuDialog))
                openDialog(Ovra::SmartPtr<Ovra::Dialog>(menu));
            // Cleared even if no dialog could be made, so one request leads to one attempt.
            m_menuRequested = false;
            m_autoPauseWanted = false;
        }
    }
    // The level is checked again because resuming it or opening a dialog may have changed m_level.
    if (m_level)
        m_level->playMusic();
}

void SceneGame::setFocusPause(bool on)
{
    // Repeating the present state does nothing, which keeps the pause counter balanced. Without a
    // level the flag stays as it was.
    if (on == m_focusPaused || !m_level)
        return;
    m_focusPaused = on;
    if (on) {
        pauseLevel();
        m_menuRequested = true;
    } else {
        resumeLevel();
    }
}

void SceneGame::handleCommand(const Ovra::utf8string& command, Ovra::GameNode* /*sender*/)
{
    runCommand(command);
}

bool SceneGame::runCommand(const Ovra::utf8string& command)
{
    const std::string& bytes = command.bytes();
    if (bytes == "calendar") {
        gotoCalendar();
        return true;
    }
    if (bytes == "menu") {
        // Only noted here; the dialog is opened by a later tick that finds no menu open.
        m_menuRequested = true;
        return true;
    }
    if (bytes == "nextLevel") {
        gotoNextLevel();
        return true;
    }
    return false;
}

void SceneGame::afterHide()
{
    // Has to come before unloadLevel, which drops the level the report is made from.
    if (m_level)
        m_level->sendEndLevelAnalytics("quit");
    unloadLevel();
    CuvScene::afterHide();
}

bool SceneGame::onCloseRequest()
{
    // A second close request while the question is open shows it again but adds no pause. tick
    // gives the one pause back.
    if (!m_quitPaused && m_level) {
        m_quitPaused = true;
        pauseLevel();
    }
    if (CuvApp* app = theCuvApp())
        app->showQuitMessage();
    return true;
}

void SceneGame::onDeactivate()
{
    CuvScene::onDeactivate();
    markAnimationsDone();
}

void SceneGame::onMessage(const Ovra::Message& message)
{
    switch (message.getId()) {
    case Ovra::MsgPausePressed:
        // The pause key counts only if the menu button exists and is enabled, so it cannot ask for
        // a menu the player could not open by button.
        if (auto* button = dynamic_cast<Ovra::Button*>(findChild("menu_button_round", true)))
            if (button->isEnabled())
                m_autoPauseWanted = true;
        break;
    case Ovra::MsgFullscreenChanged:
        m_autoPauseWanted = true;
        break;
    case Ovra::MsgActivationChanged:
        // Only losing activation matters; a message without a bool is ignored.
        if (auto* active = dynamic_cast<Ovra::TemplateMessageData<bool>*>(message.getData().get()))
            if (!active->value)
                m_autoPauseWanted = true;
        break;
    case MsgShareResult:
        // The result carries the failure text; an empty one is a share that went through.
        if (auto* result =
                dynamic_cast<Ovra::TemplateMessageData<Ovra::utf8string>*>(message.getData().get()))
            if (auto* screen = dynamic_cast<DayWon*>(m_dayEnd.get()); screen && !result->value.empty())
                screen->showFacebookError(result->value);
        break;
    default:
        break;
    }
}

void SceneGame::gotoNextLevel()
{
    if (!m_level)
        return;
    // Changing scenes or leaving the day end may drop the last outside reference to this scene
    // while the method still runs.
    const Ovra::SmartPtr<SceneGame> keep(this);
    const std::shared_ptr<EndLevelInfo> info = lastEndLevelInfo();
    // Only a game-play level with a record can be lost. With a target of 50, a score of 20 loses,
    // but the same 20 counts as won when the level is not game play.
    const bool won = !m_level->getIsGamePlayLevel() || !info || info->isCompleted();
    Player* player = Player::getCurrent();
    if (player && won &&
        player->hasNextLevel(player->level, player->getCurrentRoom(), player->getCurrentShift())) {
        if (currentLevel)
            if (TaskSystem* tasks = currentLevel->getTaskSystem())
                tasks->notifyAnimationsFinished();
        // The player moves first because loadLevel takes the script name from the player: after
        // r1s1a it then finds r1s1b.
        player->incLevel();
        loadLevel();
    } else {
        // The current level decides about the end sound; the scene's own level answers only if the
        // current one is no CuvLevel.
        auto* level = dynamic_cast<CuvLevel*>(currentLevel.get());
        const bool endSound = level ? level->getPlayEndLevelSound() : m_level->getPlayEndLevelSound();
        if (endSound) {
            if (Ovra::SoundManager* sounds = Ovra::SoundManager::current()) {
                if (sounds->getCurrentStream())
                    sounds->getCurrentStream()->setVolume(0.0f);
                if (sounds->getIncomingStream())
                    sounds->getIncomingStream()->setVolume(0.0f);
                if (Ovra::soundAvailable() && sounds->getCurrentStream())
                    sounds->fadeActiveStream(100, sounds->getCurrentStream()->getVolume(), 0.0f);
            }
        }
        if (!info) {
            gotoCalendar();
        } else {
            if (endSound) {
                const char* sound = nullptr;
                if (!won)
                    sound = "SOUND_LEVEL_FAILED";
                else if (info->shift == 4)
                    sound = info->room == 1 ? nullptr : "SOUND_RESTAURANT_WON";
                else
                    sound = "SOUND_LEVEL_WON";
                if (sound)
                    playSound(sound, 1.0f, 0.0f, 1.0f);
            }
            showDayEnd();
        }
        // Comes after the screen or the calendar was requested, so both are set up with the player
        // still at the finished shift. A lost level leaves the place unchanged.
        if (won && player)
            player->incLevel();
    }
    Player::savePlayersFile();
}

void SceneGame::showDayEnd()
{
    if (m_dayEnd)
        m_dayEnd->setObsolete(true);
    m_dayEnd = nullptr;
    Ovra::SmartPtr<Ovra::iRefCountImpl> made;
    if (Ovra::theApplication && Ovra::theApplication->getDataManager())
        made = Ovra::theApplication->getDataManager()->createFromBlueprint("day_end");
    m_dayEnd = Ovra::dynamicCast<Ovra::GameNode>(made.get());
    if (m_dayEnd)
        addChild(m_dayEnd);
    // A blueprint that makes another kind of node is still shown, but receives no result.
    if (auto* screen = dynamic_cast<DayWon*>(m_dayEnd.get())) {
        screen->setEndLevelInfo(lastEndLevelInfo());
        screen->showResult();
        screen->createAnimation();
    }
    // The level stays loaded behind the screen, in story mode and without input.
    if (m_level) {
        m_level->setInputActive(false);
        m_level->startStory(true, true);
    }
    if (!m_dayEnd) {
        // Without a screen nobody would ever continue: the day goes on as if it had been.
        Ovra::debugLog("SceneGame", "\"day_end\" made no day-end screen; going on without it");
        leaveDayEnd(false);
    }
}

void SceneGame::leaveDayEnd(bool toCalendar)
{
    const Ovra::SmartPtr<SceneGame> keep(this);
    Player* player = Player::getCurrent();
    const std::shared_ptr<EndLevelInfo> info = lastEndLevelInfo();
    // True once anything past room 1, shift 4 is unlocked: room 1 with shift 5 qualifies, room 1
    // with shift 4 does not.
    const bool beyondRoomOne =
        player && (player->unlockedRoom > 1 || (player->unlockedRoom == 1 && player->unlockedShift > 4));
    // Winning shift 4 with more unlocked leads to the shop even when the calendar was asked for.
    if (beyondRoomOne && info && info->isCompleted() && info->shift == 4) {
        if (m_dayEnd) {
            const std::shared_ptr<Ovra::ModifierGroup> group =
                Ovra::addAnimationGroup(this, Ovra::utf8string());
            // The second modifier is chained to the first, so the screen is removed only after the
            // 500 ms fade. It is still a child of the scene, so clearing m_dayEnd below does not
            // cut the fade short.
            group->add(Ovra::makeModifierAlpha(m_dayEnd, 0.0f, 500))
                ->add(Ovra::makeModifierObsolete(m_dayEnd));
        }
        gotoShop();
    } else if (toCalendar) {
        gotoCalendar();
    } else {
        gotoShop();
    }
    m_dayEnd = nullptr;
}

void SceneGame::clearLoadQueue()
{
    if (Ovra::ResourceManager* resources = Ovra::currentResourceManager())
        resources->clearLoadQueue();
}

void SceneGame::gotoShop()
{
    // This pause is not given back: the level stays stopped until the scene is left.
    pauseLevel();
    clearLoadQueue();
    // The shop takes its room from the player when it is built, which is the record's room.
    enterScene("shop");
}

void SceneGame::gotoCalendar()
{
    pauseLevel();
    clearLoadQueue();
    enterScene("calendar");
}

void SceneGame::retryLevel()
{
    Player* player = Player::getCurrent();
    if (player)
        startLevel(player->getCurrentRoom(), player->getCurrentShift());
    else
        startLevel(0, 0);
}

void SceneGame::startLevel(int room, int shift)
{
    const Ovra::SmartPtr<SceneGame> keep(this);
    pauseLevel();
    // Must happen before enterScene, since the new scene loads whatever level the player points
    // at. The 1 restarts the shift at its first level.
    if (Player* player = Player::getCurrent(); player && room > 0)
        player->setLevel(room, shift, 1);
    Player::savePlayersFile();
    removeAllDialogs();
    // Both the old scene and its level are suspended, so neither plays on while the new scene
    // takes over.
    setSuspended(true);
    if (m_level)
        m_level->setSuspended(true);
    enterScene("game", "ingameTransition");
}

void SceneGame::registerLuaClass(Ovra::LuaState* state)
{
    // The base class has to exist in this Lua state before a class can be derived from it.
    if (!Ovra::hasLuaClass("CuvScene", state))
        CuvScene::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("SceneGame", state, "CuvScene");
    if (cls.isNil())
        return;
    Ovra::bindMethod(cls, "gotoNextLevel",
                     Ovra::withSelf<SceneGame, void>([](SceneGame& scene) { scene.gotoNextLevel(); }));
}

} // namespace Cuv
