// A game window for tests.
#include "testing/FakeGameWindow.h"

namespace Ovra {

FakeGameWindow::FakeGameWindow(MessageSender* sender, bool fullScreenAllowed, int screenWidth,
                               int screenHeight)
    : GameWindow(sender, fullScreenAllowed)
{
    setScreenSize(screenWidth, screenHeight);
}

} // namespace Ovra
