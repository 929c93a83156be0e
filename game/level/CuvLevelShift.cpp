// CuvLevel: the shift state machine: the game's start, the shift's start, close and end, the
// per-frame step of each state, the staff walking out and the move to the next level.
#include "level/CuvLevel.h"

#include "actors/Character.h"
#include "actors/Customer.h"
#include "actors/StationaryCharacter.h"
#include "actors/WalkToTask.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Table.h"
#include "kitchen/Tray.h"
#include "level/EndLevelInfo.h"
#include "level/Event.h"
#include "lua/LuaCall.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "modifiers/InstantModifiers.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "player/CuvPlayer.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "world/LevelTriggers.h"
#include "world/Room.h"
#include "world/Target.h"

#include <algorithm>

namespace Cuv {

using Ovra::LuaTableRef;
using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Milliseconds added to the wait of each further staff member: the first three leave after 0, 500
// and 1000.
constexpr int kStaffLeavingGap = 500;
// The pre-shift animation is settled by this many empty advances before its first frame.
constexpr int kPreShiftSettleSteps = 100;

Ovra::Scene* shiftScene()
{
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

// Null both without a player and for a player of another class.
CuvPlayer* currentCuvPlayer()
{
    return dynamic_cast<CuvPlayer*>(Player::getCurrent());
}

// Started tasks count, and so do the queued ones given to the actor: a wait and a walk
// handed out in the same frame are still queued when the next step asks.
bool hasTasks(Actor* actor)
{
    // An expired entry is a task that no longer exists, so it does not keep the actor busy.
    for (const std::weak_ptr<Task>& task : actor->getTasks())
        if (!task.expired())
            return true;
    const TaskSystem* tasks = actor->getTaskSystem();
    return tasks && tasks->findPendingTaskFor([actor](Task* task) { return task->getActor() == actor; });
}

// Whether a character that counts still has tasks; the search stops at the first, since
// these run every frame until everyone is done.
template <typename Counts> bool anyCharacterBusy(Ovra::GameNode* gameLayer, const Counts& counts)
{
    return Level::walkBelow(gameLayer, [&counts](Ovra::GameNode* node) {
        auto* character = dynamic_cast<Character*>(node);
        return character && counts(character) && hasTasks(character);
    });
}

void setClickable(Object* object, bool clickable)
{
    object->storeClickable(clickable);
    object->updateAppearance();
}

} // namespace

void CuvLevel::startGame(const LuaVar& options)
{
    // Script callbacks run from here could drop the last reference to the level; this one holds it
    // until the return.
    const Ovra::SmartPtr<CuvLevel> keep(this);
    CuvPlayer* player = getIsGamePlayLevel() ? currentCuvPlayer() : nullptr;
    if (player) {
        // One sub-level of a shift carries its score into the next.
        if (player->lastEndLevelInfo)
            addScore(player->lastEndLevelInfo->score, true);
        // Cleared once added, so a second start cannot count the same score again.
        player->lastEndLevelInfo.reset();
    }

    std::shared_ptr<TasksAnimation> preShift;
    if (TaskSystem* tasks = getTaskSystem()) {
        tasks->createAnimation("initScene");
        preShift = tasks->createAnimation("preShift");
    }
    // The flag is used up when the start is tied to the animation's end. Without an animation the
    // shift starts right here, before the state test at the end of this method.
    if (m_autoStartShift && preShift) {
        m_autoStartShift = false;
        // The level may be gone before the animation ends.
        Ovra::WeakRef<CuvLevel> level(this);
        preShift->atEnd(Ovra::makeModifierFunction([level] {
            if (const Ovra::SmartPtr<CuvLevel> alive = level.lock())
                alive->shiftStart();
        }));
    } else if (m_autoStartShift) {
        shiftStart();
    }
    // Steps of 0 ms let the animation reach its first pose without using up any delay. It may even
    // end here, which is why hasEnded is asked before it is held.
    if (preShift)
        for (int i = 0; i < kPreShiftSettleSteps; ++i)
            TaskSystem::advanceAnimation(*preShift, 0);

    const bool hideEpisode =
        options.isTable() && LuaTableRef(options, "dontShowEpisodeDialog").toLuaVar().toBool();
    const Player* anyPlayer = Player::getCurrent();
    if (!hideEpisode && anyPlayer && anyPlayer->level == 1) {
        if (Ovra::Scene* scene = shiftScene()) {
            if (Ovra::Dialog* episode = scene->createDialog("episode")) {
                // Set before opening, so the card is not modal even when its description says so.
                episode->modal = false;
                scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(episode));
                // What comes before the shift (a story) waits for the card that opens it.
                if (preShift && !preShift->hasEnded()) {
                    preShift->setPaused(true);
                    m_heldPreShift = preShift;
                    m_openingCard = episode;
                    m_openingCardScene = scene;
                    // Asked at once as well as in each tick: if the card is not among the open
                    // dialogs, the animation is let go immediately.
                    releasePreShiftAfterCard();
                }
            }
        }
    }
    if (player)
        player->gameStats.resetShiftCounters();
    // A shift started above has already moved on from ShiftNew, and must not be set back.
    if (m_shiftState == ShiftNew)
        m_shiftState = ShiftGameStarted;
}

