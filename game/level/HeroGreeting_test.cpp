// Tests of the hero's greeting at the first shift's start in the bundled room, a balloon over
// the hero in the game level's balloon layer, in a scene stepped 10 ms at a time with generated
// balloon art (8 x 8 pieces, a 12 x 16 tip).
#include "customers/BalloonDialog.h"

#include "actors/Customer.h"
#include "actors/LuaTask.h"
#include "actors/StationaryCharacter.h"
#include "customers/CustomerGroup.h"
#include "kitchen/Counter.h"
#include "kitchen/Hero.h"
#include "kitchen/Tray.h"
#include "level/CuvLevel.h"
#include "level/Event.h"
#include "level/events/TriggerSystem.h"
#include "objects/Object.h"
#include "objects/TaskSystem.h"
#include "objects/TasksAnimation.h"
#include "testing/PlayerTesting.h"
#include "testing/SceneTestSupport.h"
#include "world/Area.h"
#include "world/Grid.h"
#include "world/Room.h"
#include "world/View.h"

#include <gtest/gtest.h>

#include <string>

namespace Cuv {
namespace {

using Ovra::SmartPtr;

// n words of nine letters, one space apart.
std::string greetingWords(int n)
{
    // Each word repeats one letter nine times, moving on through the alphabet and starting again
    // after 26 words. Two words give aaaaaaaaa bbbbbbbbb, 19 characters, and n words give 10n - 1;
    // 0 gives an empty text.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? " " : "") + std::string(9, static_cast<char>('a' + i % 26));
    return text;
}

class GreetingBalloonTest : public Ovra::Testing::SceneFixture
{
protected:
    void SetUp() override
    {
        // The application first: it takes over the hosts, which the fixture then sets for itself.
        app = std::make_unique<Testing::ScopedPlayerApp>();
        SceneFixture::SetUp();
        // The runner's step equals the 10 ms handed to level->tick() in the test, so level time
        // and scene time advance together.
        m_runner->setStep(10);
        run("a = qvf.createScene({ class = 'Scene', name = 'a' }); qvf.gotoScene(a)");
        m_runner->frame();
        m_factory->registerFactory("BalloonDialog", std::make_shared<BalloonDialog::_Factory>());
        BalloonDialog::registerLuaClass(m_state.get());
        useWindow(1024, 768);
        // The nine pieces form a 3 x 3 frame of corners, edges and middle; the pointer is the tip
        // and has a size of its own.
        const char* pieces[] = {"balloon_topleft",    "balloon_top",    "balloon_topright",
                                "balloon_left",       "balloon_middle", "balloon_right",
                                "balloon_bottomleft", "balloon_bottom", "balloon_bottomright"};
        for (const char* piece : pieces)
            addPiece(piece, 8, 8);
        addPiece("balloon_pointer1", 12, 16);
        // The lengths grow from one short word to twenty long ones. A nil value in a Lua table
        // constructor stores nothing, so SOUP_none is the same as a missing text.
        run("texts = { SHORT = 'short', TWO = '" + greetingWords(2) + "', FOUR = '" + greetingWords(4) +
            "', EIGHT = '" + greetingWords(8) + "', TWENTY = '" + greetingWords(20) +
            "', SOUP = 'soup', SOUP_garlic = 'garlic soup', SOUP_none = nil }\n"
            "additionalMessageBalloonScale = 1");
        app->useTextsOf(m_state.get());
    }
    void TearDown() override
    {
        // The globals are cleared while the Lua state still exists. The application goes last, the
        // reverse of SetUp, where it was created first.
        run("texts = nil; additionalMessageBalloonScale = nil; b = nil; owner = nil");
        SceneFixture::TearDown();
        app.reset();
    }

    void addPiece(const std::string& name, int w, int h)
    {
        // The image is entered under its plain name and again with the :gamescene suffix, so a
        // lookup by either name finds the same piece.
        addImage(name, w, h);
        images[name + ":gamescene"] = images[name];
    }

    // Takes a std::string so that scripts can be put together with +. The base class has to be
    // named in the call: this run hides the inherited one, and an unqualified call would convert
    // the pointer back to a string and call itself without end.
    void run(const std::string& code) { SceneFixture::run(code.c_str()); }

