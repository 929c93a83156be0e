// A scripted run of the bundled game, headless: the real application on SDL's offscreen driver
// and OpenAL's null driver, a fake clock, a seeded Random and temporary data folders, driven
// by synthetic SDL mouse events at named nodes. Logo, calendar, the first question, the shop
// with a purchase, back to the calendar, and the quit question on a window close.
#include "frontend/CuvApp.h"
#include "testing/ScriptedRunTesting.h"

#include "frontend/Checkbook.h"
#include "frontend/scenes/ShopItem.h"
#include "frontend/scenes/ShopScene.h"
#include "net/DataGatherer.h"
#include "platform/SingleInstance.h"
#include "player/CuvPlayer.h"
#include "saves/PlayerManager.h"
#include "scene/Dialog.h"
#include "scene/Sprite.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/Switch.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;

using namespace Cuv::Testing;

using ScriptedRunTest = Ovra::testing::ApplicationTest;

// Runs one application through a list of steps, each with a name, a condition to wait for and an
// action to take once it holds, then starts a second one on the same temporary folder to see what
// was saved. The step lambdas share the locals declared ahead of them: they look up the live scene
// through the application pointer and store what they saw in flags. The expectations read those
// flags after the first application is deleted. Its end state is copied out before that and
// compared as a hash at the very end.
TEST_F(ScriptedRunTest, LogoCalendarShopPurchaseAndQuit)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    // This is set through a static call, so it does not go away with the application and is reset
    // by hand after each run.
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    auto* app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    Ovra::theApplication = app;

    SceneManager* scenes = nullptr;
    // Looks the manager up afresh on each call and gives null while there is none, so conditions
    // can be polled early. A transition may come back instead of a scene, which is why currentIs
    // also asks for the active state.
    auto current = [&]() -> Scene* {
        scenes = app->getSceneManager().get();
        return scenes ? scenes->getCurrentSceneOrTransition() : nullptr;
    };
    auto currentIs = [&](const char* name) {
        Scene* scene = current();
        return scene && scene->getName() == name && scene->getState() == Scene::StateActive;
    };
    auto partOf = [&](const char* name) { return current() ? current()->findChild(name, true) : nullptr; };
    // A dialog done fading in, which takes clicks.
    auto shownDialog = [&](const char* name) {
        const SmartPtr<Dialog> dialog = current() ? current()->findDialog(name) : SmartPtr<Dialog>();
        return dialog && dialog->getAlpha() >= 1.0f;
    };
    // The cast gives null both for no player and for another player type. The second run waits on
    // exactly that.
    auto player = [] { return dynamic_cast<CuvPlayer*>(Player::getCurrent()); };
    auto shop = [&] { return dynamic_cast<ShopScene*>(current()); };
    // The starting values all fail the expectations below, so a step that never ran cannot pass
    // unnoticed.
    bool answeredNo = false, sawLogo = false, dayOneCurrent = false, backShown = false, counted = false;
    int moneyBefore = 0;
    std::string playersPath;

    app->steps = {
        {"the logo", [&] { return currentIs("splash"); }, [&] { sawLogo = true; }},
        {"the calendar's first question",
         [&] { return currentIs("calendar") && shownDialog("NEW_PLAYER"); },
         [&] {
             // A missing day node or switch leaves dayOneCurrent false instead of crashing the
             // run.
             GameNode* day = partOf("day1_1");
             auto* play = day ? dynamic_cast<Switch*>(day->findChild("play", true)) : nullptr;
             dayOneCurrent = play && play->isChecked();
             // No null check is needed here, because the step's condition has just found this
             // dialog in the current scene.
             clickAt(current()->findDialog("NEW_PLAYER")->findChild("BUTTON_NO", true));
         }},
        {"the question closed", [&] { return currentIs("calendar") && !current()->findDialog("NEW_PLAYER"); },
         [&] {
             // The bundled manifest has no analytics; the answer is then only the profile's flag.
             if (const auto& gatherer = app->getDataGatherer()) {
                 LuaVar retention = gatherer->getSessionData("retention_data");
                 // Only a stored boolean false counts as the answer No. A nil, meaning nothing was
                 // recorded, must not pass for it.
                 const LuaVar playedBefore = retention["played_before"].toLuaVar();
                 answeredNo = playedBefore.isBoolean() && !playedBefore.toBool();
             } else {
                 answeredNo = player()->hasSeenPlayedBeforeQuestion;
             }
             // A fixed balance makes the later amounts predictable: 500 here, and 400 on the
             // checkbook's label once the first item is paid for.
             player()->money = 500;
             clickAt(partOf("shop"));
         }},
        {"the shop", [&] { return currentIs("shop") && shop() && !shop()->getItems().empty(); },
         [&] {
             backShown = shop()->isBackButtonShown();
             // A missing checkbook gives -1, which the expectation of 500 reports as a value
             // different from the untouched 0.
             moneyBefore = shop()->getCheckbook() ? shop()->getCheckbook()->getMoney() : -1;
             clickAt(shop()->getItems()[0]->getBuyButton());
         }},
        {"the purchase", [&] { return shop() && shop()->getItems()[0]->isBought(); },
         [&] {}},
        {"the checkbook counted down",
         [&] {
             // The label's text is awaited, not the balance, because the displayed amount may
             // still be counting after the item is already bought. The shop is left only once it
             // reads 400.
             return shop() && shop()->getCheckbook() &&
                    shop()->getCheckbook()->getMoneyLabel()->getText() == utf8string("400");
         },
         [&] {
             counted = true;
             clickAt(partOf("continue"));
         }},
        {"back on the calendar", [&] { return currentIs("calendar"); },
         [&] {
             // Copied into a local string because the manager belongs to the application, which is
             // gone when the path is checked.
             playersPath = app->getPlayerManager()->getPlayersFilePath().bytes();
             SDL_Event quit{};
             quit.type = SDL_QUIT;
             // SDL copies the event into its queue, so the local variable may end with this step.
             SDL_PushEvent(&quit);
         }},
        {"the quit question", [&] { return shownDialog("CTEXT_QUESTION_QUIT"); },
         [&] { clickAt(current()->findDialog("CTEXT_QUESTION_QUIT")->findChild("BUTTON_YES", true)); }},
    };
    const int status = app->run();
    // The name of the step that was not reached, its index and the end state are copied now, since
    // they are members of the application deleted just below.
    const std::string failedAt = app->failedAt;
    const size_t reached = app->next;
    const std::string endState = app->endState;
    delete app;
    // Cleared only after the delete, so code that runs during destruction still finds the global
    // pointer set.
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failedAt, "") << "stopped waiting for " << failedAt << " after " << reached << " steps";
    EXPECT_TRUE(sawLogo);
    EXPECT_TRUE(dayOneCurrent);
    EXPECT_TRUE(answeredNo);
    EXPECT_TRUE(backShown);
    EXPECT_EQ(moneyBefore, 500);
    EXPECT_TRUE(counted);
    EXPECT_FALSE(playersPath.empty());

    // The next start reads the players file back: the purchase and the answered question.
    int boughtStatus = -1;
    bool asked = false;
    app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    // The same clock object goes on from where the first run left it.
    app->setClock(clock);
    app->maxFrames = 2;
    Ovra::theApplication = app;
    // The same folder as in the first run, set again because the override was reset in between.
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    app->steps = {{"the profile", [&] { return player() != nullptr; },
                   [&] {
                       boughtStatus = player()->upgrades["coffee_machine"].status["upgrade"];
                       asked = player()->hasSeenPlayedBeforeQuestion;
                   }}};
    app->run();
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    // Either status is accepted as bought; -1 would mean that the step never ran.
    EXPECT_TRUE(boughtStatus == 1 || boughtStatus == 2) << boughtStatus;
    EXPECT_TRUE(asked);
    char hash[20];
    // Padding to 16 hex digits keeps leading zeros, so the text always has the length of the
    // expected one; with the terminator it takes 17 of the 20 bytes. On a mismatch the whole end
    // state is printed, as the hash alone does not tell what changed.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(endState)));
    EXPECT_EQ(std::string(hash), "fd97dad4e3174ae7") << endState;
}

} // namespace
} // namespace Cuv
