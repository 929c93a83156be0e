// HintManager: whether a hint may open, the queue of held-back dialog hints and the arrows.
#include "objects/HintManager.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "input/InputHandler.h"
#include "modifiers/InstantModifiers.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationWave.h"
#include "modifiers/ModifierScale.h"
#include "objects/Object.h"
#include "objects/iHintDialog.h"
#include "player/Player.h"
#include "saves/GameSettings.h"
#include "scene/Dialog.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "sprites/Animation.h"
#include "sprites/Effects.h"
#include "sprites/PlaySound.h"
#include "sprites/SpriteExt.h"
#include "widgets/Label.h"
#include "world/Level.h"

#include <algorithm>
#include <cstring>

namespace Cuv {

using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// The holder is a local static, built on first use, and is returned by reference so that create,
// set and reset can replace the manager in place.
std::shared_ptr<HintManager>& theHintManager()
{
    static std::shared_ptr<HintManager> manager;
    return manager;
}

const Ovra::DataManager* dataManager()
{
    // Null without an application, so callers test the result before looking up texts.
    return Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
}

Ovra::Scene* currentScene()
{
    Ovra::SceneManager* manager = Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

// The player's showHints and the "usehints" setting: checked even when the player's other
// settings are ignored.
bool hintsSwitchedOn()
{
    // What is missing does not block: without a current player, or without an application or
    // settings, that test counts as hints being on.
    if (const Player* player = Player::getCurrent(); player && !player->showHints)
        return false;
    const Ovra::GameSettings* settings =
        Ovra::theApplication ? Ovra::theApplication->getSettings().get() : nullptr;
    return !settings || settings->getUseHints();
}

// A name's position is the tip value handed on to placeAt, so the order matters: "auto" stands at
// 8, the default tip of a PendingHint.
const char* const kTipNames[] = {"topLeft", "topRight", "bottomLeft", "bottomRight", "left",
                                 "right",   "top",      "bottom",     "auto",        "none"};
// In the order of eHintArrowType, because the position found is used as the type.
const char* const kArrowTypeNames[] = {"up", "down", "left", "right"};

// The array's length is deduced, so an added name is searched without further changes. The same
// word can give different numbers: "left" is 4 among the tips and 2 among the arrow types.
template <std::size_t N> int indexByName(const char* const (&names)[N], const utf8string& name, int fallback)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<int>(i);
    return fallback;
}

constexpr float kArrowSwing = 8.0f;
constexpr float kFullTurn = 6.283185f;
constexpr int kArrowSwingMs = 600;
constexpr int kArrowShrinkMs = 300;

} // namespace

HintManager::HintManager() : iTask("HintManager")
{
    // Must be the name under which registerLuaClass creates the class, or the object would not
    // find its Lua methods.
    setLuaClass("HintManager");
}

HintManager::~HintManager()
{
    // Each arrow was also handed to a parent node as a child, so letting go of the list alone
    // would not take it off the screen.
    for (const SmartPtr<SpriteExt>& arrow : m_arrows)
        if (arrow)
            arrow->setObsolete(true);
}

int HintManager::tipByName(const utf8string& name, int fallback)
{
    return indexByName(kTipNames, name, fallback);
}

int HintManager::arrowTypeByName(const utf8string& name, int fallback)
{
    return indexByName(kArrowTypeNames, name, fallback);
}

Ovra::Dialog* HintManager::openHint(const utf8string& hintId, const Ovra::PointF& offset,
                                    Ovra::Sprite* subject, Ovra::GameNode* target, unsigned flags, int tip,
                                    const utf8string& dialogId, bool ignorePlayerSettings)
{
    // Making room before the push keeps the log at 32 entries: the 33rd request drops the first.
    if (m_openCalls.size() >= kOpenCallsKept)
        m_openCalls.erase(m_openCalls.begin());
    // Logged before the checks, so refused requests appear too, with accepted left at its default
    // of false. Queued hints shown later by run do not pass here and are not logged a second time.
    m_openCalls.push_back({hintId, offset, subject, target, flags, tip, dialogId, ignorePlayerSettings});
    const Ovra::DataManager* data = dataManager();
    if (!data || !data->hasText("HINT_" + hintId))
        return nullptr;
    if (!ignorePlayerSettings) {
        const Player* player = Player::getCurrent();
        if (!player || !player->mayShowHint(hintId))
            return nullptr;
    }
    // Accepted means handed on: showHintDialog may still queue the hint or answer null.
    m_openCalls.back().accepted = true;
    return showHintDialog(hintId, subject, target, flags, tip, dialogId, offset.x, offset.y);
}

