// CalendarScene: the build of the sheets and days, the day states, the music, the "played
// before" question and the commands that leave the calendar.
#include "frontend/scenes/CalendarScene.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "frontend/CuvApp.h"
#include "frontend/FrontLookups.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "frontend/scenes/ShopScene.h"
#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "media/SoundManager.h"
#include "media/SoundStream.h"
#include "modifiers/AnimTree.h"
#include "modifiers/ModifierBlink.h"
#include "modifiers/ModifierDelay.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierHost.h"
#include "net/DataGatherer.h"
#include "player/CuvPlayer.h"
#include "player/ShiftStatistics.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/Sprite.h"
#include "screens/SceneManager.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Cuv {

namespace {

// Names the dialog when it is opened and again when it is closed, so both sides must use the same
// text. The same word is also a command in handleCommand(), where it has nothing to do with this
// dialog.
const char* const QuestionName = "NEW_PLAYER";
// The welcome question's pot: this far from the dialog's right edge, half of it from its top.
constexpr float PotInset = 24.0f;
const char* const CalendarMusic = "MUSIC_CUVOLA:music";

// A node of the blueprint as a sprite; null (with one log line) when it cannot be made.
Ovra::SmartPtr<Ovra::Sprite> spriteFromBlueprint(const char* blueprint)
{
    Ovra::SmartPtr<Ovra::Sprite> sprite;
    if (Ovra::theApplication && Ovra::theApplication->getDataManager())
        sprite = Ovra::theApplication->getDataManager()
                     ->createFromBlueprint(blueprint)
                     .dynamicCast<Ovra::Sprite>();
    if (!sprite)
        Ovra::debugLog("Calendar",
                       std::string("the blueprint '") + blueprint + "' makes no sprite: left out");
    return sprite;
}

// Searches at any depth. Null when the node is null, when no child has the name, or when the child
// has another type, so callers can treat a part missing from the blueprint and one of the wrong
// kind alike.
template <typename T> T* descendant(const Ovra::GameNode* node, const char* name)
{
    return node ? dynamic_cast<T*>(node->findChild(name, true)) : nullptr;
}

// Day k sits on sheet (k + 1) / 2, at place (k - 1) % 2 + 1 within it.
int episodeOf(int day)
{
    // Integer division does the grouping: days 1 and 2 give 1, days 3 and 4 give 2. It undoes the
    // day formula in makeSheet() and must change together with it.
    return (day + 1) / 2;
}

} // namespace

Ovra::SmartPtr<Ovra::iRefCountImpl> CalendarScene::_Factory::create(const Ovra::LuaVar& desc)
{
    // A factory made without a manager falls back to the application's. With neither, the scene
    // gets a null manager, which is why askPlayedBefore() tests for one.
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    // Held by a smart pointer before setup() runs, so a reference taken and dropped during the
    // setup cannot destroy the scene. The count lives in the object, so the pointer returned below
    // shares it.
    Ovra::SmartPtr<CalendarScene> scene(new CalendarScene(manager));
    scene->setup(desc);
    return Ovra::SmartPtr<Ovra::iRefCountImpl>(scene.get());
}

CalendarScene::CalendarScene(Ovra::SceneManager* sceneManager) : CuvScene(sceneManager)
{
    setLuaClass("CalendarScene");
}

// Room 1 with shift 3 opens days 1 to 3. Any later room opens all days and room 0 opens none.
bool CalendarScene::isDayUnlocked(const CuvPlayer& player, int day)
{
    return player.unlockedRoom > 1 || (player.unlockedRoom == 1 && day <= player.unlockedShift);
}

// Differs from isDayUnlocked() in the strict comparison: with room 1 and shift 3, days 1 and 2 are
// completed while day 3 is unlocked but not completed. That single day is the one makeSheet()
// highlights.
bool CalendarScene::isDayCompleted(const CuvPlayer& player, int day)
{
    return player.unlockedRoom > 1 || (player.unlockedRoom == 1 && day < player.unlockedShift);
}

// updateDayStates() finds the sheets again by this name, and the days by dayName(), so the names
// are the link between building and updating.
Ovra::utf8string CalendarScene::sheetName(int episode)
{
    return Ovra::utf8string("cal" + std::to_string(episode));
}

Ovra::utf8string CalendarScene::dayName(int episode, int day)
{
    return Ovra::utf8string("day" + std::to_string(episode) + "_" + std::to_string(day));
}

