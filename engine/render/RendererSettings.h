// RendererSettings: the keys of the manifest's "Renderer" entry, and bringing the renderer up
// with them (reporting a failure to the user).
#pragma once

#include "core/Color.h"
#include "core/utf8string.h"

#include <functional>

namespace Ovra {

class LuaVar;
class Renderer;

struct RendererSettings
{
    bool alwaysPad = true;
    // Absent: the renderer keeps its own batch size.
    bool hasVertices = false;
    int vertices = 0;
    bool zBuffer = false;
    // Opaque: the window shows it as it is.
    Color clearColor = Color::Black;
};

// "vertices" when true in Lua terms, "zBuffer" by its truth value, "clearColor" as a colour over
// opaque black (its alpha is not used); the always-pad switch is on.
RendererSettings readRendererSettings(const LuaVar& description);
void applyRendererSettings(Renderer& renderer, const RendererSettings& settings, bool widescreenContent);

// "<status text> [<status>]."
utf8string rendererFailureText(int status);
// Runs init; on failure shows "Graphics initialization failed" with the status and calls
// clearRunning. Answers the status.
int initRendererOrReport(Renderer& renderer, const std::function<void()>& clearRunning);

} // namespace Ovra
