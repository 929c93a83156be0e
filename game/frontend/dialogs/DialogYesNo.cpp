// DialogYesNo: parts, texts, growth, the message-box layout, its setup, its Lua class and the
// creation functions.
#include "frontend/dialogs/DialogYesNo.h"

#include "app/Application.h"
#include "app/DataManager.h"
#include "core/DebugLog.h"
#include "lua/LuaCall.h"
#include "lua/LuaClass.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "screens/Scene.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

namespace Cuv {

namespace {

// The texts table's entry for the id; the id itself while no data manager runs.
Ovra::utf8string translate(const Ovra::utf8string& id)
{
    if (Ovra::theApplication && Ovra::theApplication->getDataManager())
        return Ovra::theApplication->getDataManager()->getText(id);
    return id;
}

template <typename T> Ovra::SmartPtr<T> findPart(DialogYesNo& dialog, const char* name)
{
    // The cast turns a part of the wrong class into null, the same as a missing part, so callers
    // need just one check.
    return Ovra::SmartPtr<T>(dynamic_cast<T*>(dialog.findChild(name, true)));
}

Ovra::LuaTableRef clickEntry(Ovra::Button* button)
{
    // An entry on an empty variable reads as nil, which lets getYes() and getNo() work without a
    // button.
    if (!button)
        return Ovra::LuaTableRef(Ovra::LuaVar(), "onClick");
    return button->getCommandCallback();
}

} // namespace

DialogYesNo::DialogYesNo(Ovra::SceneManager* sceneManager) : CuvDialog(sceneManager)
{
    setLuaClass("DialogYesNo");
}

DialogYesNo::~DialogYesNo()
{
    // Released in the reverse of their declaration order, before the base destructor runs.
    m_noButton.reset();
    m_yesButton.reset();
    m_messageLabel.reset();
    m_headerLabel.reset();
}

void DialogYesNo::build()
{
    CuvDialog::build();
    startShowFade();
}

void DialogYesNo::reportMissingParts()
{
    // A complete box leaves the flag unset; it is set with the first report, so repeated calls of
    // setTexts() do not fill the log.
    if (m_reportedParts || (m_headerLabel && m_messageLabel && m_yesButton && m_noButton))
        return;
    m_reportedParts = true;
    Ovra::debugLog("Dialog", "message box '" + getName().bytes() +
                                 "' lacks HEADER, MESSAGE, BUTTON_YES or BUTTON_NO of the right class");
}

void DialogYesNo::setTexts(const Ovra::utf8string& message, const Ovra::utf8string& header)
{
    // The four pointers are null until this lookup, so makeMessageOnly(), yes() and no() have an
    // effect on the buttons only after setTexts() has run.
    m_messageLabel = findPart<Ovra::Label>(*this, "MESSAGE");
    m_headerLabel = findPart<Ovra::Label>(*this, "HEADER");
    m_yesButton = findPart<Ovra::Button>(*this, "BUTTON_YES");
    m_noButton = findPart<Ovra::Button>(*this, "BUTTON_NO");
    reportMissingParts();
    // This sets the click handler anew, so a caller's own handler has to be stored after
    // setTexts(), or the fade-out replaces it.
    if (m_yesButton)
        bindButtonHandler(this, "BUTTON_YES", &CuvDialog::fadeOutAndRemove);
    if (m_noButton)
        bindButtonHandler(this, "BUTTON_NO", &CuvDialog::fadeOutAndRemove);
    if (m_headerLabel)
        m_headerLabel->setText(header);
    if (!m_messageLabel)
        return;
    m_messageLabel->setText(message);
    // Measured after the text is set, as the text may change the label's height, and scaled into
    // the box's units: a height of 60 at scale 0.5 grows the box by 30. The growth is added to the
    // present layout, so a second call moves the buttons and enlarges the box again.
    const float grow = m_messageLabel->getHeight() * m_messageLabel->getScale().y;
    if (m_yesButton)
        m_yesButton->setY(m_yesButton->getY() + grow);
    if (m_noButton)
        m_noButton->setY(m_noButton->getY() + grow);
    setHeight(getHeight() + grow);
}

void DialogYesNo::makeMessageOnly()
{
    if (m_noButton) {
        // NO keeps its place and its handler; it is only out of sight and out of reach.
        m_noButton->setVisible(false);
        m_noButton->setEnabled(false);
    }
    if (!m_yesButton)
        return;
    // Top centre, so that half the box's width centres it.
    m_yesButton->setAnchorAlignment(1);
    // Computed once from the present width: a box 300 wide puts the button at 150. A later change
    // of width does not move it.
    m_yesButton->setX(getWidth() / 2.0f);
    // Without a host or a current resource manager YES keeps its blueprint image.
    const Ovra::iResourceHost* host = Ovra::resourceHost();
    if (Ovra::ResourceManager* resources = host ? host->getCurrentResourceManager() : nullptr)
        m_yesButton->setImage(resources->getImage("BUTTON_OK:default"));
}

Ovra::LuaTableRef DialogYesNo::yes()
{
    return clickEntry(m_yesButton.get());
}

Ovra::LuaTableRef DialogYesNo::no()
{
    return clickEntry(m_noButton.get());
}

void DialogYesNo::setYes(const Ovra::LuaVar& value)
{
    // The assignment goes through the temporary reference into the button's "onClick" entry, so it
    // replaces the handler that setTexts() bound.
    if (m_yesButton)
        yes() = value;
}

void DialogYesNo::setNo(const Ovra::LuaVar& value)
{
    if (m_noButton)
        no() = value;
}

void DialogYesNo::setup(const Ovra::LuaVar& desc)
{
    // The general keys are applied first, since setTexts() then searches the children and adds to
    // the box's height.
    Dialog::setup(desc);
    if (!desc.isTable())
        return;
    const Ovra::LuaTableRef text(desc, "text");
    // The parts are looked up only when "text" is a string; a "header" alone has no effect.
    if (text.isString()) {
        const Ovra::LuaTableRef headerEntry(desc, "header");
        const Ovra::utf8string headerId =
            headerEntry.isString() ? headerEntry.toString() : Ovra::utf8string();
        // An absent or empty header stays empty and is not looked up. Unlike makeQuestionDialog(),
        // no "_HEADER" id is derived from the text.
        setTexts(translate(text.toString()), headerId.empty() ? headerId : translate(headerId));
    }
    // Comes after setTexts(), because it works on the button pointers found there.
    if (Ovra::LuaTableRef(desc, "type") == "message")
        makeMessageOnly();
    // Raw stores: the buttons' handlers stay; the scripts decide what calls these.
    Ovra::LuaVar& table = getLuaObject();
    if (table.isTable()) {
        Ovra::copyLuaCallback("yes", table, desc);
        Ovra::copyLuaCallback("no", table, desc);
    }
}

void DialogYesNo::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("CuvDialog", state))
        CuvDialog::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("DialogYesNo", state, "CuvDialog");
    bindLuaMembers(cls);
}