void CalendarScene::build()
{
    CuvScene::build();
    // Closes a question still open under this name, so that a new build does not leave two of
    // them.
    closeDialogNamed(QuestionName);
    CuvPlayer* player = currentPlayer();
    if (!player) {
        Ovra::debugLog("Calendar", "no current player: nothing to show");
        return;
    }
    // A "play" command sent on its own starts this day. A day's switch first replaces it with its
    // own tag.
    m_SelectedDay = player->shiftId != -1 ? player->shiftId : std::min(player->unlockedShift - 1, 4);
    // The old value is saved before the flag is set in the next line. In the other order this
    // visit would count as an earlier one and the announcement would never appear.
    m_CalendarSeenBefore = player->calendarShownSinceShift4;
    player->calendarShownSinceShift4 = true;

    float x = 30.0f;
    // The position moves on in the loop header, so a sheet that cannot be made leaves a gap and
    // the next one keeps its place: 30 for the first, 525 for the second.
    for (int episode = 1; episode <= EpisodeCount; ++episode, x += 495.0f)
        if (const Ovra::SmartPtr<Ovra::Sprite> sheet = makeSheet(*player, episode, x))
            addChild(Ovra::SmartPtr<Ovra::GameNode>(sheet.get()));

    connectCommands(this);
    // Must come after the sheets have been added, since it looks for them among the scene's
    // children.
    updateDayStates();
    playCalendarMusic();
    showGameCompleted();
    if (!player->hasSeenPlayedBeforeQuestion)
        askPlayedBefore(*player);
}

Ovra::SmartPtr<Ovra::Sprite> CalendarScene::makeSheet(const CuvPlayer& player, int episode, float x)
{
    Ovra::SmartPtr<Ovra::Sprite> sheet = spriteFromBlueprint("calendar_item");
    if (!sheet)
        return sheet;
    sheet->setName(sheetName(episode));
    sheet->setX(x);
    sheet->setImage(image("ep" + Ovra::intToString(episode) + ":calendar_scene"));
    if (Ovra::Sprite* picture = descendant<Ovra::Sprite>(sheet.get(), "image"))
        picture->setImage(image("episode_" + Ovra::intToString(episode) + ":calendar_scene"));

    float y = 411.0f;
    // As with the sheets, a day that is left out keeps its row free: the first place is at 411,
    // the second at 483.
    for (int place = 1; place <= DaysPerEpisode; ++place, y += 72.0f) {
        // Sheet 1 holds days 1 and 2, sheet 2 days 3 and 4. For sheet 2 and place 1 this gives 4 -
        // 2 + 1 = 3.
        const int day = 2 * episode - 2 + place;
        const Ovra::SmartPtr<Ovra::Sprite> item = spriteFromBlueprint("calendar_day_item");
        if (!item)
            continue;
        item->setName(dayName(episode, day));
        item->setY(y);
        Ovra::Switch* play = descendant<Ovra::Switch>(item.get(), "play");
        if (!play) {
            Ovra::debugLog("Calendar", "day " + std::to_string(day) + " has no 'play' switch: left out");
            continue;
        }
        play->setCommand("day");
        // The tag carries the day number to handleCommand(), which reads it from the sender. The
        // command is the same for all days.
        play->setTag(day);
        play->setImage(image("play_day" + Ovra::intToString(place) + ":calendar_scene"));
        if (!isDayUnlocked(player, day))
            play->setEnabled(false);
        // True for the day the player has reached and for no other. Once a later room is unlocked,
        // no day is highlighted.
        if (isDayUnlocked(player, day) && !isDayCompleted(player, day)) {
            play->setChecked(true);
            // An additive copy drawn right after the switch pulses over it.
            const Ovra::SmartPtr<Ovra::Sprite> glow(
                new Ovra::Sprite(static_cast<const Ovra::Sprite&>(*play)));
            // The copy was taken after the image and the checked state were set, so it matches the
            // switch as shown. It starts invisible, at the lower end of the blink from 0 to 0.3.
            glow->setBlendMode(1);
            glow->setAlpha(0.0f);
            if (Ovra::GameNode* parent = play->getParent()) {
                parent->addChild(Ovra::SmartPtr<Ovra::GameNode>(glow.get()));
                Ovra::GameNode::moveInFrontOf(glow.get(), play);
            }
            if (Ovra::GameNode* selected = item->findChild("day_selected", true))
                selected->setVisible(true);
            // The group belongs to the scene and not to the day item, which is not yet part of the
            // sheet at this point.
            Ovra::addAnimationGroup(this, Ovra::utf8string())
                ->add(Ovra::makeModifierBlink(Ovra::SmartPtr<Ovra::GameNode>(glow.get()), 0.0f, 0.3f, 600,
                                              600, 0, 0, 0));
        }
        sheet->adoptChild(item.get());
    }
    return sheet;
}

