// The name dialog on a fixture blueprint: refused names (empty, taken), trimming and letter
// case, the first profile, the new profile first, current and saved, the difficulty, the
// volumes, the notes' periods, the focus kept by clicks and the scene's "NEW_PLAYER".
#include "frontend/dialogs/DialogNameInput.h"

#include "frontend/scenes/SceneSplash.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "modifiers/ModifierLocationWave.h"
#include "player/CuvPlayer.h"
#include "testing/ProfileDialogTesting.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/LabelInput.h"
#include "widgets/Switch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// Fixture for the name dialog, adding to the shared profile fixture the lookups these tests
// repeat: buttons by name, the saved players file, commands the scene recorded, and the modifiers
// that animate one node.
class DialogNameInputTest : public Testing::ProfileDialogFixture
{
protected:
    DialogNameInput* openNameDialog() { return open<DialogNameInput>("new_player"); }
    // Null when the child is missing or is no button; the tests use the result unchecked, so the
    // fixture blueprint must supply the buttons they ask for.
    Ovra::Button* button(DialogNameInput* d, const char* name)
    {
        return dynamic_cast<Ovra::Button*>(d->findChild(name, true));
    }
    bool playersFileExists() { return std::filesystem::exists(playerManager().getPlayersFilePath().bytes()); }
    // Compares whole strings, so the caller must include the sender as well, as in "NEW_PLAYER
    // from " plus the dialog's name.
    bool heard(const std::string& command)
    {
        return std::find(scene->commands.begin(), scene->commands.end(), command) != scene->commands.end();
    }

    // Every modifier below the scene's animations whose client is the node, members and
    // continuations alike.
    void collect(const Ovra::ModifierPtr& m, Ovra::GameNode* client, std::vector<Ovra::Modifier*>& out)
    {
        // A null modifier ends the walk, which also covers a scene without a modifier root.
        if (!m)
            return;
        // A match does not stop the descent, since its members or followers may drive the same
        // node too.
        if (m->getClient().get() == client)
            out.push_back(m.get());
        // Members of a group and followers of a modifier are kept in separate lists, so both have
        // to be walked; a wave in the unvisited one would be missing from the counts.
        if (auto* group = dynamic_cast<Ovra::ModifierGroup*>(m.get()))
            for (const Ovra::ModifierPtr& member : group->getContents())
                collect(member, client, out);
        for (const Ovra::ModifierPtr& next : m->getChildren())
            collect(next, client, out);
    }
    std::vector<Ovra::Modifier*> animationsOf(Ovra::GameNode* client)
    {
        // The pointers are borrowed from the scene's modifier tree, so use them before running
        // further frames.
        std::vector<Ovra::Modifier*> out;
        collect(scene->getModifierRoot(), client, out);
        return out;
    }
};

// The name is judged after trimming: three spaces count as empty, yet the field itself must keep
// them as typed.
TEST_F(DialogNameInputTest, OnlySpacesKeepOkDisabledAndReturnOnlyRefocuses)
{
    addProfiles({"Bob"}, "Bob");
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(button(d, "BUTTON_OK")->isEnabled()) << "an empty field";
    type("   ");
    EXPECT_EQ(d->getNameInput()->getText(), "   ");
    EXPECT_FALSE(button(d, "BUTTON_OK")->isEnabled());
    pressReturn();
    EXPECT_TRUE(d->getNameInput()->isFocused()) << "Return unfocuses; the dialog gives it back";
    EXPECT_EQ(profileNames(), std::vector<std::string>{"Bob"});
    EXPECT_TRUE(scene->findDialog(d->getName())) << "still open";
    EXPECT_TRUE(scene->commands.empty());
    // One visible letter after the refused Return is enough to make the trimmed text non-empty and
    // enable OK.
    type("x");
    EXPECT_TRUE(button(d, "BUTTON_OK")->isEnabled());
}

