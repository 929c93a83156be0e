// The bundled pause menu, options and help blueprints made in the running game: each makes its
// class with every part the class drives, and none logs an error or a missing class or image.
#include "frontend/CuvApp.h"
#include "frontend/GameFactories.h"
#include "frontend/dialogs/DialogHelp.h"
#include "frontend/dialogs/DialogMenu.h"
#include "frontend/dialogs/DialogSettings.h"

#include "lua/ObjectFactory.h"
#include "platform/SingleInstance.h"
#include "screens/Scene.h"
#include "screens/SceneManager.h"
#include "testing/ApplicationTestSupport.h"
#include "testing/FakeClock.h"
#include "testing/ScopedHeadlessPlatform.h"
#include "widgets/Button.h"
#include "widgets/Slider.h"
#include "widgets/Switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Cuv {
namespace {

using namespace Ovra;

class BundledDialogsTest : public Ovra::testing::ApplicationTest
{};

// A child that is absent and a child of another type both give false, because dynamic_cast of a
// null pointer is null. A Button named "D1" would therefore fail has<Switch>. The dialog itself is
// dereferenced, so callers check it for null first.
template <typename T> bool has(const Dialog* dialog, const char* name)
{
    return dynamic_cast<T*>(dialog->findChild(name, true)) != nullptr;
}

TEST_F(BundledDialogsTest, MenuSettingsAndHelpHaveTheirClassesAndParts)
{
    ScopedHeadlessPlatform platform;
    Ovra::testing::TempFolder runtime;
    // The override is process-wide state that outlives this test's locals, so it is set before
    // runApp and cleared again once the run returns.
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string(runtime.path()));
    Ovra::Testing::FakeClock clock;
    // These locals are captured by reference and outlive runApp, so what the frame callback
    // records can still be read after the loop ends.
    std::vector<std::string> missing;
    bool checked = false;
    const int status = runApp([&](Ovra::testing::RecordingApp& app) {
        app.setProgramDir(OVRA_SOURCE_DIR "/data");
        app.setClock(clock);
        app.realWindow = true;
        app.maxPasses = 200;
        app.afterFactories = [](Ovra::testing::RecordingApp& self) {
            registerGameFactories(*self.getObjectFactory());
        };
        app.onStart = [&](Ovra::testing::RecordingApp& self) { CuvApp::openSplash(*self.getSceneManager()); };
        app.onFrame = [&](Ovra::testing::RecordingApp& self, int) {
            // The loop is stepped before the scene is looked up, so a scene that this very step
            // brings in is already checked in the same frame.
            const bool goesOn = self.stepLoop();
            Scene* scene = self.getSceneManager()->getCurrentScene();
            // Frames without a current scene just pass on the loop's own answer. The flag keeps
            // the dialogs from being created again if another frame follows the quit request.
            if (!scene || checked)
                return goesOn;
            checked = true;
            // Failures are gathered instead of asserted on the spot: a fatal gtest assertion needs
            // a function returning void, and this callback returns bool.
            auto note = [&](bool ok, const std::string& what) {
                if (!ok)
                    missing.push_back(what);
            };
            Dialog* menu = scene->createDialog("ingame_menu");
            // A null menu also casts to null, so a failed creation is noted here once and the part
            // checks below are skipped.
            note(dynamic_cast<DialogMenu*>(menu), "ingame_menu class");
            if (menu)
                for (const char* name :
                     {"BUTTON_RESUME", "BUTTON_SETTINGS", "BUTTON_HELP", "BUTTON_CALENDAR", "BUTTON_RETRY"})
                    note(has<Button>(menu, name), name);
            Dialog* settings = scene->createDialog("settings");
            note(dynamic_cast<DialogSettings*>(settings), "settings class");
            if (settings) {
                for (const char* name : {"SWITCH_SHOWHINTS", "SWITCH_FULLSCREEN", "D0", "D1", "D2"})
                    note(has<Switch>(settings, name), name);
                for (const char* name : {"SLIDER_MUSICVOL", "SLIDER_FXVOL"})
                    note(has<Slider>(settings, name), name);
                for (const char* name : {"LABEL_SHOWHINTS", "LABEL_FULLSCREEN", "LABEL_D0", "LABEL_D1",
                                         "LABEL_D2", "YELLOW_BACK_1", "YELLOW_BACK_2"})
                    note(has<Sprite>(settings, name), name);
                for (const char* name : {"BUTTON_OK", "BUTTON_CANCEL"})
                    note(has<Button>(settings, name), name);
            }
            Dialog* help = scene->createDialog("help");
            note(dynamic_cast<DialogHelp*>(help), "help class");
            if (help) {
                for (const char* name : {"BACK_1", "BACK_2"})
                    note(has<Sprite>(help, name), name);
                for (const char* name : {"BUTTON_PREV", "BUTTON_NEXT", "BUTTON_OK"})
                    note(has<Button>(help, name), name);
            }
            scene->removeAllDialogs();
            self.quit();
            return goesOn;
        };
    });
    SingleInstanceGuard::setRuntimeFolderOverride(utf8string());
    EXPECT_EQ(status, 0);
    // Without this, a run that never reached a scene would leave the list empty and pass.
    EXPECT_TRUE(checked);
    // gtest evaluates the streamed message only on failure, so front() is never called on an empty
    // list. It names just the first missing part.
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_EQ(countLogged("Error"), 0);
    EXPECT_EQ(countLogged("Type not found"), 0);
    EXPECT_EQ(countLogged("Missing image"), 0);
}

} // namespace
} // namespace Cuv