// Polled from tick instead of being told by the dialog. The references are weak, so a card or
// scene that has been destroyed counts as closed and the animation cannot stay paused for it.
void CuvLevel::releasePreShiftAfterCard()
{
    const std::shared_ptr<TasksAnimation> held = m_heldPreShift.lock();
    if (!held)
        return;
    const Ovra::SmartPtr<Ovra::Dialog> card = m_openingCard.lock();
    const Ovra::SmartPtr<Ovra::Scene> scene = m_openingCardScene.lock();
    if (card && scene) {
        const auto& open = scene->getDialogs();
        if (std::find(open.begin(), open.end(), card) != open.end())
            return;
    }
    held->setPaused(false);
    m_heldPreShift.reset();
    m_openingCard = nullptr;
    m_openingCardScene = nullptr;
}

// A second call while starting is ignored. The state is set before the script is called, because
// the callback may go straight on to shiftStartEnd; setting it afterwards would undo ShiftRunning.
void CuvLevel::shiftStart()
{
    if (m_shiftState == ShiftStarting)
        return;
    if (Ovra::Button* menu = getMenuButton())
        menu->setEnabled(true);
    m_shiftState = ShiftStarting;
    m_isShiftClosed = false;
    LuaTableRef(getLuaObject(), "onShiftStartBegin").callMethod();
}

void CuvLevel::onShiftStartBegin()
{
    if (!getIsGamePlayLevel()) {
        shiftStartEnd();
        return;
    }
    // Open copies go first, so repeated calls leave one dialog.
    closeDialogs("shift_start");
    openNamedDialog("shift_start");
}

// The state changes first, so the script and the event both see a running shift. The event is read
// after the script call, so one set by that script is told too.
void CuvLevel::shiftStartEnd()
{
    const Ovra::SmartPtr<CuvLevel> keep(this);
    m_shiftState = ShiftRunning;
    LuaTableRef(getLuaObject(), "onShiftStartEnd").callMethod();
    if (const std::shared_ptr<Event> event = getCurrentEvent())
        event->hookAnswer("onShiftStart");
}

// Closes the doors but keeps the state: stepShiftState moves on to ShiftClosing in a later frame,
// once findStayingCustomer finds nobody.
void CuvLevel::closeShift()
{
    const Ovra::SmartPtr<CuvLevel> keep(this);
    m_isShiftClosed = true;
    LuaTableRef(getLuaObject(), "onShiftClose").callMethod();
    if (const std::shared_ptr<Event> event = getCurrentEvent())
        event->hookAnswer("onShiftClose");
}

void CuvLevel::onShiftClose()
{
    if (!getIsGamePlayLevel())
        return;
    closeDialogs("shift_close");
    openNamedDialog("shift_close");
}

// stepShiftState does nothing in this state, so the script's animation has to lead to
// onShiftFinish for the level to go on.
void CuvLevel::shiftFinish()
{
    m_shiftState = ShiftPostShift;
    // Without this script function the level stays in state 7: the error is reported.
    LuaTableRef(getLuaObject(), "createPostShiftAnimation").callMethod();
}

