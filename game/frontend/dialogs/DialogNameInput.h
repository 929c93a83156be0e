// DialogNameInput: the dialog in which a new player profile gets its name and difficulty. It
// raises the volumes while open, floats a few notes and birds, and makes the profile current.
#pragma once

#include "frontend/dialogs/CuvDialog.h"

namespace Ovra {
class LabelInput;
class Scene;
} // namespace Ovra

namespace Cuv {

class DialogNameInput : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogNameInput>;

    // Periods of the notes' waves: note n (1 to 4) moves up and down over
    // NoteVerticalMs - NoteVerticalStepMs * (n - 1) and sideways over
    // NoteHorizontalMs + NoteHorizontalStepMs * (n - 1).
    static constexpr int NoteVerticalMs = 1000;
    static constexpr int NoteVerticalStepMs = 174;
    static constexpr int NoteHorizontalMs = 2000;
    static constexpr int NoteHorizontalStepMs = 223;
    static constexpr int NoteFrameMs = 60;
    static constexpr int BirdsFrameMs = 120;
    static constexpr float NoteWaveRadius = 6.0f;

    explicit DialogNameInput(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogNameInput() override;

    // Dialog's keys, then the name field's events and OK; Cancel, or for the first profile
    // OK alone under the field. A missing part leaves its steps out, with one log line.
    void setup(const Ovra::LuaVar& desc) override;
    // The standard show, the volumes raised to their defaults, the notes and birds, the
    // fade-in, the focus, D1 checked and the switches' labels.
    void build() override;
    // Both keep the keyboard in the name field.
    bool onMouseLeftDown(const Ovra::MouseMessageData* data) override;
    bool onMouseLeftUp(const Ovra::MouseMessageData* data) override;

    // OK is enabled exactly when the trimmed text is not empty.
    void textChanged();
    // Accepts the trimmed name: an empty one refocuses, a taken one asks the message box,
    // any other becomes the current profile, saved, and the scene hears "NEW_PLAYER".
    void onReturn();
    // Puts the volumes found at the show back, then closes.
    void cancel();
    // Takes the place of the switches' script clicks; their checking is their own.
    void onDifficultyClicked() {}

    Ovra::LabelInput* getNameInput() const { return m_nameInput.get(); }
    float getSavedSoundVolume() const { return m_savedSoundVolume; }
    float getSavedMusicVolume() const { return m_savedMusicVolume; }

    // "DialogNameInput" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    void focusName();
    Ovra::Scene* currentScene() const;
    void addNoteAnimations();

    Ovra::SmartPtr<Ovra::LabelInput> m_nameInput;
    float m_savedSoundVolume = 1.0f;
    float m_savedMusicVolume = 1.0f;
};

} // namespace Cuv
