// A scripted run of the bundled game through its profile and option dialogs, headless as in
// ScriptedRun_test.cpp: from the calendar a new profile is added and the first chosen; then the
// pause menu, opened over the calendar as the game scene would open it, leads to the options
// (the music slider dragged, Cancel) and the help (next, previous, OK).
#include "testing/MenuRunTesting.h"
#include "testing/ScriptedRunTesting.h"

#include "saves/PlayerManager.h"
#include "screens/Scene.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"

#include <SDL2/SDL_events.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;
using namespace Cuv::Testing;
// The run's step, not the customers' one.
using Cuv::Testing::Step;

using MenuRunTest = Ovra::testing::ApplicationTest;

TEST_F(MenuRunTest, ProfileAddedAndChosenOptionsCancelledHelpPagedThrough)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    Ovra::Testing::FakeClock clock;
    std::vector<std::string> namesBefore;
    ProfileWalk profiles;
    OptionsWalk options;
    HelpWalk help;
    bool resumed = false;

    const RunOutcome outcome = runBundledGame(runtime.path(), clock, 3000, [&](ScriptedCuvApp& app) {
        const RunView run(app);
        std::vector<Step> steps = {
            {"the calendar's first question",
             [run] { return run.currentIs("calendar") && run.shownDialog("NEW_PLAYER"); },
             [run, &namesBefore] {
                 namesBefore = profileNames(run.app());
                 clickAt(run.partOf("NEW_PLAYER", "BUTTON_NO"));
             }},
        };
        auto append = [&steps](const std::vector<Step>& more) {
            steps.insert(steps.end(), more.begin(), more.end());
        };
        append(addProfileThenChooseFirstSteps(run, "Bea", profiles));
        // The game scene opens its menu by this name; the calendar serves as a plain host here.
        steps.push_back({"the pause menu",
                         [run] { return run.currentIs("calendar") && run.current()->getDialogs().empty(); },
                         [run] {
                             Scene* scene = run.current();
                             scene->openDialog(SmartPtr<Dialog>(scene->createDialog("ingame_menu")));
                         }});
        append(optionsDragAndCancelSteps(run, options));
        append(helpPagesSteps(run, help));
        steps.push_back({"resume", [run] { return run.shownDialog("ingame_menu"); },
                         [run] { clickAt(run.partOf("ingame_menu", "BUTTON_RESUME")); }});
        steps.push_back({"the menu closed", [run] { return !run.dialog("ingame_menu"); },
                         [&resumed] {
                             resumed = true;
                             SDL_Event quit{};
                             quit.type = SDL_QUIT;
                             SDL_PushEvent(&quit);
                         }});
        steps.push_back({"the quit question", [run] { return run.shownDialog("CTEXT_QUESTION_QUIT"); },
                         [run] { clickAt(run.partOf("CTEXT_QUESTION_QUIT", "BUTTON_YES")); }});
        return steps;
    });

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.failedAt, "") << "stopped waiting for " << outcome.failedAt << " after "
                                    << outcome.reached << " steps";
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
    EXPECT_EQ(hashText(outcome.endState), "fd97dad4e3174ae7") << outcome.endState;

    // The next start reads the players file back: Bea first and current.
    std::vector<std::string> namesRead;
    std::string currentRead;
    runBundledGame(runtime.path(), clock, 2, [&](ScriptedCuvApp& app) {
        return std::vector<Step>{{"the profiles",
                                  [&app] { return app.getPlayerManager()->getCurrentPlayer() != nullptr; },
                                  [&] {
                                      namesRead = profileNames(app);
                                      currentRead = currentProfileName(app);
                                  }}};
    });
    EXPECT_EQ(namesRead, namesAfter);
    EXPECT_EQ(currentRead, "Bea");
}

} // namespace
} // namespace Cuv