void CuvLevel::onShiftFinish()
{
    if (!getIsGamePlayLevel()) {
        onShiftFinishEnd();
        return;
    }
    m_shiftState = ShiftStaffLeaving;
    // Everything is switched off before the tables are switched on; the reverse order would lose
    // the tables. stepStaffLeaving switches them off again.
    makeObjectsUnclickable();
    Ovra::OvVector<Table*> tables;
    collectOfClass(getGameLayer().get(), tables);
    for (Table* table : tables)
        if (!table->isClickable())
            setClickable(table, true);
}

void CuvLevel::onShiftFinishEnd()
{
    // A request for everyone to exit sends the level back for one more staff pass. It is cleared
    // here, so the next call can finish.
    if (m_exitAllCharactersRequested) {
        m_exitAllCharactersRequested = false;
        m_shiftState = ShiftStaffLeaving;
        return;
    }
    const Ovra::SmartPtr<CuvLevel> keep(this);
    m_shiftState = ShiftFinished;
    closeDialogs("shift_start");
    if (Ovra::Button* menu = getMenuButton())
        menu->setEnabled(false);
    if (getIsGamePlayLevel())
        sendEndLevelAnalytics("end");
    // Comes last, after the state, dialogs and button are settled, since the scene may replace the
    // level in response.
    if (Ovra::Scene* scene = shiftScene())
        scene->handleCommand("nextLevel", this);
}

void CuvLevel::tick(int elapsedMs)
{
    const Ovra::SmartPtr<CuvLevel> keep(this);
    // Before Level::tick, so an animation let go here already advances in this frame.
    releasePreShiftAfterCard();
    Level::tick(elapsedMs);
    updateScoreDisplay();
    updateClock();
    TaskSystem* tasks = getTaskSystem();
    const Player* player = Player::getCurrent();
    if (tasks && player && player->skipStory)
        tasks->skipAnimations(true);
    // After updateClock, so the closing test sees this frame's time.
    if (getIsGamePlayLevel())
        stepShiftState(elapsedMs);

    if (m_skipButton) {
        // The steps above may have run scripts, so the task system is read again.
        tasks = getTaskSystem();
        if (inStoryMode() && getAllowSkipStory() && tasks && tasks->canSkipAnimation()) {
            if (!m_skipButton->isEnabled())
                showSkip();
        } else if (m_skipButton->isEnabled()) {
            hideSkip();
        }
    }
    if (m_tray)
        m_tray->setAlpha(m_shiftState == ShiftNew ? 0.0f : getStoryFadeAlpha());
    const std::shared_ptr<Event>& event = getCurrentEvent();
    // A negative time means not completed yet, so the moment is noted once. A completed field that
    // is not a boolean does not count.
    if (event && m_eventCompletedTime < 0) {
        const LuaVar completed = LuaTableRef(event->getLuaObject(), "completed").toLuaVar();
        if (completed.isBoolean() && completed.toBool())
            m_eventCompletedTime = getElapsedTime();
    }
}

// One case runs per call. States without a case are left through calls from elsewhere, such as
// shiftStartEnd or onShiftFinish.
void CuvLevel::stepShiftState(int dt)
{
    Ovra::GameNode* gameLayer = getGameLayer().get();
    switch (m_shiftState) {
    case ShiftRunning:
        if (!m_isShiftClosed) {
            // The float clock against the whole-ms duration: the frame that reaches it closes.
            // Once the last guest is gone with none to come, nothing can change the day any
            // more: the doors close then, since the clock running on over the empty room looked
            // like a hang before the day end.
            if (isTimerActive() &&
                (getElapsedTime() >= static_cast<float>(getLevelDuration()) || isDayOfGuestsOver()))
                closeShift();
        } else if (!findStayingCustomer()) {
            // Guests already walking out do not hold this step; stepWaitingForGuests waits for
            // them.
            m_shiftState = ShiftClosing;
        }
        break;
    case ShiftClosing:
        stepClosing(dt);
        break;
    case ShiftWaitingForGuests:
        stepWaitingForGuests();
        break;
    case ShiftStaffLeaving:
        stepStaffLeaving();
        break;
    case ShiftWaitingForStaff:
        if (anyCharacterBusy(gameLayer, [](const Character* c) { return c->getNeedsToExitForLevelEnd(); }))
            return;
        onShiftFinishEnd();
        break;
    default:
        break;
    }
}

