// DialogHint: the dialog that shows one hint: a header, a text and an OK button. The level
// tells an open hint (a DialogHint named "DIALOG_HINT" in the current scene) from other dialogs.
#pragma once

#include "frontend/dialogs/CuvDialog.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

namespace Cuv {

class DialogHint : public CuvDialog
{
public:
    // Makes hint dialogs for one scene manager; without one, for the application's.
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager = nullptr) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { DialogHint::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override;

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit DialogHint(Ovra::SceneManager* sceneManager = nullptr);
    ~DialogHint() override;

    // Where the arrow corner points; "none" centres the dialog.
    enum eHintTip
    {
        TipAuto = 8,
        TipNone = 9,
    };

    // The dialog's own setup, then its parts "TIP_TEXT", "TIP_HEADER" and "BUTTON_OK".
    void setup(const Ovra::LuaVar& desc) override;
    // The text label gets the text and the dialog grows by the label's height; the OK button
    // keeps its distance to the bottom edge. Nothing without a text label.
    virtual void setHintText(const Ovra::utf8string& text);
    // Without a point to show (tip "none", or "auto" with no point) the dialog is centred; the
    // arrow corners come with the hint manager.
    virtual void placeAt(float x, float y, int tip);

    const Ovra::utf8string& getHintId() const { return m_hintId; }
    void setHintId(const Ovra::utf8string& id) { m_hintId = id; }
    Ovra::Label* getHeaderLabel() const { return m_headerLabel.get(); }
    Ovra::Label* getTextLabel() const { return m_textLabel.get(); }

    // "DialogHint" on "CuvDialog".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Ovra::SmartPtr<Ovra::Button> m_okButton;
    Ovra::SmartPtr<Ovra::Label> m_textLabel;
    Ovra::SmartPtr<Ovra::Label> m_headerLabel;
    Ovra::utf8string m_hintId;
};

} // namespace Cuv
