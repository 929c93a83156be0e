// The message box on a fixture blueprint: texts and names, the replaced question, the growth
// with the message, the OK layout, the handlers, its setup and a blueprint lacking a part.
#include "frontend/dialogs/DialogYesNo.h"

#include "screens/Scene.h"
#include "testing/SceneTestSupport.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

namespace Cuv {
namespace {

using Ovra::LuaVar;
using Ovra::SmartPtr;

// Each test starts in an empty scene "a" with the yes_no blueprint loaded. The box under test is
// held in the member or in the script global d, and both are let go before the Lua state is torn
// down.
class DialogYesNoTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Both classes need their factories before a script or a scene creates a dialog of them.
        m_factory->registerFactory("CuvDialog", std::make_shared<CuvDialog::_Factory>(manager.get()));
        m_factory->registerFactory("DialogYesNo", std::make_shared<DialogYesNo::_Factory>(manager.get()));
        run("dofile('" OVRA_TESTDATA_DIR "/yes_no.lua')");
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        // The scene pointer is read only after a frame has run on the gotoScene request.
        frame();
        scene = manager->getCurrentScene();
    }
    void TearDown() override
    {
        // The box and the script globals hold references into the scene and the Lua state, so they
        // go before the base fixture takes those down.
        box.reset();
        run("d = nil; e = nil; ran = nil");
        SceneFixture::TearDown();
    }
    void keep(const SmartPtr<DialogYesNo>& made) { box = made; }
    float y(Ovra::GameNode* node) { return node->getY(); }

    Ovra::Scene* scene = nullptr;
    SmartPtr<DialogYesNo> box;
};

TEST_F(DialogYesNoTest, QuestionTakesItsTextsAndTheNameOfItsText)
{
    // The ids come back untranslated here, so the labels show exactly which ids were looked up,
    // including the derived header id.
    box = makeYesNoDialog("TEXT_RETRY_LEVEL", "", scene);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getName(), "TEXT_RETRY_LEVEL");
    EXPECT_EQ(box->getMessageLabel()->getText(), "TEXT_RETRY_LEVEL");
    EXPECT_EQ(box->getHeaderLabel()->getText(), "TEXT_RETRY_LEVEL_HEADER");
    EXPECT_EQ(scene->getDialogs().size(), 1);
    EXPECT_FALSE(box->isVisible() && box->getParent()) << "created, not opened";
    // Both failures give null: no scene to create in, and a blueprint the scene does not know.
    EXPECT_FALSE(makeYesNoDialog("TEXT_RETRY_LEVEL", "", nullptr));
    EXPECT_FALSE(makeQuestionDialog("missing", "TEXT_X", "", scene));
}

TEST_F(DialogYesNoTest, AskingAgainReplacesTheEarlierBoxAtOnce)
{
    // This reference keeps the first box alive after its removal, so that its state can still be
    // read below.
    SmartPtr<DialogYesNo> first = makeYesNoDialog("TEXT_RETRY_LEVEL", "", scene);
    scene->openDialog(SmartPtr<Ovra::Dialog>(first.get()));
    // No frame runs between this call and the checks, which is what proves that the removal does
    // not wait for a fade.
    box = makeYesNoDialog("TEXT_RETRY_LEVEL", "", scene);
    ASSERT_EQ(scene->getDialogs().size(), 1);
    EXPECT_EQ(scene->getDialogs()[0].get(), box.get());
    EXPECT_TRUE(first->isObsolete()) << "removed without a fade";
}

TEST_F(DialogYesNoTest, TheMessageHeightGrowsTheBoxAndMovesTheButtons)
{
    // A height of 60 must shift everything by 60; a height of 0 must leave the layout as it was.
    const struct
    {
        float height;
    } cases[] = {{60.0f}, {0.0f}};
    for (const auto& c : cases) {
        // Created through the script and not through makeYesNoDialog(), which would call
        // setTexts() before the label's height could be set.
        run("d = a:createDialog('yes_no')");
        DialogYesNo* d = dynamic_cast<DialogYesNo*>(dialog());
        ASSERT_TRUE(d);
        auto* message = dynamic_cast<Ovra::Label*>(d->findChild("MESSAGE", true));
        ASSERT_TRUE(message);
        // A label that keeps its height whatever the text.
        message->setHeight(c.height);
        const float boxHeight = d->getHeight();
        d->setTexts("message", "header");
        EXPECT_FLOAT_EQ(message->getHeight(), c.height);
        EXPECT_FLOAT_EQ(d->getHeight(), boxHeight + c.height);
        // The blueprint puts both buttons at y 150, so they end at 210 in the first case and at
        // 150 in the second.
        EXPECT_FLOAT_EQ(y(d->getYesButton()), 150.0f + c.height);
        EXPECT_FLOAT_EQ(y(d->getNoButton()), 150.0f + c.height);
        // Each case needs a fresh box, because setTexts() adds its growth to whatever layout it
        // finds.
        run("a:removeDialog(d); d = nil");
    }
}

