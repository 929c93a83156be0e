// The developer console: typing blind, extra characters, owners and switching off.
#include "app/CheatManager.h"

#include "input/KeyCode.h"
#include "scene/GameNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ovra;

namespace {

// Drives the console with simulated key presses and checks what reaches its callbacks. A fake
// scene manager answers the console's questions from plain pointers, type() turns a string into
// key messages, and the callbacks made by record() append their arguments to m_fired. The tests
// then read that list together with the console's mode and cheat count. Changing the fake's
// pointers between two calls of type() changes which cheats may run, because the owner is checked
// at the moment of firing.
struct FakeScenes : iCheatScenes
{
    GameNode* getCurrentScene() override { return current; }
    bool isScene(GameNode* node) override { return node == sceneA || node == sceneB; }
    bool isDialogOf(GameNode* dialog, GameNode* scene) override
    {
        return dialog == dialogOfA && scene == sceneA;
    }
    bool takesInput(GameNode* dialog) override { return dialog == dialogOfA && dialogTakesInput; }
    GameNode* current = nullptr;
    GameNode* sceneA = nullptr;
    GameNode* sceneB = nullptr;
    GameNode* dialogOfA = nullptr;
    bool dialogTakesInput = true;
};

class CheatManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scenes.sceneA = m_sceneA.get();
        m_scenes.sceneB = m_sceneB.get();
        m_scenes.dialogOfA = m_dialog.get();
        m_scenes.current = m_sceneA.get();
        // Replaces the live key state, so m_control alone decides whether F8 counts as Control+F8.
        m_console.isControlDown = [this] { return m_control; };
    }

    CheatManager::Callback record()
    {
        return [this](GameNode* target, int parameter, const utf8string& extra) {
            m_fired.push_back({target, parameter, extra.bytes()});
            return true;
        };
    }
    // Control+F8, then each character as a key press; keys named in braces are special.
    void type(const std::string& keys)
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            KeyboardMessageData key;
            if (keys.compare(i, 4, "{on}") == 0) {
                m_control = true;
                key.keyCode = KeyF1 + 7;
                m_console.onKeyDown(&key);
                m_control = false;
                // The loop's own step skips the fourth character: in "{on}sc" i goes from 0 to 3
                // here and then to 4, the 's'.
                i += 3;
                continue;
            }
            if (keys.compare(i, 5, "{ret}") == 0 || keys.compare(i, 5, "{esc}") == 0) {
                // The letter after the brace tells the two apart.
                key.keyCode = keys[i + 1] == 'r' ? KeyReturn : KeyEscape;
                i += 4;
            } else {
                key.text = utf8string(std::string(1, keys[i]));
            }
            m_console.onKeyDown(&key);
        }
    }

    struct Fired
    {
        GameNode* target;
        int parameter;
        std::string extra;
    };
    SmartPtr<GameNode> m_sceneA{new GameNode("A")};
    SmartPtr<GameNode> m_sceneB{new GameNode("B")};
    SmartPtr<GameNode> m_dialog{new GameNode("dialog")};
    FakeScenes m_scenes;
    // There is no input handler, so keys arrive only through onKeyDown(). The console keeps the
    // address of m_scenes, which is declared earlier and therefore outlives it.
    CheatManager m_console{nullptr, &m_scenes};
    bool m_control = false;
    std::vector<Fired> m_fired;
};

} // namespace

TEST_F(CheatManagerTest, KeyIsRecognisedWhereverItEndsAndTheConsoleSwitchesOff)
{
    m_console.addCheat("Money", "money", m_sceneA.get(), record(), 500);
    type("{on}money");
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].target, m_sceneA.get());
    EXPECT_EQ(m_fired[0].parameter, 500);
    EXPECT_EQ(m_console.getMode(), 0);

    type("money"); // off: nothing happens
    EXPECT_EQ(m_fired.size(), 1u);
    // Each x starts no key, so process() erases it and the 'm' meets an empty buffer.
    type("{on}xxmOnEY"); // leading letters dropped, upper case matches
    EXPECT_EQ(m_fired.size(), 2u);
}

TEST_F(CheatManagerTest, ExtraCharactersFixedOrUpToReturn)
{
    // A wanted of 3 fires by itself on the third character; -1 collects until Return.
    m_console.addCheat("Day", "day", nullptr, record(), 0, 3);
    m_console.addCheat("Name", "name", nullptr, record(), 0, -1);
    type("{on}day12");
    EXPECT_TRUE(m_fired.empty());
    // Mode 2 means the key has matched and two of the three characters are in.
    EXPECT_EQ(m_console.getMode(), 2);
    type("3");
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].extra, "123");

    // The capital A survives, because only mode 1 lowers the case of what is typed.
    type("{on}nameAna{ret}");
    ASSERT_EQ(m_fired.size(), 2u);
    EXPECT_EQ(m_fired[1].extra, "Ana");
    // Return right after the key fires with an empty argument instead of cancelling.
    type("{on}name{ret}");
    ASSERT_EQ(m_fired.size(), 3u);
    EXPECT_EQ(m_fired[2].extra, "");
}