TEST_F(DialogNameInputTest, TrimmedNameComesFirstCurrentAndSavedWithItsDifficulty)
{
    const struct
    {
        const char* chosen; // null keeps D1, the default
        int difficulty;
    } cases[] = {{nullptr, 1}, {"D0", 0}, {"D2", 2}};
    // Every round rebuilds the same start, Bob and Cy with Cy current, so one difficulty's result
    // cannot leak into the next.
    for (const auto& c : cases) {
        playerManager().setCurrentPlayer(nullptr);
        // Removing entry 0 moves the rest up, so the loop empties the list without an index.
        while (!playerManager().getPlayers().empty())
            playerManager().removePlayer(playerManager().getPlayers()[0]->getName());
        // Without the file, its absence before Return and its presence afterwards show that
        // accepting the name is what saves.
        std::filesystem::remove(playerManager().getPlayersFilePath().bytes());
        addProfiles({"Bob", "Cy"}, "Cy");
        DialogNameInput* d = openNameDialog();
        ASSERT_TRUE(d);
        EXPECT_TRUE(dynamic_cast<Ovra::Switch*>(d->findChild("D1", true))->isChecked());
        if (c.chosen)
            dynamic_cast<Ovra::Switch*>(d->findChild(c.chosen, true))->setChecked(true);
        EXPECT_FALSE(playersFileExists());
        // Copied now because the dialog may be gone by the time the command is checked.
        const std::string name = d->getName().bytes();
        // The trailing bytes C2 A0 are a no-break space in UTF-8, so trimming must handle more
        // than ASCII blanks to leave "Ann".
        type(" \t Ann \xC2\xA0");
        pressReturn(); // the dialog is gone after this frame's fade
        EXPECT_EQ(profileNames(), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
        EXPECT_EQ(currentName(), "Ann");
        // The difficulty belongs to the game's Player, not to the base profile type the manager
        // hands out, hence the cast.
        auto* made = dynamic_cast<Player*>(playerManager().getCurrentPlayer().get());
        ASSERT_TRUE(made);
        EXPECT_EQ(made->difficulty, c.difficulty) << (c.chosen ? c.chosen : "D1");
        EXPECT_TRUE(playersFileExists());
        EXPECT_TRUE(heard("NEW_PLAYER from " + name));
        // The closing dialog needs some frames to leave the scene before the next round opens
        // another under the same blueprint name.
        m_runner->frames(3);
        EXPECT_FALSE(isOpen("new_player"));
        // A command left over from this round must not count for the next one.
        scene->commands.clear();
    }
}

TEST_F(DialogNameInputTest, TakenNameIsRefusedWithTheMessageBoxWhileAnotherCaseIsAccepted)
{
    addProfiles({"Ann"}, "Ann");
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    // The trailing space matters: only the trimmed "Ann" equals the existing name, so a comparison
    // of the raw text would let a duplicate through.
    type("Ann ");
    pressReturn();
    EXPECT_EQ(profileNames(), std::vector<std::string>{"Ann"});
    const SmartPtr<Ovra::Dialog> box = scene->findDialog("CTEXT_PLAYER_EXISTS");
    ASSERT_TRUE(box);
    auto* yesNo = dynamic_cast<DialogYesNo*>(box.get());
    ASSERT_TRUE(yesNo);
    EXPECT_EQ(yesNo->getMessageLabel()->getText(), "Taken");
    EXPECT_FALSE(yesNo->getNoButton()->isVisible()) << "a message box";
    EXPECT_EQ(d->getNameInput()->getText(), "Ann ") << "the typed text stays";
    EXPECT_TRUE(d->getNameInput()->isFocused());
    EXPECT_TRUE(scene->commands.empty());

    // The message box is still open, so the text and the Return handler are driven directly rather
    // than by keys.
    d->getNameInput()->setText("ann");
    d->onReturn();
    // Names differing just in case are separate profiles, and the newer one stands first.
    EXPECT_EQ(profileNames(), (std::vector<std::string>{"ann", "Ann"}));
    EXPECT_EQ(currentName(), "ann");
}

// No profile is added here, so the setup takes its first-profile branch: the player cannot back
// out, and OK moves under the field.
TEST_F(DialogNameInputTest, FirstProfileHasNoCancelAndBecomesTheOnlyCurrentOne)
{
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->findChild("BUTTON_CANCEL", true)) << "obsolete, so not found";
    Ovra::Button* ok = button(d, "BUTTON_OK");
    EXPECT_FLOAT_EQ(ok->getX(), d->getNameInput()->getX());
    EXPECT_EQ(ok->getGraphicsSettings()->getAnchor().type, Ovra::Anchor::Top);
    type("Ann");
    const std::string name = d->getName().bytes();
    // Runs the callback stored in the button's Lua entry, which proves that OK was bound and not
    // merely that the handler works.
    ok->getCommandCallback().toLuaVar().call();
    EXPECT_EQ(profileNames(), std::vector<std::string>{"Ann"});
    EXPECT_EQ(currentName(), "Ann");
    // Compares the pointers: the current profile has to be the listed object itself, not an equal
    // copy.
    EXPECT_EQ(playerManager().getCurrentPlayer(), playerManager().getPlayers()[0]);
    EXPECT_TRUE(heard("NEW_PLAYER from " + name));
}

