// The application's part in buttons: the widget host it fills in while it runs (its input
// handler, the media layer's sounds and effects) and the bundled game's button blueprint, its
// strip, sounds and caption.
#include "app/Application.h"

#include "app/DataManager.h"
#include "input/InputHandler.h"
#include "render/Image.h"
#include "resources/iSoundEffect.h"
#include "testing/ApplicationTestSupport.h"
#include "widgets/Button.h"
#include "widgets/Label.h"
#include "widgets/WidgetHost.h"

#include <gtest/gtest.h>

namespace Ovra {
namespace {

using testing::ApplicationTest;
using testing::RecordingApp;

// Three checks in time order: inside onStart while the application runs, in the second callback
// once the run has ended, and after runApp has returned. The lambdas capture nothing, so what the
// last part checks comes from the status, the log and the widget host.
TEST_F(ApplicationTest, TheBundledButtonBlueprintClicksWithTheGamesSoundsUnderTheInputLock)
{
    const int status = runApp(
        [](RecordingApp& app) {
            app.setProgramDir(OVRA_SOURCE_DIR "/data");
            app.onStart = [](RecordingApp& self) {
                const WidgetHost& host = widgetHost();
                ASSERT_TRUE(self.getInputHandler());
                EXPECT_EQ(hostInputHandler(), self.getInputHandler().get());
                // The ASSERT forms return from the lambda at once, so the lookups below are not
                // tried on a host that was not filled in.
                ASSERT_TRUE(host.findSound && host.findParticle && host.particleOf && host.emitParticle);
                EXPECT_TRUE(hostSound("SOUND_BUTTON_CLICK:sound"));
                EXPECT_TRUE(hostSound("SOUND_BUTTON_OVER:sound"));
                EXPECT_TRUE(hostParticle("dot:particles"));

                ASSERT_TRUE(self.getDataManager());
                const SmartPtr<Button> button =
                    self.getDataManager()->createFromBlueprint("button").dynamicCast<Button>();
                ASSERT_TRUE(button);
                ASSERT_TRUE(button->getImage());
                // Four frames, counted from 0, so the disabled look checked below, frame 3, is the
                // last of the strip.
                EXPECT_EQ(button->getImage()->getFrameCount(), 4);
                EXPECT_FLOAT_EQ(button->getWidth(), 160.0f);
                EXPECT_FLOAT_EQ(button->getHeight(), 48.0f);
                Label* label = button->getLabel();
                ASSERT_NE(label, nullptr);
                EXPECT_TRUE(label->getFont());
                // A copy taken while the button is enabled. It is the reference for both changes:
                // different after disabling, equal again after enabling.
                const Color normal = label->getColor();
                button->setEnabled(false);
                EXPECT_EQ(button->getCurrentFrame(), 3);
                EXPECT_NE(label->getColor(), normal) << "the caption greys out with the button";
                button->setEnabled(true);
                EXPECT_EQ(label->getColor(), normal);
                button->setCaption("Start");
                EXPECT_EQ(button->getText(), "Start");

                // A flash holds the application's input lock until the button lets go.
                button->setFlashTime(Button::DefaultFlashMs);
                // The flash time is set before the click, so the lock is still held when the next
                // line looks at it.
                button->click(0, 0);
                EXPECT_TRUE(self.getInputHandler()->getInputLock()->isLocked());
                // Lets go at once, with no wait for the flash time to run out.
                button->resetInputState();
                EXPECT_FALSE(self.getInputHandler()->getInputLock()->isLocked());
                self.quit();
            };
        },
        [](RecordingApp&) { EXPECT_EQ(hostInputHandler(), nullptr) << "the handler is gone after the run"; });
    // The application empties the host when it goes.
    const WidgetHost& host = widgetHost();
    // Read after runApp has returned, so this covers the application's own end and not just the
    // end of its run.
    EXPECT_FALSE(host.inputHandler);
    EXPECT_FALSE(host.findSound);
    EXPECT_FALSE(host.emitParticle);
    EXPECT_EQ(status, 0);
    // A sound, image or font that the bundled data lacks would show in the log even where the
    // checks above passed.
    EXPECT_EQ(countLogged("Error"), 0);
    EXPECT_EQ(countLogged("is missing"), 0);
}

} // namespace
} // namespace Ovra