TEST_F(CheatManagerTest, OwnersDecideWhereACheatWorks)
{
    m_console.addCheat("Scene", "sc", m_sceneB.get(), record());
    m_console.addCheat("Dialog", "dl", m_dialog.get(), record());
    type("{on}sc"); // scene B is not current
    EXPECT_TRUE(m_fired.empty());
    // fire() switches off whether or not the owner check passed.
    EXPECT_EQ(m_console.getMode(), 0);

    // The dialog is no scene, so it passes as a dialog of the current scene A that takes input,
    // and it becomes the target itself.
    type("{on}dl");
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].target, m_dialog.get());
    m_scenes.dialogTakesInput = false;
    type("{on}dl");
    EXPECT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_console.getMode(), 0);
}

TEST_F(CheatManagerTest, EscapeAndControlF8DiscardWhatWasTyped)
{
    m_console.addCheat("Money", "money", nullptr, record());
    type("{on}mon{esc}ey");
    // The second {on} switches off and the third on again, each clearing the buffer, so "ey"
    // continues nothing.
    type("{on}mon{on}{on}ey");
    EXPECT_TRUE(m_fired.empty());
    type("{on}mon{ret}");
    EXPECT_EQ(m_console.getMode(), 0);
}

TEST_F(CheatManagerTest, RemovingAnOwnersCheatsLeavesTheOthers)
{
    m_console.addCheat("A1", "aa", m_sceneA.get(), record());
    m_console.addCheat("A2", "ab", m_sceneA.get(), record());
    m_console.addCheat("Any", "cc", nullptr, record());
    m_console.removeCheats(m_sceneA.get());
    EXPECT_EQ(m_console.getCheatCount(), 1);
    // With its cheats gone no key starts with 'a', so both letters are dropped before "cc"
    // matches.
    type("{on}aacc");
    ASSERT_EQ(m_fired.size(), 1u);
    EXPECT_EQ(m_fired[0].target, m_sceneA.get()); // no owner: the current scene
}

namespace {

// A scene that takes its cheats with it, the way the game's scenes and dialogs do.
struct OwningScene : GameNode
{
    OwningScene(CheatManager& console) : GameNode("owning"), m_console(console) {}
    // The console must outlive the scene, as this calls into it.
    ~OwningScene() override { m_console.removeCheats(this); }
    CheatManager& m_console;
};

} // namespace

TEST_F(CheatManagerTest, AnOwnerDestroyedWhileItsCheatIsRegisteredTakesItAlong)
{
    m_console.addCheat("Any", "any", nullptr, record());
    // The first round leaves the cheat merely registered, the second has it armed when the owner
    // dies.
    for (const bool pending : {false, true}) {
        SmartPtr<GameNode> owner(new OwningScene(m_console));
        m_scenes.sceneB = owner.get();
        m_scenes.current = owner.get();
        m_console.addCheat("Gone", "gone", owner.get(), record(), 0, pending ? 2 : 0);
        if (pending)
            type("{on}gone"); // armed, waiting for its two characters
        // The fake holds raw pointers, so they are moved off the owner before it is destroyed.
        m_scenes.current = m_sceneA.get();
        m_scenes.sceneB = nullptr;
        // Drops the last reference, so the destructor removes the cheat and, in the second round,
        // switches the armed console off.
        owner.reset();
        EXPECT_EQ(m_console.getCheatCount(), 1) << pending;
        EXPECT_EQ(m_console.getMode(), 0) << pending;

        // The first "12" would complete the armed cheat had it survived; "any" then shows that the
        // other cheat still works.
        type("12{on}gone12{esc}{on}any");
        ASSERT_EQ(m_fired.size(), 1u) << pending;
        EXPECT_EQ(m_fired[0].target, m_sceneA.get());
        m_fired.clear();
    }
    m_console.removeCheats(nullptr); // ownerless cheats stay
    EXPECT_EQ(m_console.getCheatCount(), 1);
}

TEST_F(CheatManagerTest, ACheatWhoseOwnerDiedUnremovedNeverRuns)
{
    SmartPtr<GameNode> owner(new GameNode("forgetful"));
    m_console.addCheat("Orphan", "orphan", owner.get(), record());
    // A plain GameNode removes nothing, so the cheat stays in the list with a dead reference.
    owner.reset();
    // The key still matches, but hasOwner is set and the lock fails. Without that flag the dead
    // reference would look like a cheat for any scene.
    type("{on}orphan");
    EXPECT_TRUE(m_fired.empty());
    EXPECT_EQ(m_console.getMode(), 0);
}
