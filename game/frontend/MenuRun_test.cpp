// A scripted run of the bundled game through its profile and option dialogs, headless as in
// ScriptedRun_test.cpp: from the calendar a new profile is added and the first chosen; then the
// pause menu, opened over the calendar as the game scene would open it, leads to the options
// (the music slider dragged, Cancel) and the help (next, previous, OK).
#include "frontend/MenuRunTesting.h"
#include "frontend/ScriptedRunTesting.h"

#include "platform/SingleInstance.h"
#include "saves/PlayerManager.h"
#include "screens/Scene.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;

using MenuRunTest = Ovra::testing::ApplicationTest;

TEST_F(MenuRunTest, ProfileAddedAndChosenOptionsCancelledHelpPagedThrough)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    auto* app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    Ovra::theApplication = app;
    const RunView run(*app);

    std::vector<std::string> namesBefore;
    ProfileWalk profiles;
    OptionsWalk options;
    HelpWalk help;
    bool resumed = false;

    app->steps = {
        {"the calendar's first question",
         [&] { return run.currentIs("calendar") && run.shownDialog("NEW_PLAYER"); },
         [&] {
             namesBefore = profileNames(*app);
             clickAt(run.partOf("NEW_PLAYER", "BUTTON_NO"));
         }},
    };
    for (const Step& step : addProfileThenChooseFirstSteps(run, "Bea", profiles))
        app->steps.push_back(step);
    // The game scene opens its menu by this name; the calendar serves as a plain host here.
    app->steps.push_back({"the pause menu",
                          [&] { return run.currentIs("calendar") && run.current()->getDialogs().empty(); },
                          [&] {
                              Scene* scene = run.current();
                              scene->openDialog(SmartPtr<Dialog>(scene->createDialog("ingame_menu")));
                          }});
    for (const Step& step : optionsDragAndCancelSteps(run, options))
        app->steps.push_back(step);
    for (const Step& step : helpPagesSteps(run, help))
        app->steps.push_back(step);
    app->steps.push_back({"resume", [&] { return run.shownDialog("ingame_menu"); },
                          [&] { clickAt(run.partOf("ingame_menu", "BUTTON_RESUME")); }});
    app->steps.push_back({"the menu closed", [&] { return !run.dialog("ingame_menu"); },
                          [&] {
                              resumed = true;
                              SDL_Event quit{};
                              quit.type = SDL_QUIT;
                              SDL_PushEvent(&quit);
                          }});
    app->steps.push_back({"the quit question", [&] { return run.shownDialog("CTEXT_QUESTION_QUIT"); },
                          [&] { clickAt(run.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }});

    const int status = app->run();
    const std::string failedAt = app->failedAt;
    const size_t reached = app->next;
    const std::string endState = app->endState;
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());

    EXPECT_EQ(status, 0);
    EXPECT_EQ(failedAt, "") << "stopped waiting for " << failedAt << " after " << reached << " steps";
    // The new profile comes first and is current; the list went with the name dialog.
    ASSERT_EQ(namesBefore.size(), 1u);
    const std::vector<std::string> namesAfter = {"Bea", namesBefore[0]};
    EXPECT_EQ(profiles.namesAfterAdd, namesAfter);
    EXPECT_EQ(profiles.currentAfterAdd, "Bea");
    EXPECT_TRUE(profiles.listClosedByAdd);
    EXPECT_EQ(profiles.firstRowReopened, "Bea");
    EXPECT_EQ(profiles.currentAfterOk, "Bea");
    // The music follows the slider while it is dragged; Cancel puts the stored volume back.
    EXPECT_GT(std::fabs(options.sliderDragged - options.sliderBefore), 0.2f);
    EXPECT_FLOAT_EQ(options.musicWhileDragged, options.sliderDragged);
    EXPECT_NE(options.musicWhileDragged, options.musicBefore);
    EXPECT_FLOAT_EQ(options.musicAfterCancel, options.musicBefore);
    // Page 1 with only "next" leading anywhere, page 2 with only "previous", page 1 again.
    EXPECT_EQ(help.pages, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(help.previousShown, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(help.nextShown, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(help.firstPageAlpha, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(help.closed);
    EXPECT_TRUE(resumed);

    // The next start reads the players file back: Bea first and current.
    std::vector<std::string> namesRead;
    std::string currentRead;
    app = new ScriptedCuvApp();
    app->setProgramDir(OVRA_SOURCE_DIR "/data");
    app->setClock(clock);
    app->maxFrames = 2;
    Ovra::theApplication = app;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    app->steps = {{"the profiles", [&] { return app->getPlayerManager()->getCurrentPlayer() != nullptr; },
                   [&] {
                       namesRead = profileNames(*app);
                       currentRead = currentProfileName(*app);
                   }}};
    app->run();
    delete app;
    Ovra::theApplication = nullptr;
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(namesRead, namesAfter);
    EXPECT_EQ(currentRead, "Bea");
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(endState)));
    EXPECT_EQ(std::string(hash), "f445b958f3d03bc1") << endState;
}

} // namespace
} // namespace Cuv
