// URL: a web address taken apart into scheme, host, port and path, and built back with a
// query made from a Lua table of parameters.
#pragma once

#include "core/utf8string.h"
#include "lua/LuaVar.h"

#include <vector>

namespace Ovra {

class LuaState;

class URL
{
public:
    // The parameters table lives in state; null means the application's Lua state.
    explicit URL(const utf8string& text, LuaState* state = nullptr);

    // Creates the parameters table at the first call.
    void setParameter(const utf8string& key, const utf8string& value);
    void setParameter(const utf8string& key, const LuaVar& value);

    // Scheme ("http://" when none), host, ":port" when positive, "/" and the path, then
    // "?" and the escaped parameters joined by "&" when there are any, those set here in the
    // order they were first set.
    utf8string toString() const;

    // Letters, digits and a few marks stay; everything else becomes %XX. A code point above
    // 255 is written as its UTF-8 bytes, one %XX each.
    static utf8string escape(const utf8string& text);

    const utf8string& getScheme() const { return m_scheme; }
    const utf8string& getHost() const { return m_host; }
    int getPort() const { return m_port; }
    const utf8string& getPath() const { return m_path; }
    const LuaVar& getParameters() const { return m_parameters; }

private:
    int m_port = 0;
    utf8string m_host;
    utf8string m_path;
    utf8string m_scheme;
    LuaState* m_state;
    LuaVar m_parameters;
    // The keys in the order they were first set: the query keeps it.
    std::vector<utf8string> m_order;
};

} // namespace Ovra