    std::unique_ptr<Testing::ScopedPlayerApp> app;
};

// Loads the bundled room, starts the game and follows the greeting from its appearance to its
// removal. The level and the scene are both stepped by hand, so the times are exact and do not
// depend on the speed of the machine.
TEST_F(GreetingBalloonTest, TheHeroGreetsTheFirstShiftInABalloonThatPopsInStaysAndPopsOut)
{
    auto node = [this](const char* name, std::shared_ptr<Ovra::Factory> factory) {
        m_factory->registerFactory(name, std::move(factory));
    };
    node("CuvLevel", std::make_shared<CuvLevel::_Factory>());
    node("Grid", std::make_shared<Grid::_Factory>());
    node("Area", std::make_shared<Area::_Factory>());
    node("Room", std::make_shared<Room::_Factory>());
    node("View", std::make_shared<View::_Factory>());
    node("TriggerSystem", std::make_shared<TriggerSystem::_Factory>());
    node("Object", std::make_shared<Object::_Factory>());
    node("Tray", std::make_shared<Tray::_Factory>());
    node("Counter", std::make_shared<Counter::_Factory>());
    node("StationaryCharacter", std::make_shared<StationaryCharacter::_Factory>());
    node("Hero", std::make_shared<Hero::_Factory>());
    node("Customer", std::make_shared<Customer::_Factory>());
    node("CustomerGroup", std::make_shared<CustomerGroup::_Factory>());
    node("TaskSystem", std::make_shared<TaskSystem::_Factory>());
    // Event, LuaTask and TasksAnimation are registered through registerSharedFactory, apart from
    // the node classes above.
    m_factory->registerSharedFactory("Event", std::make_shared<Event::_Factory>());
    m_factory->registerSharedFactory("LuaTask", std::make_shared<LuaTask::_Factory>());
    m_factory->registerSharedFactory("TasksAnimation", std::make_shared<TasksAnimation::_Factory>());
    app->setSceneManager(manager);
    for (const char* script :
         {"localization/English.lproj/texts.lua", "script/blueprints.lua", "script/interpolation.lua",
          "script/levels/room1.lua", "script/animations/room1_animations.lua"})
        run(std::string("dofile('" OVRA_SOURCE_DIR "/data/") + script + "')");
    EXPECT_EQ(eval("additionalMessageBalloonScale").toNumber(), 1.0);
    // Replaces the script's hook with an empty function. This has to happen after the scripts are
    // loaded, which could otherwise define it again, and before the level is created.
    run("getClass('CuvLevel').onLevelInitialized = function() end");
    const SmartPtr<CuvLevel> level = m_factory->createAs<CuvLevel>(eval("levelDesc"));
    ASSERT_TRUE(level);
    // The Lua line below calls startGame on the global level, so the global has to be set first.
    m_state->getGlobal("level") = level->getLuaObject();
    run("level:startGame()");
    // Allows at most 100 steps of 10 ms and stops at the first one that reaches ShiftStarting, so
    // the balloon is still popping in when it is examined. The assertion after the loop tells
    // arrival from running out of time.
    for (int elapsed = 0; elapsed < 1000 && level->getShiftState() != CuvLevel::ShiftStarting;
         elapsed += 10) {
        level->tick(10);
        m_runner->frame();
    }
    ASSERT_EQ(level->getShiftState(), CuvLevel::ShiftStarting);
    // The cast gives null when the Lua value is an object of another class, which the assertion
    // then reports.
    auto* balloon = dynamic_cast<BalloonDialog*>(eval("hero.messageDialogs.greeting").toCppObject());
    ASSERT_TRUE(balloon);
    // Holds a reference of the test's own, since the balloon is removed from the hero's dialogs
    // later and is still read after that.
    const SmartPtr<BalloonDialog> kept(balloon);
    EXPECT_EQ(balloon->getParent(), level->getBalloonLayer());
    EXPECT_NE(balloon->getTargetPoint(), (Ovra::PointF{0.0f, 0.0f})) << "placed over the hero";
    EXPECT_LT(balloon->getAlpha(), 1.0f) << "popping in";
    EXPECT_FALSE(balloon->childrenInputActive);
    auto step = [&](int ms) {
        for (int elapsed = 0; elapsed < ms; elapsed += 10) {
            level->tick(10);
            m_runner->frame();
        }
    };
    // 200 ms are enough for the balloon to become fully opaque. The hide is already pending by
    // then, so isHiding() being true does not mean that it has begun to fade.
    step(200);
    EXPECT_EQ(balloon->getAlpha(), 1.0f);
    EXPECT_TRUE(balloon->isHiding()) << "its hide is on its way";
    // 2700 ms after the first look the balloon is still opaque and the hero's Lua table still has
    // it. The next 1000 ms must cover both the fade and the removal from that table.
    step(2500);
    EXPECT_EQ(balloon->getAlpha(), 1.0f) << "still on screen";
    EXPECT_TRUE(eval("hero.messageDialogs.greeting ~= nil").toBool());
    step(1000);
    EXPECT_TRUE(eval("hero.messageDialogs.greeting == nil").toBool());
    // Either sign will do: the balloon is marked obsolete or it has already been unlinked from its
    // layer.
    EXPECT_TRUE(balloon->isObsolete() || !balloon->getParent());
    // Lua lets go of the level before it is unloaded, and the scene manager is taken from the
    // application only after that, while the fixture's manager still exists.
    run("level = nil");
    Level::unloadCurrentLevel();
    app->setSceneManager(nullptr);
}

} // namespace
} // namespace Cuv
