// DialogPlayerSelect: the rows, their refresh, selection, adding, the removal question and OK.
#include "frontend/dialogs/DialogPlayerSelect.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "frontend/FrontLookups.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "lua/LuaClass.h"
#include "lua/LuaConvert.h"
#include "lua/LuaWrapper.h"
#include "lua/ObjectFactory.h"
#include "saves/PlayerManager.h"
#include "scene/SceneHost.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <algorithm>
#include <cmath>

namespace Cuv {

namespace {

// Zero without a player manager, so callers see an empty list. A positive count therefore proves
// that the manager exists, which refreshList and onNameButtonClicked rely on when they use it
// unchecked.
int profileCount()
{
    const Ovra::PlayerManager* players = playerManager();
    return players ? static_cast<int>(players->getPlayers().size()) : 0;
}

} // namespace

DialogPlayerSelect::DialogPlayerSelect(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogPlayerSelect");
}

DialogPlayerSelect::~DialogPlayerSelect()
{
    m_border.reset();
    m_removeButton.reset();
    m_addButton.reset();
    for (auto& label : m_nameLabels)
        label.reset();
    for (auto& button : m_nameButtons)
        button.reset();
}

// Prefers the dialog's own manager and falls back to the active one; null when there is no manager
// or it has no scene.
Ovra::Scene* DialogPlayerSelect::currentScene() const
{
    Ovra::SceneManager* manager = getSceneManager() ? getSceneManager() : Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

// Builds every row from the same two descriptions, one for the button and one for its label. An
// early return leaves the remaining entries null, which is why the other methods test each row
// before using it.
void DialogPlayerSelect::makeRows(const Ovra::LuaVar& desc)
{
    const Ovra::LuaVar buttonDesc = desc.isTable() ? Ovra::LuaVar(Ovra::LuaTableRef(desc, "nameButton").toLuaVar())
                                                   : Ovra::LuaVar();
    const Ovra::LuaVar labelDesc = desc.isTable() ? Ovra::LuaVar(Ovra::LuaTableRef(desc, "nameLabel").toLuaVar())
                                                  : Ovra::LuaVar();
    Ovra::ObjectFactory* factory = Ovra::hostObjectFactory();
    if (!buttonDesc.isTable() || !labelDesc.isTable() || !factory) {
        Ovra::debugLog("Dialog", "player list '" + getName().bytes() + "' lacks nameButton or nameLabel: no rows");
        return;
    }
    const float spacing = static_cast<float>(Ovra::LuaTableRef(desc, "buttonSpacing").toNumber());
    // Rounded down to a whole pixel: a width of 401 gives 200, not 200.5.
    const float centreX = std::floor(0.5f * getWidth());
    Ovra::LuaState* state = getLuaObject().getState();
    for (int row = 0; row < RowCount; ++row) {
        Ovra::SmartPtr<Ovra::Button> button = factory->createAs<Ovra::Button>(buttonDesc);
        Ovra::SmartPtr<Ovra::Label> label = factory->createAs<Ovra::Label>(labelDesc);
        if (!button || !label) {
            Ovra::debugLog("Dialog", "player list '" + getName().bytes() +
                                         "': nameButton or nameLabel makes no button or label");
            return;
        }
        m_nameButtons[row] = button;
        addComponent(Ovra::SmartPtr<Ovra::GameNode>(button.get()), true);
        button->setX(centreX);
        // Rows are offset from the blueprint's own y: with y 50 and a spacing of 40, row 2 lands
        // at 130.
        button->setY(button->getY() + static_cast<float>(row) * spacing);
        Ovra::LuaTableRef entry = button->getCommandCallback();
        if (state && entry.table().isTable()) {
            // The button passes itself; anything else clicks no row.
            std::function<void(Ovra::Button*)> call = [weak = Ovra::WeakRef<DialogPlayerSelect>(this)](Ovra::Button* b) {
                // The dialog holds the button and the button holds this callback, so a strong
                // reference would form a cycle and keep both alive. Locking also keeps the dialog
                // alive during the click; once it is gone, the click does nothing.
                if (const Ovra::SmartPtr<DialogPlayerSelect> dialog = weak.lock())
                    dialog->onNameButtonClicked(b);
            };
            if (Ovra::pushWrapper(state, std::move(call)))
                entry.popAssign();
        }
        m_nameLabels[row] = label;
        // As a child of the button, the label moves with its row and needs no offset of its own.
        button->addChild(Ovra::SmartPtr<Ovra::GameNode>(label.get()));
    }
}

// The order matters: the base setup creates the children looked up here, and the rows and border
// must exist before refreshList fills and places them.
void DialogPlayerSelect::setup(const Ovra::LuaVar& desc)
{
    Dialog::setup(desc);
    updateBackground();
    makeRows(desc);
    // The cast gives null for a missing child and for one of another class alike, and later uses
    // check for it.
    m_addButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_ADD", true)));
    m_removeButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_REMOVE", true)));
    bindButtonHandler(this, "BUTTON_ADD", &DialogPlayerSelect::onAdd);
    bindButtonHandler(this, "BUTTON_REMOVE", &DialogPlayerSelect::onRemove);
    const bool hasOk = bindButtonHandler(this, "BUTTON_OK", &DialogPlayerSelect::onOk) != nullptr;
    m_border = Ovra::SmartPtr<Ovra::Sprite>(dynamic_cast<Ovra::Sprite*>(findChild("BORDER", true)));
    // A missing part is only logged; the dialog goes on with what it has.
    if (!m_addButton || !m_removeButton || !hasOk || !m_border)
        Ovra::debugLog("Dialog", "player list '" + getName().bytes() +
                                     "' lacks BUTTON_ADD, BUTTON_REMOVE, BUTTON_OK or BORDER of the right class");
    refreshList();
}

void DialogPlayerSelect::build()
{
    CuvDialog::build();
    startShowFade();
}

// Brings labels, border, selection and buttons in line with the manager's list, so it must run
// after every change to that list. With three profiles, rows 0 to 2 get names and the rest are
// blanked; profiles beyond RowCount are not shown.
void DialogPlayerSelect::refreshList()
{
    Ovra::PlayerManager* players = playerManager();
    const int count = profileCount();
    for (int row = std::min(count, RowCount); row < RowCount; ++row)
        if (m_nameLabels[row])
            m_nameLabels[row]->setText(Ovra::utf8string());
    for (int row = 0; row < std::min(count, RowCount); ++row) {
        const std::shared_ptr<Ovra::AbstractPlayer>& profile = players->getPlayers()[row];
        if (m_nameLabels[row])
            m_nameLabels[row]->setText(profile->getName());
        // Compares the objects, not the names. If no shown row holds the current profile, the
        // border and the selected index stay as they were.
        if (profile != players->getCurrentPlayer())
            continue;
        if (m_border && m_nameButtons[row]) {
            m_border->setVisible(true);
            // First child: drawn behind the row's label.
            Ovra::GameNode::insertAsFirstChild(m_border.get(), m_nameButtons[row].get());
        }
        m_selectedIndex = row;
    }
    // With no profile the loop above selects nothing, so the old selection has to be cleared here.
    if (count == 0) {
        if (m_border)
            m_border->setVisible(false);
        m_selectedIndex = NoProfile;
    }
    if (m_addButton)
        m_addButton->setEnabled(count < RowCount);
    if (m_removeButton)
        m_removeButton->setEnabled(count > 0);
}

// Handles a click on any row, filled or empty. The loop visits all rows because the ones not
// clicked must be enabled again; a button that belongs to no row just enables them all.
void DialogPlayerSelect::onNameButtonClicked(Ovra::Button* button)
{
    if (m_border)
        m_border->setVisible(true);
    const int count = profileCount();
    for (int row = 0; row < RowCount; ++row) {
        Ovra::Button* each = m_nameButtons[row].get();
        if (!each)
            continue;
        if (each != button) {
            each->setEnabled(true);
            continue;
        }
        // An empty row acts as Add: with two profiles, a click on row 3 opens the name dialog and
        // leaves the selected index alone.
        if (row >= count) {
            onAdd();
            continue;
        }
        m_selectedIndex = row;
        // The label holds the name refreshList wrote, and the manager selects by name. The choice
        // takes effect at once, before OK.
        if (m_nameLabels[row])
            playerManager()->selectPlayer(m_nameLabels[row]->getText());
        if (m_border)
            Ovra::GameNode::insertAsFirstChild(m_border.get(), each);
    }
}

// Shared by Add and by the removal of the last profile. It opens nothing when there is no scene or
// the dialog cannot be made.
void DialogPlayerSelect::openNameDialog()
{
    Ovra::Scene* scene = currentScene();
    if (!scene)
        return;
    if (Ovra::Dialog* made = scene->createDialog("new_player"))
        scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(made));
}

void DialogPlayerSelect::onAdd()
{
    // Repeats the limit that disables the Add button, so a call by another route cannot go past
    // RowCount either.
    if (profileCount() >= RowCount)
        return;
    openNameDialog();
}

// Removes nothing itself: it opens the question and leaves the work to the Yes callback, so any
// other answer changes nothing.
void DialogPlayerSelect::onRemove()
{
    Ovra::Scene* scene = currentScene();
    const Ovra::SmartPtr<DialogYesNo> question =
        makeYesNoDialog("CTEXT_REMOVE_PLAYER", "CTEXT_REMOVE_PLAYER_HEADER", scene);
    if (!question)
        return;
    Ovra::LuaState* state = getLuaObject().getState();
    Ovra::LuaTableRef yes = question->yes();
    if (state && yes.table().isTable()) {
        // The question is held weakly because its own Yes entry stores this callback, and the list
        // because it may close first. Both must still exist for the removal to run.
        std::function<void()> call = [weak = Ovra::WeakRef<DialogPlayerSelect>(this),
                                      asked = Ovra::WeakRef<DialogYesNo>(question.get())] {
            const Ovra::SmartPtr<DialogPlayerSelect> dialog = weak.lock();
            const Ovra::SmartPtr<DialogYesNo> q = asked.lock();
            if (dialog && q)
                dialog->removeSelected(q.get());
        };
        if (Ovra::pushWrapper(state, std::move(call)))
            yes.popAssign();
    }
    scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(question.get()));
}