void CuvLevel::stepClosing(int dt)
{
    // The frame that uses up the delay still returns. With 1000 left and frames of 400 it reads
    // 600, 200, -200, and the fourth frame goes on.
    if (m_endLevelDelay > 0) {
        m_endLevelDelay -= dt;
        return;
    }
    if (anyCharacterBusy(getGameLayer().get(),
                         [](const Character* c) { return !dynamic_cast<const Customer*>(c); }))
        return;
    makeObjectsUnclickable();
    // Told before the result is saved, so changes a script makes here come before the saving.
    LuaTableRef(getLuaObject(), "onShiftFinishStart").callMethod();
    // The last sub-level of room 5's seventh shift leaves the result uncounted.
    const Player* player = Player::getCurrent();
    const bool uncounted =
        player && player->getCurrentRoom() == 5 && player->getCurrentShift() == 7 && player->level == 1;
    saveEndLevelInfo(!uncounted);
    m_shiftState = ShiftWaitingForGuests;
}

// Here any customer counts, even one without a group or one leaving, unlike in
// findStayingCustomer. Of the staff, just the hero's tasks matter.
bool CuvLevel::endMustWait() const
{
    const Character* hero = getHero();
    return (hero && hasTasks(const_cast<Character*>(hero))) || inStoryMode() ||
           findFirstOfClass<Customer>(getGameLayer().get());
}

void CuvLevel::stepWaitingForGuests()
{
    if (endMustWait())
        return;
    TaskSystem* tasks = getTaskSystem();
    Ovra::OvVector<Character*> characters;
    collectOfClass(getGameLayer().get(), characters);
    // Cancelled before shiftFinish, because its script may hand out new tasks that must survive.
    if (tasks)
        for (Character* character : characters)
            tasks->cancelAllTasksFor(character, false);
    shiftFinish();
}

// Runs once per entry into the state, as it ends by moving to ShiftWaitingForStaff. Cancelling old
// tasks has to precede adding the wait and the walk, or those would be cancelled too.
void CuvLevel::stepStaffLeaving()
{
    if (endMustWait())
        return;
    // Strictly above: a score equal to the target counts as lost here, though the saved
    // result counts it as won.
    const bool won = getScore().value > m_targetScore;
    TaskSystem* tasks = getTaskSystem();
    const LuaVar& table = getLuaObject();
    int delay = 0;
    Ovra::OvVector<Character*> characters;
    collectOfClass(getGameLayer().get(), characters);
    for (Character* character : characters) {
        if (!character->getNeedsToExitForLevelEnd())
            continue;
        const Ovra::SmartPtr<Ovra::GameNode> keep(character);
        if (tasks)
            tasks->cancelAllTasksFor(character, true);
        if (auto* stationary = dynamic_cast<StationaryCharacter*>(character))
            stationary->setStationaryActive(false);
        character->addTask(std::make_shared<Task>(delay));
        // A room without exits, or no room at all, sends the staff to (0, 0).
        Ovra::PointF exit = m_currentRoom ? m_currentRoom->getFirstExit() : Ovra::PointF();
        const LuaVar chooser = LuaTableRef(table, "getExitPositionForCharacter").toLuaVar();
        // A chooser of nil or false is not called, and one that returns nil leaves the room's
        // first exit in place.
        if (chooser.toBool()) {
            const LuaVar chosen = chooser.call(table, static_cast<Ovra::GameNode*>(character), won);
            if (!chosen.isNil())
                exit = chosen.toPoint(exit);
        }
        auto walk = std::make_shared<WalkToTask>(Target::atPoint(exit));
        walk->setPlayDefaultOnFinish(true);
        character->addTask(walk);
        delay += kStaffLeavingGap;
    }
    makeObjectsUnclickable();
    m_shiftState = ShiftWaitingForStaff;
}

void CuvLevel::makeObjectsUnclickable()
{
    Ovra::OvVector<Object*> objects;
    collectOfClass(getGameLayer().get(), objects);
    for (Object* object : objects)
        if (object->isClickable())
            setClickable(object, false);
}

// The loop relies on each call taking one dialog out of what findDialog sees.
void CuvLevel::closeDialogs(const utf8string& name)
{
    Ovra::Scene* scene = shiftScene();
    if (!scene)
        return;
    // The scene closes one a call.
    while (scene->findDialog(name))
        scene->closeDialogNamed(name);
}

