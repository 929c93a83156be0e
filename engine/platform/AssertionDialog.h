// The assertion dialog as the platform shows it: the window leaves full screen, then
// the current platform services show the report.
#pragma once

#include "core/Assert.h"

namespace Ovra {

class iServiceWindow;

// Makes failed assertions show their report through the platform services.
void installAssertionDialog();
// The window taken out of full screen before the dialog shows; null for none.
void setAssertionWindow(iServiceWindow* window);

// What the platform dialog does with a report.
int showAssertionDialog(const AssertionReport& report);

} // namespace Ovra
