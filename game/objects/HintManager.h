// HintManager: the one service through which game objects and scripts show hints. It decides
// whether a hint may open, holds back dialog hints that cannot show yet (one shows per frame
// once they can), and keeps the bobbing hint arrows it placed until they are removed.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/WeakRef.h"
#include "core/utf8string.h"
#include "loop/iTask.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"

#include <memory>
#include <vector>

namespace Ovra {
class Dialog;
class GameNode;
class LuaState;
class Sprite;
} // namespace Ovra

namespace Cuv {

class SpriteExt;

class HintManager : public Ovra::iTask, public Ovra::BaseObject, public Ovra::LuaObject
{
public:
    using _Factory = Ovra::SharedFactoryOf<HintManager>;

    // Option bits of a hint dialog, which the dialog keeps and obeys; the default set is 319.
    enum Flags : unsigned
    {
        ShowButton = 0x001,
        BlockInputToLevel = 0x002,
        UnblockInputToSubject = 0x004,
        SubjectCountsForIsInside = 0x008,
        SelfCountsForIsInside = 0x010,
        CloseOnClickSubject = 0x020,
        CloseOnClickAnywhere = 0x040,
        CloseOnClickInside = 0x080,
        OnlyDuringGamePlay = 0x100,
        DefaultFlags = 0x13F,
    };

    // Which way a hint arrow points; it hangs on that side of its position.
    enum eHintArrowType
    {
        ArrowUp = 0,
        ArrowDown = 1,
        ArrowLeft = 2,
        ArrowRight = 3,
    };

    // A dialog hint asked for while it could not show.
    struct PendingHint
    {
        Ovra::utf8string hintId;
        Ovra::WeakRef<Ovra::Sprite> subject;
        Ovra::WeakRef<Ovra::GameNode> target;
        Ovra::PointF offset;
        unsigned flags = DefaultFlags;
        int tip = 8;
        Ovra::utf8string dialogId = "hint";
    };

    // One request to openHint as it was made, and whether its text and the player let it
    // through to the showing.
    struct OpenCall
    {
        Ovra::utf8string hintId;
        Ovra::PointF offset;
        Ovra::Sprite* subject = nullptr;
        Ovra::GameNode* target = nullptr;
        unsigned flags = 0;
        int tip = 0;
        Ovra::utf8string dialogId;
        bool ignorePlayerSettings = false;
        bool accepted = false;
    };
    // How many of the latest requests are kept.
    static constexpr int kOpenCallsKept = 32;

    HintManager();
    // Every listed arrow goes at once, without recording anything; the queue is dropped.
    ~HintManager() override;

    // Null unless the text "HINT_" + id exists and, unless the player settings are ignored,
    // there is a current player who may see the hint; then as showHintDialog.
    Ovra::Dialog* openHint(const Ovra::utf8string& hintId, const Ovra::PointF& offset, Ovra::Sprite* subject,
                           Ovra::GameNode* target, unsigned flags, int tip, const Ovra::utf8string& dialogId,
                           bool ignorePlayerSettings);
    // Null while the player's showHints or the "usehints" setting is off; queued (once per id)
    // and null while a hint cannot show now; otherwise the dialog made from the blueprint
    // dialogId in the current scene, placed at (x, y) (relative to the target when there is
    // one; with a subject, by the target when that is a sprite, else by the subject), opened,
    // announced to the scene as the command hintId, with the open sound. A dialog the
    // blueprint makes that is no hint dialog (iHintDialog) is dropped unopened.
    Ovra::Dialog* showHintDialog(const Ovra::utf8string& hintId, Ovra::Sprite* subject,
                                 Ovra::GameNode* target, unsigned flags, int tip,
                                 const Ovra::utf8string& dialogId, float x, float y);
    // False while a hint dialog ("DIALOG_HINT") is in the current scene, while the left button
    // is held (the click ends where it was aimed), and with onlyDuringGamePlay while a level
    // exists that is not running or is paused.
    bool canShowHintNow(bool onlyDuringGamePlay) const;
    // Shows the first queued hint once it can: at most one per frame, in the order asked.
    void run(int elapsedMs) override;

    // A new bobbing arrow named hintId at (x, y) in the target's coordinates (its hint-arrow
    // point when both are 0), child of the target, else of the level, else of the scene.
    // Null when the player may not see it. A placed arrow counts as seen.
    SpriteExt* addArrow(const Ovra::utf8string& hintId, Ovra::GameNode* target, float x, float y, int type,
                        bool ignorePlayerSettings);
    // Shrinks the arrow away (or drops it at once) and takes it off the list; always true.
    bool removeArrow(SpriteExt* arrow, bool animated);
    // Removes the arrows named id (all when id is empty); with neverShowAgain a non-empty id
    // that matched goes on the player's never-show list. Whether any matched.
    bool removeArrowsById(const Ovra::utf8string& id, bool animated, bool neverShowAgain);
    bool hasArrow(const Ovra::utf8string& id) const;
    bool hasArrows() const { return !m_arrows.empty(); }

    // The latest requests, oldest first (for diagnostics: who asked for which hint, how);
    // the pointers are for identity only and never followed.
    const std::vector<OpenCall>& openCalls() const { return m_openCalls; }
    const Ovra::OvVector<PendingHint>& getPendingHints() const { return m_pendingHints; }
    const Ovra::OvVector<Ovra::SmartPtr<SpriteExt>>& getArrows() const { return m_arrows; }

    // The tip or arrow type of that exact name; fallback for any other.
    static int tipByName(const Ovra::utf8string& name, int fallback);
    static int arrowTypeByName(const Ovra::utf8string& name, int fallback);

    // "HintManager" on "LuaObject": openHint, placeArrow, removeArrows, hasArrow, hasArrows,
    // canShowHintNow.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::OvVector<PendingHint> m_pendingHints;
    Ovra::OvVector<Ovra::SmartPtr<SpriteExt>> m_arrows;
    std::vector<OpenCall> m_openCalls;
};

// The game's one hint manager; null before createHintManager and after resetHintManager.
HintManager* hintManager();
std::shared_ptr<HintManager> sharedHintManager();
// Makes the game's hint manager when there is none yet (a new one after resetHintManager).
HintManager* createHintManager();
// The application's hint manager becomes the game's one, the accessor's answer.
void setHintManager(std::shared_ptr<HintManager> manager);
void resetHintManager();

} // namespace Cuv