TEST_F(DialogNameInputTest, ShowRaisesTheVolumesAndCancelPutsThemBack)
{
    // Showing lifts each volume to at least its default, here 0.8 for music and 0.7 for sound, and
    // lowers none. In the second case music stays at 0.9 while sound goes from 0.1 to 0.7.
    const struct
    {
        float music, sound;        // before the show
        float shownMusic, shownSound;
    } cases[] = {{0.2f, 0.3f, 0.8f, 0.7f}, {0.9f, 0.1f, 0.9f, 0.7f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    addProfiles({"Bob"}, "Bob");
    for (const auto& c : cases) {
        sounds->setMusicVolume(c.music);
        sounds->setSoundVolume(c.sound);
        DialogNameInput* d = openNameDialog();
        ASSERT_TRUE(d);
        EXPECT_FLOAT_EQ(sounds->getMusicVolume(), c.shownMusic);
        EXPECT_FLOAT_EQ(sounds->getSoundVolume(), c.shownSound);
        button(d, "BUTTON_CANCEL")->getCommandCallback().toLuaVar().call();
        EXPECT_FLOAT_EQ(sounds->getMusicVolume(), c.music);
        EXPECT_FLOAT_EQ(sounds->getSoundVolume(), c.sound);
        m_runner->frames(3);
        EXPECT_FALSE(isOpen("new_player"));
        EXPECT_EQ(profileNames(), std::vector<std::string>{"Bob"});
    }
}

// Unlike Cancel, accepting does not restore the volumes: music raised from 0.1 stays at 0.8, sound
// keeps its 0.9, and the settings hold the same values.
TEST_F(DialogNameInputTest, AcceptingKeepsTheRaisedVolumesInTheSettings)
{
    addProfiles({"Bob"}, "Bob");
    sounds->setMusicVolume(0.1f);
    sounds->setSoundVolume(0.9f);
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    type("Ann");
    pressReturn();
    EXPECT_FLOAT_EQ(sounds->getMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(settings->getMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(settings->getSoundVolume(), 0.9f);
}

TEST_F(DialogNameInputTest, AMissingNoteLeavesTheOthersTheirPeriods)
{
    addProfiles({"Bob"}, "Bob");
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    // Periods follow the number in the note's name, not its place among the notes found. NOTE3
    // gets 1000 - 2 * 174 = 652 and 2000 + 2 * 223 = 2446; counted as the second note it would get
    // 826 and 2223.
    const struct
    {
        const char* note;
        int vertical, horizontal;
    } cases[] = {{"NOTE1", 1000, 2000}, {"NOTE3", 652, 2446}, {"NOTE4", 478, 2669}};
    for (const auto& c : cases) {
        Ovra::GameNode* note = d->findChild(c.note, true);
        ASSERT_TRUE(note) << c.note;
        std::set<std::pair<int, bool>> waves; // period, moves x
        int frames = 0;
        for (Ovra::Modifier* m : animationsOf(note)) {
            if (auto* wave = dynamic_cast<Ovra::ModifierLocationWave*>(m)) {
                // Each wave moves exactly one axis; one wave driving both would tie the two
                // periods together.
                EXPECT_NE(wave->getApplyX(), wave->getApplyY()) << c.note;
                waves.insert({wave->getDuration(), wave->getApplyX()});
            }
            if (auto* frame = dynamic_cast<Ovra::ModifierFrame*>(m)) {
                EXPECT_EQ(frame->getFrameTime(), 60) << c.note;
                ++frames;
            }
        }
        // The set folds equal waves into one, so this checks which periods and axes occur, not how
        // many waves there are.
        EXPECT_EQ(waves, (std::set<std::pair<int, bool>>{{c.vertical, false}, {c.horizontal, true}})) << c.note;
        EXPECT_EQ(frames, 1) << c.note;
    }
    std::vector<Ovra::Modifier*> birds = animationsOf(d->findChild("AUDIO_BIRDS", true));
    // Asserted rather than expected, because the code below reads element 0.
    ASSERT_EQ(birds.size(), 1u);
    auto* frame = dynamic_cast<Ovra::ModifierFrame*>(birds[0]);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getFrameTime(), 120);
}

TEST_F(DialogNameInputTest, NotesCircleTheirPlaceBySixPixels)
{
    addProfiles({"Bob"}, "Bob");
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    Ovra::GameNode* note = d->findChild("NOTE1", true);
    // The bounds start inside out, so the first frame sets all four.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // The run has to cover enough of the slower 2000 ms sideways wave to meet both of its
    // extremes.
    for (int i = 0; i < 150; ++i) {
        m_runner->frames(1);
        minX = std::min(minX, note->getX());
        maxX = std::max(maxX, note->getX());
        minY = std::min(minY, note->getY());
        maxY = std::max(maxY, note->getY());
    }
    // The note's place is 10 on both axes and the radius is 6, giving 4 to 16. The tolerance
    // allows for frames that fall beside the exact peak.
    EXPECT_NEAR(minX, 4.0f, 0.5f);
    EXPECT_NEAR(maxX, 16.0f, 0.5f);
    EXPECT_NEAR(minY, 4.0f, 0.5f);
    EXPECT_NEAR(maxY, 16.0f, 0.5f);
}

TEST_F(DialogNameInputTest, ClicksKeepTheFocusInTheNameField)
{
    addProfiles({"Bob"}, "Bob");
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    const struct
    {
        bool down;
        float x, y;
    } cases[] = {{true, 5.0f, 5.0f}, {false, 5.0f, 5.0f}, {true, 390.0f, 290.0f}, {false, 900.0f, 700.0f}};
    for (const auto& c : cases) {
        // Focus is taken away before every event, so a pass cannot come from the previous one.
        d->getNameInput()->setFocused(false);
        Ovra::MouseMessageData mouse(c.x, c.y, Ovra::MouseLeft, false);
        if (c.down)
            d->onMouseLeftDown(&mouse);
        else
            d->onMouseLeftUp(&mouse);
        EXPECT_TRUE(d->getNameInput()->isFocused()) << c.down << " " << c.x;
    }
    // The same check through the real input route, where the point is given relative to the
    // dialog's own position.
    d->getNameInput()->setFocused(false);
    press(d->getX() + 5.0f, d->getY() + 5.0f);
    frame();
    EXPECT_TRUE(d->getNameInput()->isFocused()) << "a press delivered by the input handler";
    release(d->getX() + 5.0f, d->getY() + 5.0f);
    frame();
    EXPECT_TRUE(d->getNameInput()->isFocused());
}

TEST_F(DialogNameInputTest, ANewProfileClosesTheListedPlayerSelection)
{
    addProfiles({"Bob"}, "Bob");
    // The selection list is opened first and stays listed beneath the name dialog; accepting a
    // name has to close both.
    ASSERT_TRUE(open<DialogPlayerSelect>("player_select"));
    DialogNameInput* d = openNameDialog();
    ASSERT_TRUE(d);
    type("Ann");
    pressReturn();
    m_runner->frames(3);
    EXPECT_FALSE(isOpen("player_select"));
    EXPECT_FALSE(isOpen("new_player"));
    EXPECT_EQ(currentName(), "Ann");
}

TEST_F(DialogNameInputTest, NewPlayerReachesTheSplashAndRearmsItsSwitch)
{
    // The script below creates the scene by class name, which needs this factory registered first.
    m_factory->registerFactory("SceneSplash", std::make_shared<SceneSplash::_Factory>(manager.get()));
    run("s = qvf.createScene({ class = 'SceneSplash', name = 'splash' }); qvf.gotoScene(s)");
    m_runner->frames(3);
    auto* splash = dynamic_cast<SceneSplash*>(manager->getCurrentScene());
    ASSERT_TRUE(splash);
    // No logo and no calendar here: the one switch was tried and the splash stays.
    ASSERT_TRUE(splash->isFinished());
    // With no switch pending beforehand, a pending one after onReturn must come from the new
    // profile.
    ASSERT_FALSE(splash->isSwitchPending());
    addProfiles({"Bob"}, "Bob");
    // Made and opened by the splash, not by the fixture's scene, because the command goes to the
    // scene the dialog belongs to.
    Ovra::Dialog* made = splash->createDialog("new_player");
    ASSERT_TRUE(made);
    splash->openDialog(SmartPtr<Ovra::Dialog>(made));
    m_runner->frames(2);
    auto* d = dynamic_cast<DialogNameInput*>(made);
    ASSERT_TRUE(d);
    d->getNameInput()->setText("Ann");
    d->onReturn();
    EXPECT_TRUE(splash->isSwitchPending());
    EXPECT_EQ(currentName(), "Ann");
    // The dialogs are removed before the script drops its reference to the scene.
    splash->removeAllDialogs();
    run("s = nil");
}

} // namespace
} // namespace Cuv