void CalendarScene::updateDayStates()
{
    CuvPlayer* player = currentPlayer();
    if (!player)
        return;
    for (int day = 1; day <= EpisodeCount * DaysPerEpisode; ++day) {
        const int episode = episodeOf(day);
        Ovra::GameNode* sheet = findChild(sheetName(episode), false);
        Ovra::GameNode* item = sheet ? sheet->findChild(dayName(episode, day), false) : nullptr;
        // Days or sheets left out by makeSheet() are not found here and are skipped.
        if (!item)
            continue;
        if (auto* play = descendant<Ovra::Switch>(item, "play"))
            play->setEnabled(isDayUnlocked(*player, day));
        auto* star = descendant<Ovra::Sprite>(item, "star");
        auto* mouse = descendant<Ovra::Sprite>(item, "mouse");
        // Both parts go back to their basic state first, so a day that is not completed shows no
        // star whatever an earlier call had set.
        if (star)
            star->setVisible(false);
        if (mouse)
            mouse->setVisible(true);
        if (!isDayCompleted(*player, day))
            continue;
        const ShiftStatistics& stats = player->getShiftStats(1, day);
        // Levels count from 1 and frames from 0, so level 3 shows frame 2. Level 0 has no frame
        // and leaves the star hidden.
        if (star && stats.completedLevel != 0) {
            star->setVisible(true);
            star->setFrame(stats.completedLevel - 1);
        }
        if (!mouse)
            continue;
        if (!stats.foundMouse)
            mouse->setFrame(0);
        // The tag remembers what the last call showed, 1 for a found mouse. A new animation starts
        // when that differs from the statistics, so repeated calls do not replay it.
        if ((mouse->getTag() == 1) != stats.foundMouse) {
            // An animation still running on the mouse would change its frame at the same time as
            // the new one.
            Ovra::GameNode::removeAllModifiers(mouse);
            const Ovra::SmartPtr<Ovra::Sprite> target(mouse);
            const Ovra::ModifierPtr delay =
                Ovra::addAnimationGroup(this, Ovra::utf8string())->add(Ovra::makeModifierDelay(400));
            delay->add(Ovra::ModifierFrame::create(target, 80, 1, stats.foundMouse ? 0 : 1));
        }
        // Has to follow the comparison above, which needs the old value.
        mouse->setTag(stats.foundMouse ? 1 : 0);
    }
}

void CalendarScene::playCalendarMusic()
{
    Ovra::SoundManager* sounds = Ovra::SoundManager::current();
    Ovra::ResourceManager* resources = Ovra::currentResourceManager();
    if (!sounds || !resources)
        return;
    const std::shared_ptr<Ovra::SoundStream> stream = resources->getStream(CalendarMusic);
    // During a crossfade the incoming stream is the one that will be heard. Comparing with the
    // outgoing one would start the calendar music again while it is already fading in.
    const std::shared_ptr<Ovra::SoundStream>& latest =
        sounds->isCrossfading() ? sounds->getIncomingStream() : sounds->getCurrentStream();
    if (stream && stream != latest)
        sounds->playMusic(1000, 1.0f, 700, stream, 300);
}

void CalendarScene::askPlayedBefore(CuvPlayer& player)
{
    // Set before the dialog is made, so the player is not asked again even if the dialog cannot be
    // created.
    player.hasSeenPlayedBeforeQuestion = true;
    const Ovra::SmartPtr<DialogYesNo> question = makeYesNoDialog(QuestionName, "NEW_PLAYER_HEADER", this);
    Ovra::LuaState* state = getLuaObject().getState();
    if (!question || !state)
        return;
    // The Lua functions may live longer than the scene. The weak reference lets a late answer do
    // nothing, and it avoids a cycle in which the dialog's handlers keep the scene alive.
    const Ovra::WeakRef<CalendarScene> weak(this);
    const auto handler = [state, weak](bool playedBefore) {
        Ovra::pushFunction(state, std::function<void()>([weak, playedBefore] {
                               if (const Ovra::SmartPtr<CalendarScene> scene = weak.lock())
                                   scene->answerPlayedBefore(playedBefore);
                           }));
        // pushFunction() leaves the function on the Lua stack. The variable takes it from there,
        // which also leaves the stack as it was.
        Ovra::LuaVar function(state);
        function.popFromStack();
        return function;
    };
    question->setYes(handler(true));
    question->setNo(handler(false));

    Ovra::SceneManager* manager = getSceneManager();
    Ovra::Scene* scene = manager ? manager->getCurrentScene() : nullptr;
    // Without a manager or a current scene the calendar opens the question itself.
    if (!scene)
        scene = this;
    scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(question.get()));

    // The pot stands in the top right corner, beside the header and above the message: the
    // header stops short of it, so neither text runs under it.
    const Ovra::SmartPtr<Ovra::Sprite> pot(
        new Ovra::Sprite(std::floor(question->getWidth() - PotInset), PotInset * 0.5f, image("pot:gamescene")));
    pot->setAnchorAlignment(2);
    question->addChild(Ovra::SmartPtr<Ovra::GameNode>(pot.get()));
    // The pot must have its anchor by now, since its left edge is read here. With that edge at 536
    // and the header at 40, the header may be 536 - 12 - 40 = 484 wide. The lower limit of 0
    // covers a dialog too narrow for both.
    if (Ovra::Label* header = question->getHeaderLabel())
        header->setMaxWidth(std::max(0.0f, pot->getTopLeft().x - PotInset * 0.5f - header->getX()));
}

