// DialogSettings: the options dialog. Shows the stored options, plays the volumes live while
// the sliders move, stores and applies everything on OK and puts the stored volumes back on
// any close.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

#include <cstdint>

namespace Ovra {
class GameSettings;
class Slider;
class Sprite;
class Switch;
class iClock;
} // namespace Ovra

namespace Cuv {

class DialogSettings : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogSettings>;

    explicit DialogSettings(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogSettings() override;

    // Dialog's keys, then the controls from the stored options, full screen as the window
    // really has it and the current player's difficulty; a missing control skips its steps
    // (logged once).
    void setup(const Ovra::LuaVar& desc) override;
    // The bars placed, then the standard show.
    void build() override;
    // The bars, then the effects test sound while the effects knob is held.
    void tick(int elapsedMs) override;
    // Dialog's close and the fade-out, then the stored volumes back in the sound manager.
    void close() override;

    // Each yellow bar clipped to end at its slider's knob.
    void updateVolumeBars();
    void onMusicVolumeChanged();
    void onFxVolumeChanged();
    // Stores, saves and applies the options and the difficulty, then closes.
    void onOk();

    // The number k of the test sound "SOUND_SLIDER_<k>" for a slider value: a fifth of the
    // range (counted up to max + 1) per step, from 1.
    static int testSoundNumber(float value, float maxValue);

    // The clock of the test sound; the application's (or the steady one) by default.
    void setClock(Ovra::iClock& clock) { m_clock = &clock; }
    uint32_t lastTestSoundTime = 0;

    // "DialogSettings" on "CuvDialog", no members of its own.
    static void registerLuaClass(Ovra::LuaState* state);

private:
    template <typename T> T* part(const char* name);
    // Logs the blueprint's missing controls once.
    void noteMissing(const char* name);
    Ovra::iClock& clock() const;

    Ovra::iClock* m_clock = nullptr;
    bool m_reportedMissing = false;
};

} // namespace Cuv