void CuvLevel::openNamedDialog(const utf8string& name)
{
    Ovra::Scene* scene = shiftScene();
    Ovra::Dialog* dialog = scene ? scene->createDialog(name) : nullptr;
    if (!dialog)
        return;
    // Named before it opens, since closeDialogs looks dialogs up by name.
    dialog->setName(name);
    scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(dialog));
}

void CuvLevel::mouseTick(Object* object, int dt)
{
    if (!object)
        return;
    const Ovra::SmartPtr<Ovra::GameNode> keep(object);
    // The qualified call runs GameNode's own tick, not an override in the object's class.
    object->GameNode::tick(dt);
    const CuvLevel* level = dynamic_cast<CuvLevel*>(currentLevel.get());
    if (!object->isClickable() || !level || !level->needsToAddLevelTime() || level->isShiftClosed())
        return;
    LuaVar table = object->getLuaObject();
    // A script's delay may be any number: it is made whole first, then counted down without
    // wrapping past the int range.
    const int delay = Ovra::LuaIndexing::truncateToInt(LuaTableRef(table, "showDelay").toLuaVar().toNumber());
    const int left = Ovra::LuaIndexing::truncateToInt(static_cast<double>(delay) - dt);
    table["showDelay"] = left;
    // The delay stays at or below zero unless the script resets it, so doShow is called again in
    // each later frame that gets this far: 100 at 60 ms a frame gives 40, then -20 and -80 with a
    // call each.
    if (left <= 0)
        LuaTableRef(table, "doShow").callMethod();
}

Customer* CuvLevel::findStayingCustomer() const
{
    // Customers without a group do not count.
    Customer* found = nullptr;
    walkBelow(getGameLayer().get(), [&found](Ovra::GameNode* node) {
        auto* customer = dynamic_cast<Customer*>(node);
        const GuestGroup* group = customer ? customer->getGroup() : nullptr;
        if (group && !group->isLeaving())
            found = customer;
        return found != nullptr;
    });
    return found;
}

// Needs a timetable that has fired and has nothing pending, an event that is completed or absent,
// and a room without customers, grouped or not.
bool CuvLevel::isDayOfGuestsOver() const
{
    const LevelTriggers* triggers = getTriggerSystem();
    // A level without a timetable brings its guests some other way: its clock decides.
    if (!triggers || triggers->getLastFireTime() < 0 || triggers->hasPendingTriggers())
        return false;
    if (getCurrentEvent() && m_eventCompletedTime < 0)
        return false;
    return !findFirstOfClass<Customer>(getGameLayer().get());
}

// ShiftWaitingForGuests answers false although it lies between ShiftClosing and ShiftPostShift.
bool CuvLevel::hasShiftFinished() const
{
    switch (m_shiftState) {
    case ShiftClosing:
    case ShiftStaffLeaving:
    case ShiftPostShift:
    case ShiftFinished:
    case ShiftWaitingForStaff:
        return true;
    default:
        return false;
    }
}

bool CuvLevel::isShiftStarted() const
{
    return m_shiftState != ShiftNew && m_shiftState != ShiftGameStarted && m_shiftState != ShiftStarting;
}

// The closed flag lasts until the next shiftStart, so a closed shift also counts as running in the
// states not listed here, apart from story mode.
bool CuvLevel::isRunning() const
{
    const bool working =
        m_shiftState == ShiftRunning || m_shiftState == ShiftClosing || m_shiftState == ShiftStaffLeaving;
    return !inStoryMode() && (working || m_isShiftClosed);
}

bool CuvLevel::needsToAddLevelTime() const
{
    return isRunning() && m_addLevelTime;
}

bool CuvLevel::isLevelActive() const
{
    return m_shiftState != ShiftNew && m_shiftState != ShiftFinished;
}

// A button that was set wins; otherwise the HUD is searched by name on each call.
Ovra::Button* CuvLevel::getMenuButton() const
{
    return m_menuButton ? m_menuButton.get()
                        : findFirstByName<Ovra::Button>(m_hud.get(), "menu_button_round");
}

void CuvLevel::setMenuButton(const Ovra::SmartPtr<Ovra::Button>& button)
{
    m_menuButton = button;
}

void CuvLevel::setSkipButton(const Ovra::SmartPtr<Ovra::Button>& button)
{
    m_skipButton = button;
}

} // namespace Cuv