TEST_F(DialogYesNoTest, MessageBoxHasOneCentredEnabledButton)
{
    box = makeMessageDialog("yes_no", "CTEXT_PLAYER_EXISTS", "", scene);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->getNoButton()->isVisible());
    EXPECT_FALSE(box->getNoButton()->isEnabled());
    EXPECT_TRUE(box->getYesButton()->isVisible());
    EXPECT_TRUE(box->getYesButton()->isEnabled());
    // Half the width centres the button only together with the top centre anchor that
    // makeMessageOnly() sets.
    EXPECT_FLOAT_EQ(box->getYesButton()->getX(), box->getWidth() / 2.0f);
    EXPECT_FALSE(box->getNoButton()->getCommandCallback().isNil()) << "NO keeps its handler";
}

TEST_F(DialogYesNoTest, NoFadesOutAReplacedQuestionYesRunsOnlyItsReplacement)
{
    box = makeYesNoDialog("TEXT_RETRY_LEVEL", "", scene);
    // The box was made in C++, so its Lua object is given a global name for the script lines.
    m_state->getGlobal("d") = box->getLuaObject();
    // The assignment reaches setYes() and overwrites the fade-out bound by setTexts().
    run("ran = 0; d.yes = function() ran = ran + 1 end");
    scene->openDialog(SmartPtr<Ovra::Dialog>(box.get()));
    m_runner->frames(2);
    // Calling the entry runs the click handler directly, with no mouse input involved.
    run("d.yes()");
    m_runner->frames(2);
    EXPECT_EQ(eval("ran").toNumber(), 1.0);
    EXPECT_EQ(scene->getDialogs().size(), 1) << "YES replaced: the box stays";
    run("d.no()");
    m_runner->frames(2);
    EXPECT_EQ(scene->getDialogs().size(), 0) << "NO faded it out";
    // Still 1: NO ran its own fade-out and not the function stored for YES.
    EXPECT_EQ(eval("ran").toNumber(), 1.0);
}

TEST_F(DialogYesNoTest, SetupReadsTextsTypeAndCallbacks)
{
    // One callback is given as source text and the other as a function, so both forms are covered.
    run("d = a:createDialog({ class = 'DialogYesNo', components = dialogs.yes_no.components, text = 'T_MSG', "
        "type = 'message', yes = 'function() return 1 end', no = function() return 2 end })");
    DialogYesNo* d = dynamic_cast<DialogYesNo*>(dialog());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->getMessageLabel()->getText(), "T_MSG");
    EXPECT_EQ(d->getHeaderLabel()->getText(), "") << "no header key: empty, no _HEADER";
    EXPECT_FALSE(d->getNoButton()->isVisible());
    // The raw entries in the dialog's own table are found before the class's getters, so these
    // calls run the callbacks and not the buttons' fade-out.
    EXPECT_TRUE(eval("d.yes() == 1 and d.no() == 2").toBool()) << "stored raw, read back";
    // rawget bypasses the class, so a value here can only come from the dialog's own table.
    EXPECT_TRUE(eval("rawget(d, 'yes') ~= nil").toBool());
}

TEST_F(DialogYesNoTest, BlueprintWithoutNoLeavesItOut)
{
    // BUTTON_NO exists by name but is a Label, so the lookup finds it and the cast rejects it.
    run("dialogs.partial = { class = 'DialogYesNo', width = 300, height = 200, components = {\n"
        "  { class = 'Label', name = 'HEADER' }, { class = 'Label', name = 'MESSAGE' },\n"
        "  { class = 'Button', name = 'BUTTON_YES', y = 150 }, { class = 'Label', name = 'BUTTON_NO' } } }");
    // Also takes makeMessageOnly() through its branch without a NO button.
    box = makeMessageDialog("partial", "TEXT_Q", "", scene);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->getNoButton()) << "a part of another class counts as missing";
    EXPECT_TRUE(box->getYesButton());
    EXPECT_TRUE(box->getYesButton()->isVisible());
    m_state->getGlobal("d") = box->getLuaObject();
    EXPECT_TRUE(eval("d.no == nil").toBool());
    run("d.no = function() end");
    EXPECT_TRUE(eval("d.no == nil").toBool()) << "the setter does nothing without the button";
    // The Label of that name must not have received the handler either.
    EXPECT_TRUE(Ovra::LuaTableRef(box->findChild("BUTTON_NO", true)->getLuaObject(), "onClick").isNil());
}

} // namespace
} // namespace Cuv
