// DialogYesNo: the game's question and message box (header, message, YES and NO from its
// blueprint), and the functions that make one by text id in a scene.
#pragma once

#include "frontend/dialogs/CuvDialog.h"
#include "lua/LuaTableRef.h"

namespace Ovra {
class Button;
class Label;
class Scene;
} // namespace Ovra

namespace Cuv {

class DialogYesNo : public CuvDialog
{
public:
    using _Factory = CuvDialogFactory<DialogYesNo>;

    explicit DialogYesNo(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogYesNo() override;

    // Dialog's keys, then "text", "header", "type" and the callbacks "yes" and "no".
    void setup(const Ovra::LuaVar& desc) override;
    // The standard show: sound, darkening, fade-in.
    void build() override;

    // Finds the four parts, gives both buttons the fade-out as handler, sets the (translated)
    // texts and grows the box by the height the message takes. A part that is missing or of
    // another class is left out of every step.
    void setTexts(const Ovra::utf8string& message, const Ovra::utf8string& header);
    // One centred OK button: NO hidden and disabled, YES showing "BUTTON_OK:default".
    void makeMessageOnly();

    // The buttons' click handler entries ("onClick"); an empty entry without the button.
    Ovra::LuaTableRef yes();
    Ovra::LuaTableRef no();
    Ovra::LuaVar getYes() { return yes().toLuaVar(); }
    Ovra::LuaVar getNo() { return no().toLuaVar(); }
    // Store the value as the button's handler; nothing without the button.
    void setYes(const Ovra::LuaVar& value);
    void setNo(const Ovra::LuaVar& value);

    Ovra::Label* getHeaderLabel() const { return m_headerLabel.get(); }
    Ovra::Label* getMessageLabel() const { return m_messageLabel.get(); }
    Ovra::Button* getYesButton() const { return m_yesButton.get(); }
    Ovra::Button* getNoButton() const { return m_noButton.get(); }

    // "DialogYesNo" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);
    static void bindLuaMembers(Ovra::LuaVar& cls);

private:
    // Logs the blueprint once when one of the four parts is missing or of another class.
    void reportMissingParts();

    Ovra::SmartPtr<Ovra::Label> m_headerLabel;
    Ovra::SmartPtr<Ovra::Label> m_messageLabel;
    Ovra::SmartPtr<Ovra::Button> m_yesButton;
    Ovra::SmartPtr<Ovra::Button> m_noButton;
    bool m_reportedParts = false;
};

// A question box from the blueprint in the scene, named after its text id and not shown; an
// earlier box of that name is removed at once. An empty header id becomes the text id plus
// "_HEADER". Null without a scene or when the scene cannot create the blueprint as a box.
Ovra::SmartPtr<DialogYesNo> makeQuestionDialog(const Ovra::utf8string& blueprint,
                                               const Ovra::utf8string& textId,
                                               const Ovra::utf8string& headerId, Ovra::Scene* scene);
// makeQuestionDialog with the blueprint "yes_no".
Ovra::SmartPtr<DialogYesNo> makeYesNoDialog(const Ovra::utf8string& textId, const Ovra::utf8string& headerId,
                                            Ovra::Scene* scene);
// makeQuestionDialog made a message box (OK only).
Ovra::SmartPtr<DialogYesNo> makeMessageDialog(const Ovra::utf8string& blueprint,
                                              const Ovra::utf8string& textId,
                                              const Ovra::utf8string& headerId, Ovra::Scene* scene);

} // namespace Cuv
