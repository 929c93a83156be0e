// DialogHint: construction, its factory and the Lua class.
#include "frontend/DialogHint.h"

#include "app/Application.h"
#include "lua/LuaClass.h"

namespace Cuv {

Ovra::SmartPtr<Ovra::iRefCountImpl> DialogHint::_Factory::create(const Ovra::LuaVar& desc)
{
    Ovra::SceneManager* manager = m_sceneManager;
    if (!manager && Ovra::theApplication)
        manager = Ovra::theApplication->getSceneManager().get();
    Ovra::SmartPtr<DialogHint> dialog(new DialogHint(manager));
    dialog->setup(desc);
    return Ovra::SmartPtr<Ovra::iRefCountImpl>(dialog.get());
}

DialogHint::DialogHint(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogHint");
}

DialogHint::~DialogHint() = default;

void DialogHint::setup(const Ovra::LuaVar& desc)
{
    CuvDialog::setup(desc);
    m_textLabel = Ovra::SmartPtr<Ovra::Label>(dynamic_cast<Ovra::Label*>(findChild("TIP_TEXT", true)));
    m_headerLabel = Ovra::SmartPtr<Ovra::Label>(dynamic_cast<Ovra::Label*>(findChild("TIP_HEADER", true)));
    m_okButton = Ovra::SmartPtr<Ovra::Button>(dynamic_cast<Ovra::Button*>(findChild("BUTTON_OK", true)));
}

void DialogHint::setHintText(const Ovra::utf8string& text)
{
    if (!m_textLabel)
        return;
    m_textLabel->setText(text);
    const float gap = m_okButton ? getHeight() - m_okButton->getY() : 0.0f;
    setHeight(getHeight() + m_textLabel->getHeight() * m_textLabel->getScaleY());
    if (m_okButton)
        m_okButton->setY(getHeight() - gap);
}

void DialogHint::placeAt(float x, float y, int tip)
{
    if (tip == TipNone || (tip == TipAuto && x <= 0 && y <= 0))
        setAutoCenter(true);
}

void DialogHint::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::createLuaClass("DialogHint", state, "CuvDialog");
}

} // namespace Cuv