Ovra::Dialog* HintManager::showHintDialog(const utf8string& hintId, Ovra::Sprite* subject,
                                          Ovra::GameNode* target, unsigned flags, int tip,
                                          const utf8string& dialogId, float x, float y)
{
    // Tested ahead of the queue, so nothing is queued while hints are off. A queued hint passes
    // here again when its turn comes, and is dropped if hints were switched off meanwhile.
    if (!hintsSwitchedOn())
        return nullptr;
    if (!canShowHintNow((flags & OnlyDuringGamePlay) != 0)) {
        // Only the id is compared: a second request for a waiting hint is dropped even if its
        // target or offset differs, and the first one's values stay.
        const bool queued = std::any_of(m_pendingHints.begin(), m_pendingHints.end(),
                                        [&](const PendingHint& p) { return p.hintId == hintId; });
        // The offset is stored as given, before the target's location is added, so the place is
        // worked out from where the target stands when the hint finally shows.
        if (!queued)
            m_pendingHints.pushBack(PendingHint{hintId, Ovra::WeakRef<Ovra::Sprite>(subject),
                                                Ovra::WeakRef<Ovra::GameNode>(target), {x, y}, flags, tip,
                                                dialogId});
        return nullptr;
    }
    if (target) {
        // Both exactly 0 means no offset was given; (0, 5) is used as it stands.
        if (x == 0.0f && y == 0.0f)
            if (const auto* sprite = dynamic_cast<const SpriteExt*>(target)) {
                const Ovra::PointF at = sprite->getHintDialogPosition();
                x = at.x;
                y = at.y;
            }
        // From here x and y are screen coordinates: an offset of (10, -20) on a target at (300,
        // 200) gives (310, 180). Without a target they are taken as they came.
        const Ovra::PointF global = target->getScreenLocation();
        x += global.x;
        y += global.y;
    }
    Ovra::Scene* scene = currentScene();
    SmartPtr<Ovra::Dialog> dialog;
    iHintDialog* hint = nullptr;
    if (scene) {
        Ovra::Dialog* made = scene->createDialog(dialogId);
        hint = dynamic_cast<iHintDialog*>(made);
        if (hint)
            dialog = SmartPtr<Ovra::Dialog>(made);
        else if (made)
            // Listed by the scene but of the wrong class: it must not linger there unopened.
            scene->removeDialog(made);
    }
    if (hint) {
        hint->setHintId(hintId);
        dialog->modal = false;
        hint->setSubject(subject);
        // The subject is tested for null first, since otherwise a hint about nothing would match a
        // level with nothing selected.
        if (subject && currentLevel &&
            static_cast<Ovra::Sprite*>(currentLevel->getSelectedObject()) == subject)
            currentLevel->cancelSelectedObject();
        const Ovra::DataManager* data = dataManager();
        if (Ovra::Label* header = hint->getHeaderLabel(); header && data)
            header->setText(data->getText("HINT_HEAD"));
        // Direct calls and queued hints reach this without the text check of openHint; an empty id
        // leaves the dialog's text alone.
        if (!hintId.empty() && data)
            hint->setHintText(data->getText("HINT_" + hintId));
        // A box about a subject stands by the target it points at (the guest a tip on a machine
        // speaks of), while clicks still count on the subject; one about nothing hangs at its point.
        hint->setPlacedBy(subject ? dynamic_cast<Ovra::Sprite*>(target) : nullptr);
        hint->placeAt(x, y, tip);
        hint->setFlags(flags);
        // Opened last, once id, subject, texts, place and flags are set, so the dialog does not
        // appear half filled in.
        scene->openDialog(dialog);
    }
    if (scene)
        scene->handleCommand(hintId, dialog.get());
    playSound("SOUND_HINT_OPEN:sound", 1.0f, 0.0f, 1.0f);
    // The local reference ends here; the caller gets a borrowed pointer that lasts as long as the
    // scene keeps the dialog, or null when none was made.
    return dialog.get();
}

