// DialogSettings: set-up from the stored options, the volume bars, the live volumes with their
// test sound, OK and the close that restores the stored volumes.
#include "frontend/dialogs/DialogSettings.h"

#include "app/Application.h"
#include "core/Clock.h"
#include "core/DebugLog.h"
#include "core/WeakRef.h"
#include "lua/LuaClass.h"
#include "lua/LuaWrapper.h"
#include "media/Sound.h"
#include "media/SoundManager.h"
#include "player/Player.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "saves/GameSettings.h"
#include "saves/PlayerManager.h"
#include "scene/SceneHost.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"
#include "window/GameWindow.h"

#include <cmath>
#include <string>

namespace Cuv {

namespace {

// Fills the options dialog from the stored settings, lets the sliders change the live volumes and
// writes the choices back on OK. Set-up gives the sliders their values before it attaches their
// handlers, which pass later values to the sound manager and leave the settings alone. onOk stores
// first and closes last, and close copies the stored volumes to the sound manager, so one path
// keeps the new volumes after OK and undoes them after Cancel. The dialog holds no pointers to its
// controls but finds them by name, and a lookup that fails skips its step.
Ovra::GameSettings* settings()
{
    return Ovra::theApplication ? Ovra::theApplication->getSettings().get() : nullptr;
}

// Null without an application, a player manager or a current player, and also when the current
// player is not a Cuv::Player, so callers test the result.
Player* settingsPlayer()
{
    if (!Ovra::theApplication || !Ovra::theApplication->getPlayerManager())
        return nullptr;
    return dynamic_cast<Player*>(Ovra::theApplication->getPlayerManager()->getCurrentPlayer().get());
}

// The position in this array is the difficulty value: onOk stores the index of the ticked switch,
// so reordering the names would change what saved values mean.
const char* const kDifficultySwitches[] = {"D0", "D1", "D2"};

} // namespace

DialogSettings::DialogSettings(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    // Must match the name given to createLuaClass in registerLuaClass.
    setLuaClass("DialogSettings");
}

DialogSettings::~DialogSettings() = default;

// A child of the wrong type counts as missing, as the cast turns it into null. Set-up uses this
// reporting lookup; the code that runs later calls findChild directly and stays silent.
template <typename T> T* DialogSettings::part(const char* name)
{
    T* found = dynamic_cast<T*>(findChild(name, true));
    if (!found)
        noteMissing(name);
    return found;
}

void DialogSettings::noteMissing(const char* name)
{
    // The flag is not reset, so the log names the first missing control and no later one.
    if (m_reportedMissing)
        return;
    m_reportedMissing = true;
    Ovra::debugLog("Dialog", "settings dialog '" + getName().bytes() + "' lacks " + name +
                                 " of its class; its steps are skipped");
}

// A clock given by setClock wins and is not owned, so it must outlive the dialog. The choice is
// made at each call, so it may be set after set-up.
Ovra::iClock& DialogSettings::clock() const
{
    if (m_clock)
        return *m_clock;
    return Ovra::theApplication ? Ovra::theApplication->getClock() : Ovra::steadyClock();
}

void DialogSettings::setup(const Ovra::LuaVar& desc)
{
    // The lookups below search for children by name, so the base handles the blueprint first.
    Dialog::setup(desc);
    Ovra::GameSettings* stored = settings();
    // The window as it really is: a full-screen wish the window system did not grant shows
    // unticked, so OK then stores what the player sees.
    const Ovra::GameWindow* window = Ovra::hostWindow();
    // The && belongs to the last branch: with no window the stored wish decides, and with no
    // settings either the switch is unticked.
    const bool fullscreen = window ? window->isShownFullscreen() : stored && stored->isFullscreen();
    const struct
    {
        const char* control;
        const char* label;
        bool checked;
    } switches[] = {
        {"SWITCH_SHOWHINTS", "LABEL_SHOWHINTS", stored && stored->getUseHints()},
        {"SWITCH_FULLSCREEN", "LABEL_FULLSCREEN", fullscreen},
    };
    for (const auto& each : switches)
        if (Ovra::Switch* control = part<Ovra::Switch>(each.control)) {
            // A missing label is passed on as null, and the switch still gets its checked state.
            control->setExtraLabel(Ovra::SmartPtr<Ovra::Sprite>(part<Ovra::Sprite>(each.label)));
            control->setChecked(each.checked);
        }

    Ovra::Slider* music = part<Ovra::Slider>("SLIDER_MUSICVOL");
    Ovra::Slider* effects = part<Ovra::Slider>("SLIDER_FXVOL");
    const struct
    {
        const char* bar;
        Ovra::Slider* slider;
    } bars[] = {{"YELLOW_BACK_1", music}, {"YELLOW_BACK_2", effects}};
    // The bar joins the knob's parent directly before the knob, so the knob is drawn over the
    // bar's end. A knob without a parent offers no place to move to.
    for (const auto& each : bars) {
        Ovra::Sprite* bar = part<Ovra::Sprite>(each.bar);
        if (bar && each.slider && each.slider->getKnob() && each.slider->getKnob()->getParent())
            Ovra::GameNode::moveBehind(bar, each.slider->getKnob());
    }

    // The values go in before the handlers, so set-up changes no live volume.
    if (effects && stored)
        effects->setValue(stored->getSoundVolume());
    if (music && stored)
        music->setValue(stored->getMusicVolume());
    const struct
    {
        Ovra::Slider* slider;
        void (DialogSettings::*handler)();
    } handlers[] = {{effects, &DialogSettings::onFxVolumeChanged},
                    {music, &DialogSettings::onMusicVolumeChanged}};
    for (const auto& each : handlers) {
        // The handler is stored as a field of the slider's Lua table, so a slider without a table
        // is passed over.
        if (!each.slider || !each.slider->getLuaObject().isTable())
            continue;
        Ovra::LuaState* state = each.slider->getLuaObject().getState();
        // The slider's table keeps this function, so a strong reference would let the dialog's own
        // child hold the dialog alive. The lock keeps the dialog alive for the length of one call
        // and does nothing once it is gone.
        std::function<void()> call = [weak = Ovra::WeakRef<DialogSettings>(this), handler = each.handler] {
            if (const Ovra::SmartPtr<DialogSettings> dialog = weak.lock())
                ((*dialog).*handler)();
        };
        // pushWrapper leaves the function on the Lua stack and popAssign takes it off again, so
        // the assignment may run only after a successful push.
        if (state && Ovra::pushWrapper(state, std::move(call)))
            Ovra::LuaTableRef(each.slider->getLuaObject(), "valueChanged").popAssign();
    }

    // A difficulty outside 0 to 2 names no switch.
    if (const Player* player = settingsPlayer())
        if (player->difficulty >= 0 && player->difficulty <= 2)
            if (Ovra::Switch* control = part<Ovra::Switch>(kDifficultySwitches[player->difficulty]))
                control->setChecked(true);
    for (const char* name : kDifficultySwitches)
        if (Ovra::Switch* control = part<Ovra::Switch>(name))
            control->setExtraLabel(
                Ovra::SmartPtr<Ovra::Sprite>(part<Ovra::Sprite>(("LABEL_" + std::string(name)).c_str())));

    if (!bindButtonHandler(this, "BUTTON_OK", &DialogSettings::onOk))
        noteMissing("BUTTON_OK");
    // close is virtual, so the call through the base's member pointer still reaches
    // DialogSettings::close and Cancel restores the volumes.
    if (!bindButtonHandler(this, "BUTTON_CANCEL", &CuvDialog::close))
        noteMissing("BUTTON_CANCEL");
}

void DialogSettings::build()
{
    // Clipped before the show starts, so the bars do not first appear at full length.
    updateVolumeBars();
    CuvDialog::build();
    startShowFade();
}

void DialogSettings::updateVolumeBars()
{
    const struct
    {
        const char* bar;
        const char* slider;
    } bars[] = {{"YELLOW_BACK_1", "SLIDER_MUSICVOL"}, {"YELLOW_BACK_2", "SLIDER_FXVOL"}};
    for (const auto& each : bars) {
        auto* bar = dynamic_cast<Ovra::Sprite*>(findChild(each.bar, true));
        auto* slider = dynamic_cast<Ovra::Slider*>(findChild(each.slider, true));
        if (!bar || !slider || !slider->getKnob())
            continue;
        // The knob's x is the only part that changes while dragging, so the visible piece grows as
        // the knob moves right.
        bar->setClipRect(Ovra::RectF{bar->getX(), bar->getY(), slider->getKnob()->getX(), bar->getHeight()});
    }
}

int DialogSettings::testSoundNumber(float value, float maxValue)
{
    // Single precision at each step, as the steps of the sound names were tuned with.
    const float product = static_cast<float>(static_cast<double>(value) * 5.0);
    // The added 1 keeps the top value inside the fifth step: 100 of 100 gives 500 / 101 = 4.95,
    // floored to 4, so sound 5 and not 6. With a maximum of 1 the same sum gives 5 / 2 = 2.5, so
    // such a slider reaches sounds 1 to 3.
    const float quotient =
        static_cast<float>(static_cast<double>(product) / (static_cast<double>(maxValue) + 1.0));
    return static_cast<int>(std::floor(quotient)) + 1;
}

void DialogSettings::tick(int elapsedMs)
{
    CuvDialog::tick(elapsedMs);
    updateVolumeBars();
    const uint32_t now = static_cast<uint32_t>(clock().now());
    auto* effects = dynamic_cast<Ovra::Slider*>(findChild("SLIDER_FXVOL", true));
    // Letting go does not reset lastTestSoundTime, so a new press soon after a sound still waits
    // out the interval.
    if (!effects || !effects->getButton() ||
        !(effects->getButton()->getStateFlags() & Ovra::Button::StatePressed))
        return;
    // The difference, not a sum, so a wrapped clock keeps its 500 ms.
    if (now - lastTestSoundTime <= 500u)
        return;
    // Noted before the sound is looked up, so a missing resource manager or sound is also tried
    // again only after the interval.
    lastTestSoundTime = now;
    const int k = testSoundNumber(effects->getValue(), effects->getMaxValue());
    const Ovra::iResourceHost* host = Ovra::resourceHost();
    Ovra::ResourceManager* resources = host ? host->getCurrentResourceManager() : nullptr;
    if (!resources)
        return;
    if (const auto sound = resources->getSound("SOUND_SLIDER_" + std::to_string(k) + ":default"))
        sound->play(1.0f, 0.0f, 1.0f, false);
}

void DialogSettings::onFxVolumeChanged()
{
    updateVolumeBars();
    auto* effects = dynamic_cast<Ovra::Slider*>(findChild("SLIDER_FXVOL", true));
    if (Ovra::SoundManager* sounds = Ovra::SoundManager::current(); sounds && effects)
        sounds->setSoundVolume(effects->getValue());
}

void DialogSettings::onMusicVolumeChanged()
{
    updateVolumeBars();
    auto* music = dynamic_cast<Ovra::Slider*>(findChild("SLIDER_MUSICVOL", true));
    if (Ovra::SoundManager* sounds = Ovra::SoundManager::current(); sounds && music)
        sounds->setMusicVolume(music->getValue());
}

void DialogSettings::onOk()
{
    // Holds the dialog until the method returns, in case closing drops the last other reference to
    // it.
    const Ovra::SmartPtr<DialogSettings> keep(this);
    auto* fullscreen = dynamic_cast<Ovra::Switch*>(findChild("SWITCH_FULLSCREEN", true));
    // These writes must come before close(), which reads the stored volumes back; a volume not yet
    // stored would be undone. A missing control leaves its stored option as it was.
    if (Ovra::GameSettings* stored = settings()) {
        if (fullscreen)
            stored->setFullscreen(fullscreen->isChecked());
        if (auto* effects = dynamic_cast<Ovra::Slider*>(findChild("SLIDER_FXVOL", true)))
            stored->setSoundVolume(effects->getValue());
        if (auto* music = dynamic_cast<Ovra::Slider*>(findChild("SLIDER_MUSICVOL", true)))
            stored->setMusicVolume(music->getValue());
        if (auto* hints = dynamic_cast<Ovra::Switch*>(findChild("SWITCH_SHOWHINTS", true)))
            stored->setUseHints(hints->isChecked());
        stored->save();
    }
    if (Ovra::GameWindow* window = Ovra::hostWindow(); window && fullscreen)
        window->setFullscreen(fullscreen->isChecked());
    // The lowest ticked switch wins: with D1 and D2 both ticked the difficulty becomes 1. With
    // none ticked it is kept and the players file is not written.
    if (Player* player = settingsPlayer())
        for (int i = 0; i < 3; ++i) {
            auto* control = dynamic_cast<Ovra::Switch*>(findChild(kDifficultySwitches[i], true));
            if (!control || !control->isChecked())
                continue;
            player->difficulty = i;
            Player::savePlayersFile();
            break;
        }
    close();
}

void DialogSettings::close()
{
    // What follows the base's close uses the application's settings and the sound manager, not
    // members of this dialog.
    CuvDialog::close();
    Ovra::GameSettings* stored = settings();
    Ovra::SoundManager* sounds = Ovra::SoundManager::current();
    if (!stored || !sounds)
        return;
    sounds->setSoundVolume(stored->getSoundVolume());
    sounds->setMusicVolume(stored->getMusicVolume());
}

void DialogSettings::registerLuaClass(Ovra::LuaState* state)
{
    // The parent class must exist before a class can be based on it; the check avoids registering
    // it twice.
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogSettings", state, "CuvDialog");
}

} // namespace Cuv
