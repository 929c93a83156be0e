// The media layer's part of the widget host: sounds and particle libraries found through the
// current resource manager, and feedback effects started as nodes.
#pragma once

namespace Ovra {

// Fills in the widget host's sound and particle functions; the resource manager is the one
// the resource host names at each call.
void connectWidgetMedia();
// Empties them again.
void disconnectWidgetMedia();

} // namespace Ovra
