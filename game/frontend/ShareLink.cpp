// ShareLink: the share address from configuration and the one-value message templates.
#include "frontend/ShareLink.h"

#include "core/DebugLog.h"
#include "lua/LuaHost.h"
#include "lua/LuaState.h"
#include "net/URL.h"
#include "platform/SystemInfo.h"
#include "platform/SystemServices.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

LuaVar luaGlobal(const char* name)
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    return state ? state->getGlobal(name).toLuaVar() : LuaVar();
}

utf8string globalText(const char* name)
{
    const LuaVar value = luaGlobal(name);
    return value.isString() || value.isNumber() ? value.toString() : utf8string();
}

utf8string getPartnerId()
{
    return "vantu";
}

utf8string buildShareLink(const utf8string& action, const utf8string& id)
{
    Ovra::URL url(globalText("facebookPostURL"));
    url.setParameter("ac", action);
    url.setParameter("id", id);
    const LuaVar languages = luaGlobal("languageId");
    if (languages.isTable()) {
        const LuaVar language = languages[Ovra::getLanguage()].toLuaVar();
        if (!language.isNil())
            url.setParameter("g", language);
    }
    url.setParameter("game", globalText("onlineGameName"));
    url.setParameter("partner", getPartnerId());
    url.setParameter("mobredir", utf8string("0"));
    return url.toString();
}

bool openShareLink(const utf8string& address)
{
    const int result = Ovra::shellOpen(Ovra::hostWindow(), address, utf8string(), utf8string());
    if (result <= 32)
        Ovra::debugLog("ShareLink", "the share address was not opened: " + address.bytes());
    return result > 32;
}

utf8string fillTemplate(const utf8string& text, const utf8string& value)
{
    const std::string& bytes = text.bytes();
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (!filled && bytes[i] == '%' && i + 1 < bytes.size() &&
            (bytes[i + 1] == 'd' || bytes[i + 1] == 's')) {
            out += value.bytes();
            filled = true;
            ++i;
        } else {
            out += bytes[i];
        }
    }
    return utf8string(out);
}

} // namespace Cuv
