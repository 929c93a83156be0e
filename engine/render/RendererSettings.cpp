// RendererSettings: the manifest's "Renderer" entry.
#include "render/RendererSettings.h"

#include "lua/LuaIndexing.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaVar.h"
#include "platform/SystemServices.h"
#include "render/Renderer.h"

#include <string>

namespace Ovra {

// Carries a Lua description into a Renderer in two steps and then starts it. Reading yields a
// plain RendererSettings without touching any renderer; applying copies those values over.
// Starting is separate: it runs init and turns a failing status into a message box.
RendererSettings readRendererSettings(const LuaVar& description)
{
    RendererSettings settings;
    const LuaVar vertices = description.getFirstOf("vertices");
    // Being a number is checked too, so vertices = true is ignored. A negative count passes here
    // and is dropped by applyRendererSettings.
    if (vertices.convertToBool() && vertices.isNumber()) {
        settings.hasVertices = true;
        settings.vertices = LuaIndexing::truncateToInt(vertices.toNumber());
    }
    settings.zBuffer = description.getFirstOf("zBuffer").convertToBool();
    const LuaVar clear = description["clearColor"];
    if (!clear.isNil()) {
        Color color = Color::Black;
        colorFromLua(clear, color);
        // The alpha goes first and is fixed at 1: 0x80336699 ends as 0xFF336699.
        settings.clearColor = Color(1.0f, color.r, color.g, color.b);
    }
    return settings;
}

void applyRendererSettings(Renderer& renderer, const RendererSettings& settings, bool widescreenContent)
{
    renderer.setAlwaysPad(settings.alwaysPad);
    renderer.setWidescreenContent(widescreenContent);
    // The batch is drawn with 16-bit indices, so it cannot address more vertices than that.
    if (settings.hasVertices && settings.vertices > 0)
        renderer.setBatchVertexCount(settings.vertices > 65536 ? 65536 : settings.vertices);
    renderer.setZBuffer(settings.zBuffer);
    renderer.setClearColor(settings.clearColor);
}

utf8string rendererFailureText(int status)
{
    std::string text = Renderer::statusText(status);
    text += " [" + std::to_string(status) + "].";
    return utf8string(text.c_str());
}

int initRendererOrReport(Renderer& renderer, const std::function<void()>& clearRunning)
{
    const int status = renderer.init();
    if (status != Renderer::StatusNone) {
        showMessageBox(rendererFailureText(status), "Graphics initialization failed", 0);
        // Calling an empty std::function throws, so the check lets a caller pass none.
        if (clearRunning)
            clearRunning();
    }
    return status;
}

} // namespace Ovra
