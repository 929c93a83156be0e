// The player list on a fixture blueprint: the rows' layout and names, the border, ADD and
// REMOVE by the count, choosing and adding by row, the removal question and its next-current
// rule, NO, OK, and a removal with no selected row.
#include "frontend/dialogs/DialogPlayerSelect.h"

#include "testing/ProfileDialogTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Runs the player list inside a scene and checks the rows, the current profile and the dialogs
// that are open. A test adds its profiles before openList(), because the rows and the border get
// their first fill during set-up. Clicks and answers then go through the Lua callbacks of the
// buttons, and frames run before the result is read. Where several cases share one test, dialogs
// and profiles are removed at the end of each pass so that the next starts empty.
class DialogPlayerSelectTest : public Testing::ProfileDialogFixture
{
protected:
    DialogPlayerSelect* openList() { return open<DialogPlayerSelect>("player_select"); }
    // Gives five entries whatever the number of profiles, an empty row as "", so expected lists
    // must be padded to five.
    std::vector<std::string> rowTexts(DialogPlayerSelect* d)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < DialogPlayerSelect::RowCount; ++row)
            texts.push_back(d->getNameLabel(row)->getText().bytes());
        return texts;
    }
    // Clicks the row as its button does: its "onClick" with the button itself.
    void clickRow(DialogPlayerSelect* d, int row)
    {
        // The button goes through the global "b" because the Lua line needs it twice, to look up
        // "onClick" and as the argument that tells the handler which row was clicked.
        m_state->getGlobal("b") = d->getNameButton(row)->getLuaObject();
        run("b.onClick(b)");
        frame();
    }
    // The removal question, asked and still listed.
    DialogYesNo* ask(DialogPlayerSelect* d)
    {
        // Calls the command itself, so the button's enabled state plays no part here.
        d->getRemoveButton()->getCommandCallback().toLuaVar().call();
        m_runner->frames(2);
        // The cast gives null when no such question is listed. "q" is then left as it was, perhaps
        // from an earlier pass, so callers assert the result before they run "q.yes()" or
        // "q.no()".
        auto* question = dynamic_cast<DialogYesNo*>(scene->findDialog("CTEXT_REMOVE_PLAYER").get());
        if (question)
            m_state->getGlobal("q") = question->getLuaObject();
        return question;
    }
};

TEST_F(DialogPlayerSelectTest, RowsAreCentredAndSpacedWithTheirLabelsLast)
{
    addProfiles({"Ann"}, "Ann");
    DialogPlayerSelect* d = openList();
    ASSERT_TRUE(d);
    for (int row = 0; row < DialogPlayerSelect::RowCount; ++row) {
        Ovra::Button* button = d->getNameButton(row);
        ASSERT_TRUE(button) << row;
        // Half of 401 is 200.5, and the row must land on the whole number below it.
        EXPECT_FLOAT_EQ(button->getX(), 200.0f) << "floor(401 / 2)";
        // The rows start at 40 and step by 30: 40, 70, 100, 130 and 160.
        EXPECT_FLOAT_EQ(button->getY(), 40.0f + 30.0f * row);
        EXPECT_EQ(button->getLastChild(), d->getNameLabel(row)) << row;
    }
}

TEST_F(DialogPlayerSelectTest, ThreeProfilesLeaveTwoEmptyRowsThatAdd)
{
    addProfiles({"Ann", "Bob", "Cy"}, "Bob");
    DialogPlayerSelect* d = openList();
    ASSERT_TRUE(d);
    EXPECT_EQ(rowTexts(d), (std::vector<std::string>{"Ann", "Bob", "Cy", "", ""}));
    EXPECT_EQ(d->getSelectedIndex(), 1);
    EXPECT_TRUE(d->getBorder()->isVisible());
    EXPECT_EQ(d->getNameButton(1)->getFirstChild(), d->getBorder()) << "behind the row's label";
    EXPECT_TRUE(d->getAddButton()->isEnabled());
    EXPECT_TRUE(d->getRemoveButton()->isEnabled());

    // Rows count from 0, so row 2 is the third profile, Cy, and the border must leave row 1 for
    // it.
    clickRow(d, 2);
    EXPECT_EQ(currentName(), "Cy");
    EXPECT_EQ(d->getSelectedIndex(), 2);
    EXPECT_EQ(d->getNameButton(2)->getFirstChild(), d->getBorder());
    EXPECT_TRUE(std::filesystem::exists(playerManager().getPlayersFilePath().bytes())) << "chosen and saved";
    EXPECT_FALSE(isOpen("new_player"));

    // With three profiles row 3 is the first empty one. Clicking it must leave Cy current until a
    // new name is given.
    clickRow(d, 3);
    EXPECT_TRUE(isOpen("new_player")) << "an empty row adds";
    EXPECT_EQ(currentName(), "Cy");
}

TEST_F(DialogPlayerSelectTest, FiveProfilesDisableAddAndEveryRowSelects)
{
    addProfiles({"A", "B", "C", "D", "E"}, "A");
    DialogPlayerSelect* d = openList();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->getAddButton()->isEnabled());
    // Called directly, past the disabled button, to show that onAdd itself refuses a sixth
    // profile.
    d->onAdd();
    frame();
    EXPECT_FALSE(isOpen("new_player"));
    clickRow(d, 4);
    EXPECT_EQ(currentName(), "E");
    EXPECT_EQ(d->getSelectedIndex(), 4);
}

