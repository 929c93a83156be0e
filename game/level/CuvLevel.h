// CuvLevel: the game's level, one shift of the restaurant or a scripted scene between shifts.
// Its set-up builds the world in a fixed order from the level description and the current
// scene's HUD, fixes the day's target and expert scores, runs the script's initialisation
// hooks and opens the analytics record "level".
#pragma once

#include "core/OvVector.h"
#include "core/Rectangle.h"
#include "core/SmartPtr.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "level/ProductList.h"
#include "lua/ObjectFactory.h"
#include "modifiers/ModifierBlink.h"
#include "widgets/Button.h"
#include "world/GridNodeLock.h"
#include "world/Level.h"
#include "world/ProductCatalog.h"
#include "world/iRestaurant.h"
#include "world/iShift.h"
#include "world/iShiftStatistics.h"

#include <memory>

namespace Ovra {
class Dialog;
class Image;
class ModifierAlpha;
class Label;
class Scene;
class Sprite;
} // namespace Ovra

namespace Cuv {

class Area;
class Counter;
class Customer;
class CustomerGroup;
class EventBar;
class IngredientButton;
class Room;
class ThresholdSprite;
class StationaryCharacter;
class Table;
class TasksAnimation;
class Tray;

// The layers below reach the game level only through the interfaces it implements, which
// the level core hands out (Level::getShift and the like).
class CuvLevel : public Level,
                 public iShift,
                 public iShiftStatistics,
                 public iRestaurant,
                 public iProductCatalog
{
public:
    using _Factory = Ovra::NodeFactory<CuvLevel>;

    // The level base, then the members below with their starting values; the story fade is a
    // still fade from 1 to 1 on no node.
    CuvLevel();
    // The "quit" analytics first; the grid locks go before the grid, so their cells are
    // walkable again in the grid they were taken on.
    ~CuvLevel() override;

    // The whole initialisation from the level description, in its fixed order.
    void setup(const Ovra::LuaVar& desc) override;

    // The game level is the shift, its counters, the restaurant and the product catalog.
    iShift* getShift() override { return this; }
    iShiftStatistics* getShiftStatistics() override { return this; }
    const iRestaurant* getRestaurant() const override { return this; }
    const iProductCatalog* getProductCatalog() const override { return this; }

    // Index 5 is the floater layer; every other index a plain layer.
    Ovra::SmartPtr<Layer> createLayer(int index) override;
    // The width widened to the longest "cells" row (in code points) and written back into the
    // description with the height; the "#" and "X" cells are then locked for the level's life.
    Ovra::SmartPtr<Grid> createGrid(const Ovra::LuaVar& description) override;
    // Every area hangs under the area layer; rooms get their blackouts there and start dimmed.
    void createAreas(const Ovra::LuaVar& descriptions) override;
    // Binds the event bar (also without a HUD) and, with a HUD, its named parts and the tray;
    // then the score display and the clock are brought up to date.
    Ovra::SmartPtr<Ovra::Sprite> createHud(const Ovra::LuaVar& description) override;

    // From the level table's "animationDescs"[animation]: its "sound"; its
    // "holdCycleDuration" points interpolated at a random place by the script's
    // "getInterpolatedValue", rounded half to even; false "shouldPlayInStoryMode" only stops it.
    Ovra::utf8string getAnimationSound(const Ovra::utf8string& animation) override;
    int getAnimationHoldCycleDuration(const Ovra::utf8string& animation) override;
    bool shouldPlayInStoryMode(const Ovra::utf8string& animation) override;

    // The staff. Without a cleaner the hero cleans; a cleaner whose table says "blockWork"
    // lets nobody clean; otherwise it cleans while its script's "isWorkActive" says so, and
    // the hero does the rest. The setters keep the Lua globals "cleaner" and "entertainer".
    Character* cleaner() const override;
    void setCleaner(const Ovra::SmartPtr<StationaryCharacter>& cleaner);
    StationaryCharacter* entertainer() const override { return m_entertainer.get(); }
    void setEntertainer(const Ovra::SmartPtr<StationaryCharacter>& entertainer);
    // The first counter below the game layer named as the current room's pay queue; a node of
    // that name that is no counter hides none of its children. Null without a current room.
    Counter* counter() const override;
    // An area by id (a number, truncated), by name (a text) or as the area of the target any
    // other value makes; taken to be a room. Null when nothing matches.
    Room* getRoom(const Ovra::LuaVar& value) const;
    // The same search without the room check; scripts get whatever area it finds.
    Area* findArea(const Ovra::LuaVar& value) const;
    Room* getCurrentRoom() const override { return m_currentRoom; }

    // New arrays for scripts: the customers below the game layer, depth first; their groups,
    // each once, in the order of its first customer; the level's product names.
    Ovra::LuaVar customers() const;
    Ovra::LuaVar customerGroups() const;
    Ovra::LuaVar possibleProducts() const;
    // The script's way to a score floater: {amount, x, y, immediate, delay}.
    void handleScore(const Ovra::LuaVar& args);
    // The floater that carries a score to the HUD; it comes with the score display.
    void showScoreFloater(int amount, float x, float y, bool immediate, int delay) override;
    // A group ran out of patience: its penalty ("moneyAngryCustomerLeaves" below 0) flies off
    // as a floater, and the angry sound plays in any case.
    void onAngryCustomerLeaves(CustomerGroup* group) override;
    // "eventHint" opens the scene's "hint" dialog with the text its "name" (or the room and
    // shift) names, when there is one; every command then goes to the base.
    bool handleTrigger(const Ovra::utf8string& name, const Ovra::LuaVar& data) override;
    EventBar* getEventBar() const { return m_eventBar.get(); }
    Ovra::Sprite* getScoreBar() const { return m_scoreBar.get(); }
    Ovra::Sprite* getTargetIndicator() const { return m_targetIndicator.get(); }
    Ovra::Sprite* getExpertIndicator() const { return m_expertIndicator.get(); }
    ThresholdSprite* getClockRing() const { return m_clockRing.get(); }
    Ovra::ModifierVariableBlink* getClockBlink() const { return m_clockBlink.get(); }

    Tray* getTray() const override { return m_tray.get(); }
    int getTargetScore() const { return m_targetScore; }
    int getExpertScore() const { return m_expertScore; }
    int getMaximumScore() const { return m_maximumScore; }
    void setMaximumScore(int score) { m_maximumScore = score; }
    const Ovra::RectF& getKitchenArea() const { return m_kitchenArea; }
    const Ovra::OvVector<GridNodeLock>& getGridLocks() const { return m_gridLocks; }
    const std::shared_ptr<Ovra::ModifierAlpha>& getStoryFade() const { return m_storyFade; }
    bool getExitAllCharactersRequested() const { return m_exitAllCharactersRequested; }
    void setExitAllCharactersRequested(bool requested) override { m_exitAllCharactersRequested = requested; }
    bool getPlayEndLevelSound() const { return m_playEndLevelSound; }
    void setPlayEndLevelSound(bool play) { m_playEndLevelSound = play; }
    const ProductList& getProductNames() const { return m_productNames; }
    float getHeroWalkDistance() const { return m_heroWalkDistance; }

    // ----- The end of a shift (CuvLevelEnd.cpp) --------------------------------------------
    // The decoration reward: the application globals "decorationMoneyTarget", plus
    // "decorationMoneyExpert" for an expert result; absent ones count 0.
    int decorationMoney(bool expert) const;
    // With a current player, the hero's step counts for the level and the player's total.
    void addHeroWalkDistance(float distance) override;
    // The level's "maxTableGroupSize" becomes the most chairs of a table in play, or that
    // many when the level's own value (1 or more) is smaller.
    virtual void updateTableGroupSize();
    // The free table in play with the fewest chairs that seats the group, clean unless
    // allowUnclean; ties go to the first in an order shuffled by the engine's generator.
    Table* findFreeTable(int groupSize, bool allowUnclean) const override;
    // Every ingredient button with a bounded stock holds its maximum; true without any.
    bool areIngredientButtonsStockedMaximum() const;
    // Completes and closes the analytics record "level" with the outcome (for the reason
    // "end") and the counters; nothing once the record is closed.
    void sendEndLevelAnalytics(const Ovra::utf8string& reason);
    // The player's answer, recorded as "retention_data"."played_before" the first time only.
    void onSeenPlayedBeforeQuestion(bool answer);

    // ----- The counters the end-of-level analytics report ---------------------------------
    // Each starts at 0 with the level; the customer groups, tables, tray and scripts that see
    // the event add to them through the current level.
    void incAngryLeaveCount() override { ++m_angryLeaveCount; }
    void incTableWaitLeaveCount() override { ++m_tableWaitLeaveCount; }
    void incEntertainCount() override { ++m_entertainCount; }
    void incCombo2PersonCount() { ++m_combo2PersonCount; }
    void incCombo3PersonCount() { ++m_combo3PersonCount; }
    // A group paid in that mood: 4 ecstatic, 3 happy, 2 neutral, 1 annoyed, 0 angry; any
    // other mood counts nowhere.
    void incCheckoutCount(int mood) override;
    void incFullOrderAtOnceCount() override { ++m_fullOrderAtOnceCount; }
    void incCustomerChainCount() override { ++m_customerChainCount; }
    void incMoodNeverDroppedCount() override { ++m_moodNeverDroppedCount; }
    void incCompoundQuitCount() override { ++m_compoundQuitCount; }
    void addMouseScore(int amount) { m_mouseScoreSum += amount; }
    void addEventScore(int amount) { m_eventScoreSum += amount; }
    int getAngryLeaveCount() const { return m_angryLeaveCount; }
    int getTableWaitLeaveCount() const { return m_tableWaitLeaveCount; }
    int getEntertainCount() const { return m_entertainCount; }
    int getCombo2PersonCount() const { return m_combo2PersonCount; }
    int getCombo3PersonCount() const { return m_combo3PersonCount; }
    int getCheckoutEcstaticCount() const { return m_checkoutEcstaticCount; }
    int getCheckoutHappyCount() const { return m_checkoutHappyCount; }
    int getCheckoutNeutralCount() const { return m_checkoutNeutralCount; }
    int getCheckoutAnnoyedCount() const { return m_checkoutAnnoyedCount; }
    int getCheckoutAngryCount() const { return m_checkoutAngryCount; }
    int getFullOrderAtOnceCount() const { return m_fullOrderAtOnceCount; }
    int getCustomerChainCount() const { return m_customerChainCount; }
    int getMoodNeverDroppedCount() const { return m_moodNeverDroppedCount; }
    int getCompoundQuitCount() const { return m_compoundQuitCount; }
    int getMouseScoreSum() const { return m_mouseScoreSum; }
    int getEventScoreSum() const { return m_eventScoreSum; }

    // The product names and their tests (ProductList), for the tray, orders and scripts.
    // The names after "product" of the icon section's resources; none without the section.
    Ovra::OvVector<Ovra::utf8string> productImageNames() const;
    bool isValidProduct(const Ovra::utf8string& name, bool requireValidForTray) const override;
    bool isValidProductStart(const Ovra::utf8string& name) const override;
    bool isValidProductOrStart(const Ovra::utf8string& name, bool anyContinuation) const override;
    bool isValidProductStartBeforeHash(const Ovra::utf8string& name) const override;
    bool productContainsAfterStart(const Ovra::utf8string& start,
                                   const Ovra::utf8string& text) const override;
    // "product" + name for a product of this level (exact name), else "icon" + name.
    Ovra::utf8string productIconName(const Ovra::utf8string& name) const override;
    // The product's icon from the icon section, else its "icon" image when the resource index
    // has one; empty otherwise.
    std::shared_ptr<Ovra::Image> productIconImage(const Ovra::utf8string& name) const override;
    // Whether the icon section holds an image of that name.
    bool hasIconImage(const Ovra::utf8string& name) const override;
    // The running event's product names (Event::getProductNames); none outside events.
    Ovra::OvVector<Ovra::utf8string> eventProductNames() const override;
    // The player's "<layoutId>_<group>" record selects the choice; the group's objects in the
    // game layer go, and each named slot of "objects" with a variant of the group is added
    // again, once, so it shows the chosen variant.
    void setProductChoice(const Ovra::utf8string& group, const Ovra::utf8string& choice);

    // ----- The shift (CuvLevelShift.cpp) ---------------------------------------------------
    // The states of a shift, in the order a game-play level passes them: 0 → 1 → 2 → 3 (open,
    // then closed) → 4 → 6 → 7 → 5 → 9 → 8, or 9 → 5 again after an exit-all request.
    enum ShiftState
    {
        ShiftNew = 0,
        ShiftGameStarted = 1,
        ShiftStarting = 2,
        ShiftRunning = 3,
        ShiftClosing = 4,
        ShiftStaffLeaving = 5,
        ShiftWaitingForGuests = 6,
        ShiftPostShift = 7,
        ShiftFinished = 8,
        ShiftWaitingForStaff = 9,
    };
    int getShiftState() const { return m_shiftState; }
    // Scripts may set any state; the steps do not check where they come from.
    void setShiftState(int state) { m_shiftState = state; }
    // The game starts: the carried-over score, the "initScene" and "preShift" animations, the
    // shift start (at once or when "preShift" ends), the "episode" dialog on sub-level 1
    // unless options.dontShowEpisodeDialog, the shift counters reset, and 0 → 1. The card
    // opens the shift: a "preShift" animation (a story told before it) holds still, settled
    // on its first frame, until the card has left its scene, so no speech plays under it.
    void startGame(const Ovra::LuaVar& options);
    // Whether the "preShift" animation still waits for the opening card.
    bool isPreShiftHeld() const { return !m_heldPreShift.expired(); }
    // → 2 and the script's "onShiftStartBegin"; ignored in state 2.
    void shiftStart();
    // Built-in "onShiftStartBegin": the dialog "shift_start" on a game-play level, else
    // straight on to shiftStartEnd.
    virtual void onShiftStartBegin();
    // → 3, the script's "onShiftStartEnd", then the event's "onShiftStart".
    void shiftStartEnd();
    // Built-in "onShiftStartEnd": the shift-start introductions (CuvLevelIntroductions.cpp).
    // What is new in the room (the entertainer, a bigger tray, objects with an introduction
    // text) is recorded in the room's statistics and, from the second shift on, pointed out
    // by a badge; bought decorations are marked owned and announced once per profile.
    virtual void onShiftStartEnd();
    // The time is up: closed, the script's "onShiftClose", then the event's.
    void closeShift();
    // Built-in "onShiftClose": the dialog "shift_close" on a game-play level.
    virtual void onShiftClose();
    // → 7 and the script's "createPostShiftAnimation", which must call onShiftFinish.
    void shiftFinish();
    // → 5 with only the tables clickable on a game-play level; elsewhere onShiftFinishEnd.
    void onShiftFinish();
    // Back to 5 once when an exit-all was requested; else → 8, the analytics and "nextLevel".
    void onShiftFinishEnd();
    // The shift's result into the profile: a new EndLevelInfo, and with countResult (false
    // only for the uncounted last shift) on a won shift the statistics, the unlock, the
    // decoration money, the streaks and the clean-tables streak, on a lost one the streaks.
    // Needs a current player.
    virtual void saveEndLevelInfo(bool countResult);
    // A scripted object's tick that shows it once its "showDelay" ran out while the current
    // level's time runs; scripts call it with the object in the place of self.
    static void mouseTick(Object* object, int dt);

    // The base tick, the score and clock displays, the story auto-skip, the current state's
    // step (game-play levels only), the skip button, the tray's alpha, the event's completion.
    void tick(int elapsedMs) override;
    // States 4, 5, 7, 8 and 9 (not 6, where guests may still be leaving).
    bool hasShiftFinished() const override;
    // From the staff leaving on: states 5 to 9.
    bool isStaffTimeOver() const override { return m_shiftState >= ShiftStaffLeaving; }
    bool shiftstateShiftFinished() const { return m_shiftState == ShiftFinished; }
    virtual bool isShiftStarted() const;
    bool isShiftClosed() const { return m_isShiftClosed; }
    // Not in story mode, and state 3, 4 or 5 or the shift closed. Pauses do not count.
    bool isRunning() const override;
    bool needsToAddLevelTime() const override;
    bool isLevelActive() const override;
    int getEndLevelDelay() const { return m_endLevelDelay; }
    void setEndLevelDelay(int delay) { m_endLevelDelay = delay; }
    bool getAutoStartShift() const { return m_autoStartShift; }
    void setAutoStartShift(bool autoStart) { m_autoStartShift = autoStart; }
    bool getAddLevelTime() const { return m_addLevelTime; }
    void setAddLevelTime(bool add) { m_addLevelTime = add; }
    bool getInputAlwaysEnabled() const { return m_inputAlwaysEnabled; }
    void setInputAlwaysEnabled(bool enabled) { m_inputAlwaysEnabled = enabled; }
    float getEventCompletedTime() const { return m_eventCompletedTime; }
    // The HUD's buttons the shift switches; null while the HUD has none. Without one set, the
    // menu button is the HUD's "menu_button_round".
    Ovra::Button* getMenuButton() const;
    void setMenuButton(const Ovra::SmartPtr<Ovra::Button>& button);
    void setSkipButton(const Ovra::SmartPtr<Ovra::Button>& button);
    // The skip button on and off, fading in and out (CuvLevelStory.cpp).
    virtual void showSkip();
    virtual void hideSkip();

    // ----- Story mode on screen (CuvLevelStory.cpp) ---------------------------------------
    // The pulsing click-to-continue label: after a delay above 300 ms it first fades out and
    // waits the rest; then in over 800 ms, 5 s still, then an endless blink.
    void showClickToContinue(int delayMs);
    void hideClickToContinue();
    // Only the first start dresses the screen (sound when animated, hints hidden, the fade
    // towards 0, the bars in when withBars, the menu button off); nested starts only count.
    void startStory(bool animated, bool withBars) override;
    // Only the end that brings the counter back to 0 undresses it again.
    void endStory(bool animated) override;
    // Where the story fade stands: 1 outside story mode, 0 inside, between while it fades.
    float getStoryFadeAlpha() override;
    Ovra::Sprite* getStoryBarTop() const { return m_storyBarTop.get(); }
    Ovra::Sprite* getStoryBarBottom() const { return m_storyBarBottom.get(); }
    Ovra::Label* getClickToContinueLabel() const { return m_clickToContinueLabel.get(); }
    Ovra::Button* getSkipButton() const { return m_skipButton.get(); }

    // ----- Shift-start introductions (CuvLevelIntroductions.cpp) --------------------------
    // One badge at pos (top-layer coordinates) after step; answers the step the next badge
    // follows, 1150 ms on. A text id without a text makes nothing and answers step.
    Ovra::ModifierPtr addIntroductionEffect(Ovra::PointF pos, const Ovra::utf8string& textId,
                                            const Ovra::ModifierPtr& step);
    // Rows 25 pixels high, top to bottom, each left to right. Not a strict weak ordering:
    // sort only with sortForIntroduction.
    bool introductionOrder(Ovra::GameNode* a, Ovra::GameNode* b) const;
    // The Lua "introductionPos" when truthy; else the picture's centre on the screen less the
    // top layer's.
    Ovra::PointF introductionPosition(Ovra::GameNode* node) const;
    // Where the badge announcing the node stands: on introductionPosition, but under a thing
    // so near the top that a badge on it would reach into the HUD strip, and over one so near
    // the bottom that it would pass the window's edge, so the thing it names stays in sight.
    Ovra::PointF introductionBadgePosition(Ovra::GameNode* node) const;
    // An insertion sort by introductionOrder: well defined whatever the comparison answers.
    void sortForIntroduction(Ovra::OvVector<SpriteExt*>& sprites) const;

    // ----- Input that depends on the shift (CuvLevelPointer.cpp) --------------------------
    // A hero; running or always enabled; no story; only "DIALOG_HINT" and "shift_close"
    // dialogs open; not paused.
    bool isInputEnabled() const override;
    // The base click; then the entertainer unselected and a click on the kitchen floor sends
    // the hero home, facing down (unless the script's "beforeAddWorkTaskOnClick" takes it).
    // A click the tray refused sends him nowhere, and neither does one while input is
    // disabled (a tip's box pausing the level, the opening board): one on an object of the room
    // is refused then. A click on a machine is its own: one it does not take (an unclickable
    // machine hears it through its script) is refused, never a walk home; so is one on a guest
    // the room does not take.
    bool handleObjectClick(const Ovra::MouseMessageData* mouse) override;
    // The kitchen machine shown at the point, clickable or not, the front one first.
    IngredientButton* findMachineAt(float x, float y) const;
    // A click the room cannot take now (the level takes no input, or a board over it takes
    // the click): one on an object, a machine or a guest is refused with the tray's shake, so
    // the player sees it and clicks again once the room runs; one on the floor, nothing.
    void refuseClickOnRoom(float x, float y);
    // The tray takes the pointer before the objects while input is enabled.
    void updateMouseOver(float x, float y) override;
    // Not handled, and the hover stays as it is.
    bool onMouseRightDown(const Ovra::MouseMessageData* mouse) override;
    // Pauses and resumes the looping sounds.
    void onPausedChanged(bool paused) override;
    // 0 until the shift started.
    float getActiveStoryFadeAlpha() override;

    // "CuvLevel" on "Level", with its script interface (CuvLevel_lua.cpp).
    static void registerLuaClass(Ovra::LuaState* state);
    // Fills the class table, its "__getters" and its "__setters".
    static void bindLuaMembers(Ovra::LuaVar& cls);
    // The first customer below the game layer whose group still exists and is not leaving.
    Customer* findStayingCustomer() const;
    // Whether the day's guests have all come and gone: every trigger of a non-empty timetable
    // has fired, no customer is left in the room, and the level's event, if any, is over.
    bool isDayOfGuestsOver() const;

protected:
    // The steps of the initialisation: the story bars, the score display and indicators and
    // the product names.
    //
    // The black story bars just off the screen after the GUI layer, the click-to-continue
    // label and the disabled skip button over the bottom bar (CuvLevelStory.cpp).
    virtual void createStoryBars();
    // The score bar's fill, the score label, then the target and expert feedback
    // (CuvLevelHud.cpp).
    virtual void updateScoreDisplay();
    // The clock ring, its pointer, the blink over the last 15 % and the red ring.
    virtual void updateClock();
    virtual void initScoreIndicators();
    // One crossing of the target or expert score: 0 expert reached, 1 target reached,
    // 2 target lost, 3 expert lost.
    void announceScoreCrossing(int row);
    void updateScoreFeedback();
    // The coin and its trail flying from (x, y) to the bar's filled end after delay ms.
    void flyCoin(float x, float y, int delay);
    // The products this level can make: each "product..." icon of the icon section whose
    // components the ingredient buttons below the game layer supply, then "productSettings".
    virtual void initPossibleProducts();

    // The target and expert scores of the player's room and shift, through the level's
    // multipliers and adders; the maximum at least 1.1 times the expert score.
    void computeTargetScores(const Ovra::LuaVar& desc);
    // The script's initialisation hooks, in their order.
    void runInitializationHooks();
    // Opens the analytics record "level" and writes the level's identity into it.
    void openLevelRecord();

    // The steps of the states that do work each frame.
    void stepShiftState(int dt);
    void stepClosing(int dt);
    void stepWaitingForGuests();
    void stepStaffLeaving();
    // Whether the hero is busy, a story runs or a customer is left: the end waits.
    bool endMustWait() const;
    // Every clickable object below the game layer made unclickable.
    void makeObjectsUnclickable();
    // The current scene's dialogs of that name closed, and a new one of that name opened.
    static void closeDialogs(const Ovra::utf8string& name);
    static void openNamedDialog(const Ovra::utf8string& name);
    // Lets the held "preShift" animation go on once the opening card has left its scene.
    void releasePreShiftAfterCard();
    // A new story fade from where the value stands to the target (CuvLevelStory.cpp).
    std::shared_ptr<Ovra::ModifierAlpha> reaimStoryFade(float target);

    Room* m_currentRoom = nullptr;
    Ovra::SmartPtr<Tray> m_tray;
    int m_targetScore = 0;
    int m_expertScore = 0;
    int m_maximumScore = 0;
    int m_shiftState = 0;
    int m_endLevelDelay = 1000;
    bool m_autoStartShift = true;
    bool m_isShiftClosed = false;
    bool m_addLevelTime = true;
    bool m_inputAlwaysEnabled = false;
    float m_eventCompletedTime = -1.0f;
    // Counts the end-of-level analytics sends.
    int m_angryLeaveCount = 0;
    int m_tableWaitLeaveCount = 0;
    int m_entertainCount = 0;
    int m_combo2PersonCount = 0;
    int m_combo3PersonCount = 0;
    int m_checkoutEcstaticCount = 0;
    int m_checkoutHappyCount = 0;
    int m_checkoutNeutralCount = 0;
    int m_checkoutAnnoyedCount = 0;
    int m_checkoutAngryCount = 0;
    int m_fullOrderAtOnceCount = 0;
    int m_customerChainCount = 0;
    int m_moodNeverDroppedCount = 0;
    int m_compoundQuitCount = 0;
    int m_mouseScoreSum = 0;
    int m_eventScoreSum = 0;
    float m_heroWalkDistance = 0;
    Ovra::SmartPtr<StationaryCharacter> m_cleaner;
    Ovra::SmartPtr<StationaryCharacter> m_entertainer;
    std::shared_ptr<Ovra::ModifierVariableBlink> m_clockBlink;
    std::shared_ptr<Ovra::ModifierAlpha> m_storyFade;
    // The opening card, its scene, and the "preShift" animation paused behind it.
    Ovra::WeakRef<Ovra::Dialog> m_openingCard;
    Ovra::WeakRef<Ovra::Scene> m_openingCardScene;
    std::weak_ptr<TasksAnimation> m_heldPreShift;
    Ovra::OvVector<GridNodeLock> m_gridLocks;
    Ovra::RectF m_kitchenArea{0, 0, 0, 0};
    bool m_exitAllCharactersRequested = false;
    bool m_playEndLevelSound = true;
    ProductList m_productNames;
    Ovra::SmartPtr<Ovra::Button> m_menuButton;
    Ovra::SmartPtr<Ovra::Button> m_skipButton;
    Ovra::SmartPtr<Ovra::Sprite> m_storyBarTop;
    Ovra::SmartPtr<Ovra::Sprite> m_storyBarBottom;
    Ovra::SmartPtr<Ovra::Label> m_clickToContinueLabel;
    // The HUD's parts, bound when the HUD is built.
    Ovra::SmartPtr<EventBar> m_eventBar;
    Ovra::SmartPtr<Ovra::Label> m_scoreValueLabel;
    Ovra::SmartPtr<Ovra::Label> m_scoreTextLabel;
    Ovra::SmartPtr<Ovra::Label> m_targetScoreLabel;
    Ovra::SmartPtr<Ovra::Label> m_expertScoreLabel;
    Ovra::SmartPtr<Ovra::Sprite> m_targetIndicator;
    Ovra::SmartPtr<Ovra::Sprite> m_expertIndicator;
    Ovra::SmartPtr<Ovra::Sprite> m_scoreBar;
    Ovra::SmartPtr<Ovra::Sprite> m_clockFrame;
    Ovra::SmartPtr<Ovra::Sprite> m_clockPointer;
    Ovra::SmartPtr<ThresholdSprite> m_clockRing;
};

// The text with its first "%d" or "%i" (flags and width allowed) replaced by amount and "%%"
// by "%"; any other directive stays as written, so a translated text cannot read arguments
// that were never passed.
Ovra::utf8string formatAmountTemplate(const Ovra::utf8string& text, int amount);

// A variable blink made with the blink's own parameters that blinks the sprite (one of its
// blinking sprites); stored in out and answered. Added to no tree: the owner advances it.
using BlinkRange = Ovra::ModifierVariableBlink::Range;
std::shared_ptr<Ovra::ModifierVariableBlink>
makeModifierVariableBlink(std::shared_ptr<Ovra::ModifierVariableBlink>& out, Ovra::Sprite* sprite,
                          float restAlpha, float blinkAlpha, BlinkRange toBlink, BlinkRange toRest,
                          BlinkRange blinkHold, BlinkRange restHold);

} // namespace Cuv
