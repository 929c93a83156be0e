// HintManager: whether a hint may open, the dialogs it keeps and the record of requests.
#include "player/HintManager.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "frontend/DialogHint.h"
#include "player/Player.h"

#include <memory>

namespace Cuv {

namespace {

// Returns a reference to the pointer itself, so the create, set and reset functions below all
// change the one instance. It is made on the first call and starts out empty.
std::shared_ptr<HintManager>& theHintManager()
{
    static std::shared_ptr<HintManager> manager;
    return manager;
}

bool hintTextExists(const Ovra::utf8string& hintId)
{
    // With no application there is no text data, so every hint counts as missing and openHint
    // gives null.
    const Ovra::DataManager* data =
        Ovra::theApplication ? Ovra::theApplication->getDataManager().get() : nullptr;
    return data && data->hasText("HINT_" + hintId);
}

} // namespace

HintManager::HintManager() = default;
HintManager::~HintManager() = default;

DialogHint* HintManager::openHint(const Ovra::utf8string& hintId, const Ovra::PointF& offset,
                                  Ovra::Sprite* subject, Ovra::GameNode* target, unsigned flags, int tip,
                                  const Ovra::utf8string& dialogId, bool ignorePlayerSettings)
{
    // Recorded ahead of the checks, so a refused request also shows up in openCalls().
    m_openCalls.push_back({hintId, offset, subject, target, flags, tip, dialogId, ignorePlayerSettings});
    if (!hintTextExists(hintId))
        return nullptr;
    if (!ignorePlayerSettings) {
        const Player* player = Player::getCurrent();
        if (!player || !player->mayShowHint(hintId))
            return nullptr;
    }
    Ovra::SmartPtr<DialogHint> dialog(new DialogHint());
    dialog->setHintId(hintId);
    // The caller gets a bare pointer; this entry keeps the dialog alive once the local pointer
    // goes out of scope.
    m_dialogs.push_back(dialog);
    return dialog.get();
}

bool HintManager::removeArrowsById(const Ovra::utf8string& id, bool animated, bool neverShowAgain)
{
    // The request is only recorded, and false tells the caller that nothing was taken away.
    m_removeCalls.push_back({id, animated, neverShowAgain});
    return false;
}

HintManager* hintManager()
{
    return theHintManager().get();
}

HintManager* createHintManager()
{
    // An existing manager is kept along with its records, so repeated calls are harmless.
    if (!theHintManager())
        theHintManager() = std::make_shared<HintManager>();
    return theHintManager().get();
}

void setHintManager(std::shared_ptr<HintManager> manager)
{
    theHintManager() = std::move(manager);
}

void resetHintManager()
{
    theHintManager().reset();
}

} // namespace Cuv
