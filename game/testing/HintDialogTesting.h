// Test support for layers below the front end that open hints: a hint dialog double, a plain
// dialog that is an iHintDialog, made by the factory under "HintDialogDouble". As the front
// end's dialog does, it shows its text in its "TIP_TEXT" label, its header is its "TIP_HEADER"
// label and a show records the hint as seen; it keeps the rest of what it is given.
#pragma once

#include "lua/ObjectFactory.h"
#include "objects/iHintDialog.h"
#include "player/Player.h"
#include "scene/Dialog.h"
#include "widgets/Label.h"

#include <memory>

namespace Cuv::Testing {

class HintDialogDouble : public Ovra::Dialog, public iHintDialog
{
public:
    class _Factory : public Ovra::Factory
    {
    public:
        explicit _Factory(Ovra::SceneManager* sceneManager) : m_sceneManager(sceneManager) {}
        void registerLuaClass(Ovra::LuaState* state) override { Ovra::Dialog::registerLuaClass(state); }
        Ovra::SmartPtr<Ovra::iRefCountImpl> create(const Ovra::LuaVar& desc) override
        {
            Ovra::SmartPtr<HintDialogDouble> dialog(new HintDialogDouble(m_sceneManager));
            dialog->setup(desc);
            return Ovra::SmartPtr<Ovra::iRefCountImpl>(dialog.get());
        }

    private:
        Ovra::SceneManager* m_sceneManager;
    };

    explicit HintDialogDouble(Ovra::SceneManager* sceneManager = nullptr) : Dialog(sceneManager) {}

    void setup(const Ovra::LuaVar& desc) override
    {
        Dialog::setup(desc);
        m_textLabel = dynamic_cast<Ovra::Label*>(findChild("TIP_TEXT", true));
        m_headerLabel = dynamic_cast<Ovra::Label*>(findChild("TIP_HEADER", true));
    }
    void build() override
    {
        Dialog::build();
        if (Player* player = Player::getCurrent())
            player->setNeverShowHint(hintId);
    }

    void setHintId(const Ovra::utf8string& id) override { hintId = id; }
    void setSubject(Ovra::Sprite* given) override { subject = given; }
    void setPlacedBy(Ovra::Sprite* given) override { placedBy = given; }
    void setFlags(unsigned given) override { flags = given; }
    Ovra::Label* getHeaderLabel() const override { return m_headerLabel; }
    Ovra::Label* getTextLabel() const { return m_textLabel; }
    void setHintText(const Ovra::utf8string& text) override
    {
        if (m_textLabel)
            m_textLabel->setText(text);
    }
    void placeAt(float x, float y, int givenTip) override
    {
        at = {x, y};
        tip = givenTip;
    }

    Ovra::utf8string hintId;
    Ovra::Sprite* subject = nullptr;
    Ovra::Sprite* placedBy = nullptr;
    unsigned flags = 0;
    Ovra::PointF at;
    int tip = -1;

private:
    // Children of the dialog, which keeps them.
    Ovra::Label* m_textLabel = nullptr;
    Ovra::Label* m_headerLabel = nullptr;
};

// The double made by factory for blueprints of class "HintDialogDouble".
inline void registerHintDialogDouble(Ovra::ObjectFactory& factory, Ovra::SceneManager* sceneManager)
{
    factory.registerFactory("HintDialogDouble", std::make_shared<HintDialogDouble::_Factory>(sceneManager));
}

} // namespace Cuv::Testing
