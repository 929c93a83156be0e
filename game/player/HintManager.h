// HintManager: the one service through which game objects and scripts show hints. For now it
// decides whether a hint may open, keeps the dialog it made (shown nowhere yet) and records
// every request, so callers can be checked; arrows and the pending queue come later.
#pragma once

#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"

#include <memory>
#include <vector>

namespace Ovra {
class GameNode;
class Sprite;
} // namespace Ovra

namespace Cuv {

class DialogHint;

class HintManager
{
public:
    // Option bits of a hint dialog; the default set is 319.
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

    // One call as it was made.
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
    };
    struct RemoveCall
    {
        Ovra::utf8string id;
        bool animated = false;
        bool neverShowAgain = false;
    };

    HintManager();
    ~HintManager();

    // Null unless the text "HINT_" + id exists and, unless the settings are ignored, there is
    // a current player who may see the hint; otherwise a new hint dialog for the id, kept
    // here and shown nowhere yet.
    DialogHint* openHint(const Ovra::utf8string& hintId, const Ovra::PointF& offset, Ovra::Sprite* subject,
                         Ovra::GameNode* target, unsigned flags, int tip, const Ovra::utf8string& dialogId,
                         bool ignorePlayerSettings);
    // Takes away the arrows shown for the id; none are placed yet, so nothing was removed.
    bool removeArrowsById(const Ovra::utf8string& id, bool animated, bool neverShowAgain);

    const std::vector<OpenCall>& openCalls() const { return m_openCalls; }
    const std::vector<RemoveCall>& removeCalls() const { return m_removeCalls; }
    const std::vector<Ovra::SmartPtr<DialogHint>>& dialogs() const { return m_dialogs; }

private:
    std::vector<OpenCall> m_openCalls;
    std::vector<RemoveCall> m_removeCalls;
    std::vector<Ovra::SmartPtr<DialogHint>> m_dialogs;
};

// The game's one hint manager, made when the game registers its classes; null before that.
HintManager* hintManager();
// Makes the game's hint manager when there is none yet (a new one after resetHintManager).
HintManager* createHintManager();
// The application's hint manager becomes the game's one, the accessor's answer.
void setHintManager(std::shared_ptr<HintManager> manager);
void resetHintManager();

} // namespace Cuv