void DialogYesNo::bindLuaMembers(Ovra::LuaVar& cls)
{
    // A script's d.yes reads the button's handler and d.yes = f replaces it, unless the dialog's
    // own table holds a raw "yes", as setup() may store.
    Ovra::bindGetter(cls, "yes", nullptr, &DialogYesNo::getYes);
    Ovra::bindSetter(cls, "yes", nullptr, &DialogYesNo::setYes);
    Ovra::bindGetter(cls, "no", nullptr, &DialogYesNo::getNo);
    Ovra::bindSetter(cls, "no", nullptr, &DialogYesNo::setNo);
}

Ovra::SmartPtr<DialogYesNo> makeQuestionDialog(const Ovra::utf8string& blueprint,
                                               const Ovra::utf8string& textId,
                                               const Ovra::utf8string& headerId, Ovra::Scene* scene)
{
    // With an empty header id, "TEXT_RETRY_LEVEL" gives "TEXT_RETRY_LEVEL_HEADER".
    const Ovra::utf8string header =
        headerId.empty() ? Ovra::utf8string(textId.bytes() + "_HEADER") : headerId;
    if (!scene)
        return nullptr;
    // The old box goes before the new one is created, so the scene never lists two of one name. It
    // is gone even if the blueprint then fails.
    scene->closeDialogNamed(textId);
    Ovra::Dialog* made = scene->createDialog(blueprint);
    Ovra::SmartPtr<DialogYesNo> dialog(dynamic_cast<DialogYesNo*>(made));
    if (!dialog) {
        // Not a message box: it stays out of the scene's list.
        if (made)
            scene->removeDialog(made);
        Ovra::debugLog("Dialog", "blueprint '" + blueprint.bytes() + "' makes no message box");
        return nullptr;
    }
    // The name is what closeDialogNamed() looks for when the same question is asked again.
    dialog->setName(textId);
    dialog->setTexts(translate(textId), translate(header));
    return dialog;
}

Ovra::SmartPtr<DialogYesNo> makeYesNoDialog(const Ovra::utf8string& textId, const Ovra::utf8string& headerId,
                                            Ovra::Scene* scene)
{
    return makeQuestionDialog("yes_no", textId, headerId, scene);
}

Ovra::SmartPtr<DialogYesNo> makeMessageDialog(const Ovra::utf8string& blueprint,
                                              const Ovra::utf8string& textId,
                                              const Ovra::utf8string& headerId, Ovra::Scene* scene)
{
    Ovra::SmartPtr<DialogYesNo> dialog = makeQuestionDialog(blueprint, textId, headerId, scene);
    // A failed creation passes through as null.
    if (dialog)
        dialog->makeMessageOnly();
    return dialog;
}

} // namespace Cuv