// Runs when Yes is chosen. A replacement is made current before the old profile is removed, then
// the rows are rebuilt from the shortened list.
void DialogPlayerSelect::removeSelected(DialogYesNo* question)
{
    Ovra::PlayerManager* players = playerManager();
    const int count = profileCount();
    const int filledRows = std::min(count, RowCount);
    // Before the first refresh found the current player (or with no profile) no row is
    // selected: there is nothing to read, so nothing is removed.
    if (!players || m_selectedIndex < 0 || m_selectedIndex >= filledRows || !m_nameLabels[m_selectedIndex]) {
        Ovra::debugLog("Dialog", "player list '" + getName().bytes() + "': no selected profile to remove (row " +
                                     std::to_string(m_selectedIndex) + ")");
        if (question)
            question->close();
        return;
    }
    // Taken as a copy, since refreshList rewrites the label while the name is still in use.
    const Ovra::utf8string name = m_nameLabels[m_selectedIndex]->getText();
    const std::shared_ptr<Ovra::AbstractPlayer>& current = players->getCurrentPlayer();
    if (current && current->getName().bytes() == name.bytes()) {
        // The profile below becomes current, or the one above when the last one goes.
        ++m_selectedIndex;
        // With three profiles and row 2 selected, the index becomes 3 and falls back to 1, the row
        // above. With a single profile it becomes -1 and no replacement is selected.
        if (m_selectedIndex >= count)
            m_selectedIndex = count - 2;
        // Read from the list: below the fifth row there is no label to read.
        if (m_selectedIndex >= 0)
            players->selectPlayer(players->getPlayers()[m_selectedIndex]->getName());
    }
    players->removePlayer(name);
    // Also corrects the index: after removing row 0 of three it stands at 1, but the new current
    // profile has moved up to row 0.
    refreshList();
    if (question)
        question->close();
    // The game needs a profile, so removing the last one leads straight to naming a new one.
    if (profileCount() == 0)
        openNameDialog();
}

void DialogPlayerSelect::onOk()
{
    // Closing may drop the last other reference, and the dialog is still passed to the scene
    // afterwards.
    const Ovra::SmartPtr<DialogPlayerSelect> keep(this);
    Ovra::Scene* scene = currentScene();
    close();
    // The profile was already selected by the row click; this tells the scene to act on it, once
    // the dialog has been closed.
    if (scene)
        scene->handleCommand("CHANGE_PLAYER", this);
}

void DialogPlayerSelect::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class must exist before a class is derived from it; registering it on demand
    // makes the order of registration calls irrelevant.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogPlayerSelect", state, "CuvDialog");
}

} // namespace Cuv