bool HintManager::canShowHintNow(bool onlyDuringGamePlay) const
{
    // A level held by a pause (the pause menu, another hint) counts as not running.
    if (onlyDuringGamePlay && currentLevel && (!currentLevel->isRunning() || currentLevel->getPauseCounter() > 0))
        return false;
    // A click under way ends on what it was aimed at: a box opened under it would pause the
    // level and take the release.
    const Ovra::Application* app = Ovra::theApplication;
    if (app && app->getInputHandler() && app->getInputHandler()->isLeftButtonDown())
        return false;
    Ovra::Scene* scene = currentScene();
    // One hint dialog at a time: while one is open, further requests are queued and run waits.
    return !(scene && scene->findDialog("DIALOG_HINT"));
}

void HintManager::run(int /*elapsedMs*/)
{
    if (m_pendingHints.empty())
        return;
    // Only the front entry is examined. If it waits for game play, the entries behind it wait too,
    // even those without that flag, which keeps the order asked.
    if (!canShowHintNow((m_pendingHints.front().flags & OnlyDuringGamePlay) != 0))
        return;
    // The entry leaves the queue before the showing, which may queue it again.
    const PendingHint hint = m_pendingHints.front();
    m_pendingHints.erase(m_pendingHints.begin());
    // The strong references keep both nodes alive during the showing. One that died while the hint
    // was queued comes back null and counts as not given.
    const SmartPtr<Ovra::Sprite> subject = hint.subject.lock();
    const SmartPtr<Ovra::GameNode> target = hint.target.lock();
    showHintDialog(hint.hintId, subject.get(), target.get(), hint.flags, hint.tip, hint.dialogId, hint.offset.x,
                   hint.offset.y);
}

SpriteExt* HintManager::addArrow(const utf8string& hintId, Ovra::GameNode* target, float x, float y, int type,
                                 bool ignorePlayerSettings)
{
    Player* player = Player::getCurrent();
    // Unlike openHint, a missing player does not refuse the arrow, and an arrow without an id
    // skips the player's list.
    if (!ignorePlayerSettings && !hintId.empty() && player && !player->mayShowHint(hintId))
        return nullptr;
    // Applies even when ignorePlayerSettings is set.
    if (!hintsSwitchedOn())
        return nullptr;
    if (x == 0.0f && y == 0.0f)
        if (const auto* sprite = dynamic_cast<const SpriteExt*>(target)) {
            // The sprite's anchor is taken off its arrow point to get the child's location: point
            // (40, 10) with anchor (20, 30) gives (20, -20).
            const Ovra::PointF at = sprite->getHintArrowPosition();
            x = at.x - sprite->getAnchor().x;
            y = at.y - sprite->getAnchor().y;
        }
    SmartPtr<SpriteExt> arrow(new SpriteExt());
    arrow->setLocation(x, y);
    // The name is the key by which hasArrow and removeArrowsById find the arrow again.
    arrow->setName(hintId);
    arrow->getDefaultAnimation().setFrameTime(100);
    arrow->setDefaultSection("default");
    arrow->setBaseAnimation("HINT_ARROW");

    const bool vertical = type == ArrowUp || type == ArrowDown;
    // The wave is centred on the arrow's own location. It has the same swing of 8 for both axes,
    // and the switches below choose the one it moves along.
    auto wave = std::make_shared<Ovra::ModifierLocationWave>(kArrowSwing, kArrowSwing, 0.0f, kFullTurn,
                                                             kArrowSwingMs, kArrowSwingMs, -1,
                                                             Ovra::PointF{x, y});
    wave->setClient(SmartPtr<Ovra::GameNode>(arrow.get()));
    wave->setApplyX(!vertical);
    wave->setApplyY(vertical);
    // Without a group the arrow is still placed, but stands still.
    if (const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addSceneAnimationGroup(utf8string()))
        group->add(wave);

    struct TypeSettings
    {
        const char* animation;
        int anchor;
        bool flipVertical;
        bool flipHorizontal;
    };
    // Rows follow eHintArrowType. Two drawings serve four directions: "VER" unflipped is down and
    // "HOR" unflipped is right, while up and left are their mirror images.
    static const TypeSettings kTypes[] = {
        {"VER", Ovra::Anchor::Top, true, false},
        {"VER", Ovra::Anchor::Bottom, false, false},
        {"HOR", Ovra::Anchor::Left, false, true},
        {"HOR", Ovra::Anchor::Right, false, false},
    };
    // The range test keeps the index inside the table; a type of -1 takes the ArrowDown row.
    const TypeSettings& settings = kTypes[type >= ArrowUp && type <= ArrowRight ? type : ArrowDown];
    arrow->playNamedAnimation(settings.animation, -1, Animation::Stay, Animation::noFrameTime, false);
    arrow->setAnchorAlignment(settings.anchor);
    if (settings.flipVertical)
        arrow->setFlipVertical(true);
    if (settings.flipHorizontal)
        arrow->setFlipHorizontal(true);

    m_arrows.pushBack(arrow);
    // Of the switches only popIn is set, so the arrow grows from nothing without delay and stays.
    Effects::pop(arrow.get(), 0, 0, false, true, false, false);
    if (target)
        target->addChild(SmartPtr<Ovra::GameNode>(arrow.get()));
    else if (currentLevel)
        currentLevel->addChild(SmartPtr<Ovra::GameNode>(arrow.get()));
    else if (Ovra::Scene* scene = currentScene())
        scene->addChild(SmartPtr<Ovra::GameNode>(arrow.get()));
    // Recorded at placing, not at removal, and also when the player settings were ignored for this
    // call.
    if (!hintId.empty() && player)
        player->setNeverShowHint(hintId);
    playSound("SOUND_HINT_OPEN:sound", 1.0f, 0.0f, 1.0f);
    return arrow.get();
}