void CalendarScene::answerPlayedBeforeYes()
{
    answerPlayedBefore(true);
}

void CalendarScene::answerPlayedBeforeNo()
{
    answerPlayedBefore(false);
}

void CalendarScene::answerPlayedBefore(bool playedBefore)
{
    if (Ovra::theApplication && Ovra::theApplication->getDataGatherer()) {
        Ovra::LuaVar retention = Ovra::theApplication->getDataGatherer()->getSessionData("retention_data");
        // The answer is added to a table that already exists. Without one it is dropped, but the
        // question still closes.
        if (retention.isTable())
            retention["played_before"] = playedBefore;
    }
    closeDialogNamed(QuestionName);
}

void CalendarScene::handleCommand(const Ovra::utf8string& command, Ovra::GameNode* sender)
{
    if (command == "day") {
        // Without a sender there is no tag to read, so no day can be chosen and nothing starts.
        if (!sender)
            return;
        m_SelectedDay = sender->getTag();
        // Goes through the command again and not straight to playSelectedDay(), so both ways of
        // starting a day take the same path.
        handleCommand("play", this);
    } else if (command == "play") {
        playSelectedDay();
    } else if (command == "exit") {
        if (CuvApp* app = theCuvApp())
            app->showQuitMessage();
    } else if (command == "shop") {
        openShop();
    } else if (command == "CHANGE_PLAYER" || command == "NEW_PLAYER") {
        // Both commands mean that another player may be current, so the calendar is entered afresh
        // instead of being updated in place.
        showCurrentPlayer();
    }
}

void CalendarScene::playSelectedDay()
{
    // The level is set before the game scene is entered at the end of this method, so that the
    // scene finds the chosen day.
    if (CuvPlayer* player = currentPlayer())
        player->setLevel(1, m_SelectedDay, 1);
    // Fades from the present volume, which may be below full during an earlier fade. Starting from
    // a fixed value could make the music jump.
    if (Ovra::SoundManager* sounds = Ovra::SoundManager::current(); sounds && sounds->getCurrentStream())
        sounds->fadeActiveStream(1000, sounds->getCurrentStream()->getVolume(), 0.0f);
    // The animation tree is held weakly and may be gone, and the animation may not be running. In
    // both cases there is nothing to cancel.
    if (const std::shared_ptr<Ovra::AnimTree> tree = Ovra::modifierHost().animTree.lock())
        if (const Ovra::ModifierPtr cliffhanger = tree->findAnimation("cliffhangerAnimation"))
            Ovra::AnimTree::cancelAnimation(cliffhanger);
    enterScene("game", "gameTransition");
}

void CalendarScene::openShop()
{
    // The cast gives null when no scene was entered or it is of another class, and then there is
    // no button to show.
    if (auto* shop = dynamic_cast<ShopScene*>(enterScene("shop")))
        shop->showBackButton();
}

void CalendarScene::showCurrentPlayer()
{
    enterScene("calendar");
}

void CalendarScene::registerLuaClass(Ovra::LuaState* state)
{
    // The base class must exist in the Lua state before a class can be derived from it. The test
    // keeps it from being registered twice when another scene has already done so.
    if (!Ovra::hasLuaClass("CuvScene", state))
        CuvScene::registerLuaClass(state);
    Ovra::createLuaClass("CalendarScene", state, "CuvScene");
}

} // namespace Cuv
