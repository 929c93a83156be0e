// The kinds of message box (which buttons) and the results (which button was pressed),
// shared by the platform that shows boxes and the layers that ask for them.
#pragma once

namespace Ovra {

// Message box kinds: the buttons shown. Any other value shows OK.
enum MessageBoxKind
{
    MessageBoxOk = 0,
    MessageBoxOkCancel = 1,
    MessageBoxYesNo = 2,
    MessageBoxYesNoCancel = 3,
    MessageBoxAbortRetryIgnore = 4,
};

// Message box results: the button pressed.
enum MessageBoxResult
{
    MessageBoxResultOk = 1,
    MessageBoxResultCancel = 2,
    MessageBoxResultYes = 3,
    MessageBoxResultNo = 4,
    MessageBoxResultAbort = 5,
    MessageBoxResultRetry = 6,
    MessageBoxResultIgnore = 7,
};

} // namespace Ovra