bool HintManager::removeArrow(SpriteExt* arrow, bool animated)
{
    if (!arrow)
        return true;
    // Holds the arrow through the call, since the list may have its last other reference.
    const SmartPtr<SpriteExt> kept(arrow);
    const SmartPtr<Ovra::GameNode> node(arrow);
    // Null both for an immediate removal and when no group can be had, so an arrow that cannot
    // shrink still goes at once.
    const std::shared_ptr<Ovra::ModifierGroup> group =
        animated ? Ovra::addSceneAnimationGroup(utf8string()) : nullptr;
    // The order matters: the arrow is marked obsolete after the 300 ms shrink, otherwise it would
    // vanish before it could be seen shrinking.
    if (group)
        group->add(Ovra::makeModifierScale(node, 0.0f, kArrowShrinkMs))->add(Ovra::makeModifierObsolete(node));
    else
        arrow->setObsolete(true);
    // The arrow leaves the list right away, so hasArrow no longer finds it while it is still
    // shrinking. Nothing is left to remove when removeArrowsById has already erased it.
    m_arrows.removeValue(kept);
    return true;
}

bool HintManager::removeArrowsById(const utf8string& id, bool animated, bool neverShowAgain)
{
    bool matched = false;
    for (auto it = m_arrows.begin(); it != m_arrows.end();) {
        if (*it && (id.empty() || (*it)->getName() == id)) {
            const SmartPtr<SpriteExt> arrow = *it;
            // Erased here, before removeArrow takes the value off the list itself: its removal
            // during the loop would invalidate the iterator. The local reference keeps the arrow
            // alive meanwhile.
            it = m_arrows.erase(it);
            removeArrow(arrow.get(), animated);
            matched = true;
        } else
            ++it;
    }
    // Clearing all arrows with an empty id records nothing, and neither does an id that matched no
    // arrow.
    if (neverShowAgain && matched && !id.empty())
        if (Player* player = Player::getCurrent())
            player->setNeverShowHint(id);
    return matched;
}

bool HintManager::hasArrow(const utf8string& id) const
{
    // An empty id finds just unnamed arrows here, whereas for removeArrowsById it stands for all.
    return std::any_of(m_arrows.begin(), m_arrows.end(),
                       [&](const SmartPtr<SpriteExt>& arrow) { return arrow && arrow->getName() == id; });
}

HintManager* hintManager()
{
    // Borrowed: the pointer may dangle after setHintManager or resetHintManager. Code that must
    // outlast those takes sharedHintManager.
    return theHintManager().get();
}

std::shared_ptr<HintManager> sharedHintManager()
{
    return theHintManager();
}

HintManager* createHintManager()
{
    // Repeated calls answer the same manager and leave its queue and arrows untouched.
    if (!theHintManager())
        theHintManager() = std::make_shared<HintManager>();
    return theHintManager().get();
}

void setHintManager(std::shared_ptr<HintManager> manager)
{
    // The former manager is destroyed if nobody else shares it, which also removes its arrows.
    // Passing null amounts to resetHintManager.
    theHintManager() = std::move(manager);
}

void resetHintManager()
{
    theHintManager().reset();
}

} // namespace Cuv
