// DialogNameInput: setup, show, the name's acceptance and the cancel.
#include "frontend/dialogs/DialogNameInput.h"

#include "app/Application.h"
#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "frontend/FrontLookups.h"
#include "frontend/dialogs/DialogYesNo.h"
#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "media/SoundManager.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationWave.h"
#include "player/CuvPlayer.h"
#include "saves/GameSettings.h"
#include "saves/PlayerManager.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "widgets/Button.h"
#include "widgets/LabelInput.h"
#include "widgets/Switch.h"

#include <algorithm>
#include <numbers>

namespace Cuv {

namespace {

// Asks for a new profile's name and difficulty, and creates the profile when the name is accepted.
// setup binds the field and the buttons, and build raises the volume after noting the old levels,
// starts the animations and picks the middle difficulty. Return in the field and a click on OK
// both lead to onReturn, which either keeps the dialog open or stores the profile, closes and
// tells the scene. cancel puts back the volumes that build noted, so it relies on build having
// run.
const char* const kSwitches[] = {"D0", "D1", "D2"};

// Stores a function calling action on the dialog in the node's Lua entry; the dialog is held
// weakly, as bindButtonHandler does.
void bindEntry(DialogNameInput* dialog, Ovra::GameNode* node, const char* entry, void (DialogNameInput::*action)())
{
    // The function is stored in the node's Lua table, so a node without one is left unbound.
    Ovra::LuaVar& table = node->getLuaObject();
    Ovra::LuaState* state = table.getState();
    if (!table.isTable() || !state)
        return;
    std::function<void()> call = [weak = Ovra::WeakRef<DialogNameInput>(dialog), action] {
        // The locked reference keeps the dialog alive until the action returns.
        if (const Ovra::SmartPtr<DialogNameInput> target = weak.lock())
            (target.get()->*action)();
    };
    Ovra::LuaTableRef ref(table, entry);
    if (Ovra::pushWrapper(state, std::move(call)))
        ref.popAssign();
}

// A circling move of radius 6 around the node's place, kept to one axis.
std::shared_ptr<Ovra::ModifierLocationWave> makeWave(Ovra::Sprite* note, int periodMs, bool horizontal)
{
    // The angle runs from 0 to a full turn around the note's place at this moment, so the note
    // must already be laid out.
    auto wave = std::make_shared<Ovra::ModifierLocationWave>(
        DialogNameInput::NoteWaveRadius, DialogNameInput::NoteWaveRadius, 0.0f, 2.0f * std::numbers::pi_v<float>,
        periodMs, periodMs, -1, Ovra::PointF{note->getX(), note->getY()});
    // Each wave writes one coordinate only, so two waves on one note, with different periods, do
    // not overwrite each other.
    wave->setApplyX(horizontal);
    wave->setApplyY(!horizontal);
    wave->setClient(Ovra::SmartPtr<Ovra::GameNode>(note));
    return wave;
}

} // namespace

DialogNameInput::DialogNameInput(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogNameInput");
}

DialogNameInput::~DialogNameInput()
{
    m_nameInput.reset();
}

Ovra::Scene* DialogNameInput::currentScene() const
{
    Ovra::SceneManager* manager = getSceneManager() ? getSceneManager() : Ovra::SceneManager::active();
    return manager ? manager->getCurrentScene() : nullptr;
}

void DialogNameInput::focusName()
{
    if (m_nameInput)
        m_nameInput->setFocused(true);
}

void DialogNameInput::setup(const Ovra::LuaVar& desc)
{
    Dialog::setup(desc);
    m_nameInput = Ovra::SmartPtr<Ovra::LabelInput>(dynamic_cast<Ovra::LabelInput*>(findChild("INPUT_NAME", true)));
    auto* ok = dynamic_cast<Ovra::Button*>(findChild("BUTTON_OK", true));
    auto* cancelButton = dynamic_cast<Ovra::Button*>(findChild("BUTTON_CANCEL", true));
    // Only logs: setup goes on with what was found, and each later use tests its pointer.
    if (!m_nameInput || !ok || !cancelButton)
        Ovra::debugLog("Dialog", "name dialog '" + getName().bytes() +
                                     "' lacks INPUT_NAME, BUTTON_OK or BUTTON_CANCEL of the right class");
    if (m_nameInput) {
        // These are events of the field and not clicks, so they go through bindEntry and not
        // bindButtonHandler.
        bindEntry(this, m_nameInput.get(), "textChanged", &DialogNameInput::textChanged);
        bindEntry(this, m_nameInput.get(), "onReturn", &DialogNameInput::onReturn);
    }
    if (ok) {
        bindButtonHandler(this, "BUTTON_OK", &DialogNameInput::onReturn);
        // No text change has happened yet, so the start state is set here; textChanged takes over
        // from then on.
        if (m_nameInput && m_nameInput->getText().bytes().empty())
            ok->setEnabled(false);
    }
    Ovra::PlayerManager* players = playerManager();
    // With a profile to fall back on, cancelling is allowed and the layout stays as the blueprint
    // has it.
    if (players && !players->getPlayers().empty()) {
        if (cancelButton)
            bindButtonHandler(this, "BUTTON_CANCEL", &DialogNameInput::cancel);
        return;
    }
    // The first profile cannot be refused: OK stands alone under the field.
    if (cancelButton)
        cancelButton->setObsolete(true);
    if (ok && m_nameInput) {
        ok->setX(m_nameInput->getX());
        ok->setAnchorAlignment(1);
    }
}

void DialogNameInput::addNoteAnimations()
{
    Ovra::Scene* scene = currentScene();
    if (!scene)
        return;
    // The group belongs to the scene and not to the dialog, so without a scene there is no
    // animation.
    const std::shared_ptr<Ovra::ModifierGroup> group = Ovra::addAnimationGroup(scene, "");
    for (int n = 1; n <= 4; ++n) {
        // A missing note is skipped; the later ones keep their own periods.
        auto* note = dynamic_cast<Ovra::Sprite*>(findChild("NOTE" + std::to_string(n), true));
        if (!note)
            continue;
        // Note 1 has the base periods. Note 4 is three steps shorter vertically and three steps
        // longer horizontally, so the notes drift apart.
        const int vertical = NoteVerticalMs - NoteVerticalStepMs * (n - 1);
        const int horizontal = NoteHorizontalMs + NoteHorizontalStepMs * (n - 1);
        group->add(Ovra::ModifierFrame::create(Ovra::SmartPtr<Ovra::Sprite>(note), NoteFrameMs, -1, 0));
        group->add(makeWave(note, horizontal, true));
        group->add(makeWave(note, vertical, false));
    }
    if (auto* birds = dynamic_cast<Ovra::Sprite*>(findChild("AUDIO_BIRDS", true)))
        group->add(Ovra::ModifierFrame::create(Ovra::SmartPtr<Ovra::Sprite>(birds), BirdsFrameMs, -1, 0));
}

void DialogNameInput::build()
{
    CuvDialog::build();
    if (Ovra::SoundManager* sounds = Ovra::SoundManager::current()) {
        // Noted before the change below, since cancel needs the levels from before the dialog.
        m_savedSoundVolume = sounds->getSoundVolume();
        m_savedMusicVolume = sounds->getMusicVolume();
        Ovra::LuaState* state = getLuaObject().getState();
        // Without a Lua state the default counts as 0, which leaves the volume as it is.
        const float music = state ? static_cast<float>(state->getGlobal("defaultMusicVolume").toNumber()) : 0.0f;
        const float sound = state ? static_cast<float>(state->getGlobal("defaultSoundVolume").toNumber()) : 0.0f;
        // Raises but does not lower: a saved 0 with a default of 0.5 becomes 0.5, and a saved 0.8
        // stays 0.8.
        sounds->setMusicVolume(std::max(m_savedMusicVolume, music));
        sounds->setSoundVolume(std::max(m_savedSoundVolume, sound));
    }
    addNoteAnimations();
    startShowFade();
    focusName();
    // Picked in advance, so that onReturn finds a difficulty even when the player touches none.
    if (auto* medium = dynamic_cast<Ovra::Switch*>(findChild("D1", true)))
        medium->setChecked(true);
    for (const char* name : kSwitches) {
        auto* toggle = dynamic_cast<Ovra::Switch*>(findChild(name, true));
        if (!toggle)
            continue;
        bindButtonHandler(this, name, &DialogNameInput::onDifficultyClicked);
        // D0 pairs with LABEL_D0, and so on; the label is null when there is no such sprite.
        auto* label = dynamic_cast<Ovra::Sprite*>(findChild(Ovra::utf8string("LABEL_") + name, true));
        toggle->setExtraLabel(Ovra::SmartPtr<Ovra::Sprite>(label));
    }
}

// Focus returns to the field on press and on release, so a click elsewhere in the dialog does not
// stop the typing.
bool DialogNameInput::onMouseLeftDown(const Ovra::MouseMessageData* data)
{
    focusName();
    return CuvDialog::onMouseLeftDown(data);
}

bool DialogNameInput::onMouseLeftUp(const Ovra::MouseMessageData* data)
{
    focusName();
    return Dialog::onMouseLeftUp(data);
}

void DialogNameInput::textChanged()
{
    auto* ok = dynamic_cast<Ovra::Button*>(findChild("BUTTON_OK", true));
    if (!ok || !m_nameInput)
        return;
    // Works on a copy, so the spaces stay in the field while the player types. Text of spaces
    // alone leaves the button off.
    Ovra::utf8string name = m_nameInput->getText();
    ok->setEnabled(!name.trimWhitespace(true).empty());
}

// Undoes the raise made in build. Nothing has been saved by then, as the settings are written only
// in onReturn.
void DialogNameInput::cancel()
{
    if (Ovra::SoundManager* sounds = Ovra::SoundManager::current()) {
        sounds->setSoundVolume(m_savedSoundVolume);
        sounds->setMusicVolume(m_savedMusicVolume);
    }
    close();
}

void DialogNameInput::onReturn()
{
    if (!m_nameInput)
        return;
    // Closing and the scene's command may drop the last reference.
    const Ovra::SmartPtr<DialogNameInput> keep(this);
    // Trimmed as in textChanged, so the stored name has no outer spaces.
    Ovra::utf8string name = m_nameInput->getText();
    name.trimWhitespace(true);
    Ovra::PlayerManager* players = playerManager();
    // The return key does not pass through the OK button, so an empty name has to be refused here
    // as well.
    if (name.empty() || !players) {
        focusName();
        return;
    }
    Ovra::Scene* scene = currentScene();
    // Compared after trimming, so a taken name with a space added is still found. The dialog stays
    // open for another try.
    if (players->hasPlayer(name)) {
        if (const Ovra::SmartPtr<DialogYesNo> box =
                makeMessageDialog("yes_no", "CTEXT_PLAYER_EXISTS", "CTEXT_PLAYER_EXISTS_HEADER", scene))
            scene->openDialog(Ovra::SmartPtr<Ovra::Dialog>(box.get()));
        focusName();
        return;
    }
    const std::shared_ptr<Ovra::GameSettings>& settings = Ovra::theApplication->getSettings();
    Ovra::SoundManager* sounds = Ovra::SoundManager::current();
    // With the name accepted, the volumes now playing, including the raise from build, become the
    // saved settings.
    if (settings && sounds) {
        settings->setSoundVolume(sounds->getSoundVolume());
        settings->setMusicVolume(sounds->getMusicVolume());
        settings->save();
    }
    const auto profile = std::make_shared<CuvPlayer>(name);
    // The list must be tested before the insert, after which it is no longer empty.
    if (players->getPlayers().empty())
        players->setCurrentPlayer(profile);
    players->insertPlayer(profile, 0);
    profile->setRevision(players->getRevision(name));
    // Selected before the difficulty is written, because the loop below writes to the current
    // player.
    players->selectPlayer(name);
    // The position in kSwitches is the stored value: D2 checked gives 2. The first checked switch
    // ends the search, and with none checked the profile keeps its own value.
    for (int digit = 0; digit < 3; ++digit) {
        auto* toggle = dynamic_cast<Ovra::Switch*>(findChild(kSwitches[digit], true));
        if (toggle && toggle->isChecked()) {
            if (auto* current = dynamic_cast<Player*>(players->getCurrentPlayer().get()))
                current->difficulty = digit;
            break;
        }
    }
    // Comes after the difficulty is set, so that the choice is saved with the profile.
    players->save();
    if (scene)
        if (const Ovra::SmartPtr<Ovra::Dialog> select = scene->findDialog("player_select"))
            select->close();
    // Closed before the scene gets its command. The scene was looked up earlier, and the reference
    // held in keep leaves this dialog valid as the sender.
    close();
    if (scene)
        scene->handleCommand("NEW_PLAYER", this);
}

void DialogNameInput::registerLuaClass(Ovra::LuaState* state)
{
    // Makes sure the parent class is there, as the new class names it as its base.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogNameInput", state, "CuvDialog");
}

} // namespace Cuv