TEST_F(DialogPlayerSelectTest, NoProfileDisablesRemoveAndHidesTheBorder)
{
    DialogPlayerSelect* d = openList();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->getRemoveButton()->isEnabled());
    EXPECT_TRUE(d->getAddButton()->isEnabled());
    EXPECT_FALSE(d->getBorder()->isVisible());
    // NoProfile is -1, which tells an empty list apart from the -100 of a list where no current
    // player was found.
    EXPECT_EQ(d->getSelectedIndex(), DialogPlayerSelect::NoProfile);
    EXPECT_EQ(rowTexts(d), (std::vector<std::string>(5, "")));
}

TEST_F(DialogPlayerSelectTest, RemovingTheCurrentProfileMakesTheNextOneCurrent)
{
    // Bob's place is taken by Cy, so index 1 stays selected. Cy is last and has no next, so the
    // one before, Bob, becomes current at index 1. When Ann goes, Bob moves up to index 0.
    // Removing the only profile leaves no current name, shown as "-", and brings up the name
    // dialog.
    const struct
    {
        std::vector<std::string> names;
        const char* current;
        std::vector<std::string> left;
        const char* nowCurrent;
        int selected;
        bool asksForAName;
    } cases[] = {
        {{"Ann", "Bob", "Cy"}, "Bob", {"Ann", "Cy"}, "Cy", 1, false},
        {{"Ann", "Bob", "Cy"}, "Cy", {"Ann", "Bob"}, "Bob", 1, false},
        {{"Ann", "Bob", "Cy"}, "Ann", {"Bob", "Cy"}, "Bob", 0, false},
        {{"Ann"}, "Ann", {}, "-", DialogPlayerSelect::NoProfile, true},
    };
    for (const auto& c : cases) {
        addProfiles(c.names, c.current);
        DialogPlayerSelect* d = openList();
        ASSERT_TRUE(d);
        ASSERT_TRUE(ask(d)) << c.current;
        run("q.yes()");
        m_runner->frames(3);
        EXPECT_EQ(profileNames(), c.left) << c.current;
        EXPECT_EQ(currentName(), c.nowCurrent) << c.current;
        EXPECT_EQ(d->getSelectedIndex(), c.selected) << c.current;
        EXPECT_FALSE(isOpen("CTEXT_REMOVE_PLAYER")) << c.current;
        EXPECT_EQ(isOpen("new_player"), c.asksForAName) << c.current;
        // The cases share one fixture, so an open dialog or a leftover profile would falsify the
        // next pass: a "new_player" still listed would fail its isOpen check.
        scene->removeAllDialogs();
        m_runner->frames(2);
        playerManager().setCurrentPlayer(nullptr);
        for (const std::string& name : profileNames())
            playerManager().removePlayer(name);
    }
}

TEST_F(DialogPlayerSelectTest, NoChangesNothing)
{
    addProfiles({"Ann", "Bob"}, "Bob");
    DialogPlayerSelect* d = openList();
    ASSERT_TRUE(d);
    ASSERT_TRUE(ask(d));
    run("q.no()");
    m_runner->frames(3);
    EXPECT_FALSE(isOpen("CTEXT_REMOVE_PLAYER"));
    EXPECT_EQ(profileNames(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(currentName(), "Bob");
    EXPECT_EQ(d->getSelectedIndex(), 1);
}

TEST_F(DialogPlayerSelectTest, RemovalWithoutASelectedRowRemovesNothing)
{
    // Both start values are negative and so name no row: -100 with two profiles but none current,
    // -1 with no profile.
    const struct
    {
        std::vector<std::string> names;
        int selected;
    } cases[] = {
        // Profiles, but none current: the first refresh selected no row.
        {{"Ann", "Bob"}, DialogPlayerSelect::NotYetSelected},
        {{}, DialogPlayerSelect::NoProfile},
    };
    for (const auto& c : cases) {
        addProfiles(c.names);
        DialogPlayerSelect* d = openList();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->getSelectedIndex(), c.selected);
        // The question is made here rather than through the REMOVE button, so removeSelected is
        // reached even though no row is selected.
        SmartPtr<DialogYesNo> question = makeYesNoDialog("CTEXT_REMOVE_PLAYER", "", scene);
        ASSERT_TRUE(question);
        scene->openDialog(SmartPtr<Ovra::Dialog>(question.get()));
        m_runner->frames(2);
        d->removeSelected(question.get());
        m_runner->frames(3);
        EXPECT_EQ(profileNames(), c.names) << c.selected;
        EXPECT_FALSE(isOpen("CTEXT_REMOVE_PLAYER")) << "the question still closes";
        scene->removeAllDialogs();
        m_runner->frames(2);
        for (const std::string& name : profileNames())
            playerManager().removePlayer(name);
    }
}

TEST_F(DialogPlayerSelectTest, OkClosesAndTellsTheSceneChangePlayer)
{
    addProfiles({"Ann"}, "Ann");
    DialogPlayerSelect* d = openList();
    ASSERT_TRUE(d);
    Ovra::GameNode* ok = d->findChild("BUTTON_OK", true);
    ASSERT_TRUE(ok);
    // Copied before OK runs, since the command closes the dialog.
    const std::string name = d->getName().bytes();
    ok->getCommandCallback().toLuaVar().call();
    // Checked before any further frame: the scene hears of the change during the click, while the
    // dialog is only required to be gone three frames later. The whole list is compared, so a
    // second command would fail too.
    EXPECT_EQ(scene->commands, std::vector<std::string>{"CHANGE_PLAYER from " + name});
    m_runner->frames(3);
    EXPECT_FALSE(isOpen("player_select"));
}

} // namespace
} // namespace Cuv
