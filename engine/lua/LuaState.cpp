// LuaState: interpreter set-up, the engine's globals, the error handlers and the traceback
// text they write.
#include "lua/LuaState.h"

#include "core/DebugLog.h"
#include "core/MessageBoxCodes.h"
#include "core/Scrambler.h"
#include "lua/ClassAccess.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaRandom.h"
#include "lua/LuaVar.h"
#include "lua/LuaWrapper.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Ovra {

namespace {

int doNothing(lua_State*)
{
    return 0;
}

// The error value on top of the stack as text: strings and numbers only.
std::string errorText(lua_State* L)
{
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return std::string(text, length);
}

std::string currentDirectory()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

bool isLineNumber(const std::string& text, size_t begin, size_t end)
{
    if (begin >= end)
        return false;
    for (size_t i = begin; i < end; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// "chunk:12: text" becomes "folder/chunk(12) : text", the location form development tools
// recognise. Lines without a location (two colons around a line number) are kept as they are.
std::string rewriteLocation(const std::string& line, const std::string& folder)
{
    const size_t c0 = line.find(':');
    if (c0 == std::string::npos)
        return line;
    const size_t c1 = line.find(':', c0 + 1);
    if (c1 == std::string::npos || line[c0 + 1] == '\\' || !isLineNumber(line, c0 + 1, c1))
        return line;
    const std::string chunk = LuaState::cleanChunkName(utf8string(line.substr(0, c0))).bytes();
    std::string result;
    if (chunk.empty() || chunk[0] != '/')
        result = folder + "/";
    result += chunk;
    result += "(";
    result.append(line, c0 + 1, c1 - c0 - 1);
    result += ") :";
    result.append(line, c1 + 1, std::string::npos);
    return result;
}

void writeOut(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

// debug.traceback of the running thread with every location rewritten; written to standard
// output. Works on whichever thread raised the error, coroutines included. It runs inside the
// message handler and under native code alike, so it reads raw and calls protected: a script's
// strict globals or broken traceback cannot raise here.
std::string tracebackOf(lua_State* L, const std::string& message)
{
    LuaStackGuard guard(L);
    lua_pushliteral(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1))
        return "<no traceback available>\n";
    lua_pushliteral(L, "traceback");
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1))
        return "<no traceback available>\n";
    lua_pushlstring(L, message.data(), message.size());
    lua_pushinteger(L, 1);
    if (lua_pcall(L, 2, 1, 0) != 0)
        return "<no traceback available>\n";
    size_t length = 0;
    const char* raw = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &length) : nullptr;
    const utf8string text = raw ? utf8string(raw, length) : utf8string();

    const std::string folder = currentDirectory();
    std::string result;
    for (utf8string piece : text.split("\n", false)) {
        result += "\n";
        piece.trimWhitespace(true);
        result += rewriteLocation(piece.bytes(), folder);
    }
    writeOut(result);
    return result;
}

// Shared by the three handlers: the traceback goes to standard output, nothing is returned,
// so as a message handler this turns the failed call's error value into nil.
void reportError(lua_State* L)
{
    const std::string report = tracebackOf(L, errorText(L));
    if (luaHost().errorReported)
        luaHost().errorReported(report);
}

// debug.getupvalue and debug.setupvalue as plain Lua 5.1 has them: nothing for a native
// function, whose upvalues (the class lookups' tables, a bound function's wrapper) are the
// engine's, not a script's; LuaJIT's library would hand them out. The same for the class
// lookups written in Lua (ClassAccess). Upvalue: the library's own.
int scriptUpvalueOnly(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_iscfunction(L, 1) || ClassAccess::isSealed(L, 1))
        return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void keepNativeUpvaluesOutOfReach(lua_State* L)
{
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    for (const char* name : {"getupvalue", "setupvalue"}) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, scriptUpvalueOnly, 1);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

} // namespace

void* LuaState::allocate(void* state, void* block, size_t oldSize, size_t size)
{
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    // A block is the state's own counter's business: each state runs on one thread.
    if (size > oldSize || !block)
        ++static_cast<LuaState*>(state)->m_allocations;
    return std::realloc(block, size);
}

LuaState::LuaState()
{
    init();
}

LuaState::~LuaState()
{
    if (luaHost().luaState == this)
        luaHost().luaState = nullptr;
    if (m_L)
        lua_close(m_L);
    m_L = nullptr;
}

bool LuaState::init()
{
    if (m_L)
        return true;
    // The state pointer rides along as the allocator's user data, so native functions find
    // their LuaState without a registry lookup.
    m_L = lua_newstate(allocate, this);
    if (!m_L)
        return false;
    lua_pushcfunction(m_L, onAlert);
    lua_setglobal(m_L, "_ALERT");
    lua_atpanic(m_L, onPanic);
    luaL_openlibs(m_L);
    installEngineRandom(m_L);
    LuaInterpreter::walkTablesSoundly(m_L);
    keepNativeUpvaluesOutOfReach(m_L);

    lua_pushcfunction(m_L, print);
    lua_setglobal(m_L, "print");
    lua_pushcfunction(m_L, doNothing);
    lua_setglobal(m_L, "allowBreakHere");
    lua_pushcfunction(m_L, doNothing);
    lua_setglobal(m_L, "breakHere");
    lua_pushlightuserdata(m_L, nullptr);
    lua_setglobal(m_L, "null");
    lua_pushboolean(m_L, 0);
    lua_setglobal(m_L, "isDebug");
    lua_pushboolean(m_L, 1);
    lua_setglobal(m_L, "Windows");
    // Bound functions like every other the engine gives scripts: their arguments are read by
    // the wrappers' rules and no Lua error can unwind through them.
    pushWrapper(this, std::function<int(const LuaVar&)>(&LuaState::messageBox));
    lua_setglobal(m_L, "messageBox");
    pushWrapper(this,
                std::function<LuaVar(const LuaVar&)>([this](const LuaVar& name) { return loadfile(name); }));
    lua_setglobal(m_L, "loadfile");

    // A first batch large enough that Lua moves the slots to the registry's array part at
    // once: every handle lookup is then an array index, not a hash lookup.
    reserveSlots(256);

    // Made once: pushing a fresh closure per protected call would feed the collector.
    lua_pushcfunction(m_L, onError);
    m_handlerRef = takeReference();
    --m_liveReferences; // the state's own, not a handle's
    for (int i = 0; i < IndexingOperations; ++i) {
        lua_pushcfunction(m_L, LuaIndexing::operationFunction(i));
        m_operationRefs[i] = takeReference();
        --m_liveReferences;
    }
    lua_pushliteral(m_L, "__cpp");
    m_cppKeyRef = takeReference();
    --m_liveReferences;
    ClassAccess::install(m_L);
    return true;
}

void LuaState::setDirectWrites(std::unique_ptr<ClassAccess::DirectWrites> writes)
{
    m_directWrites = std::move(writes);
}

LuaState* LuaState::fromInterpreter(lua_State* L)
{
    if (!L)
        return nullptr;
    void* state = nullptr;
    if (lua_getallocf(L, &state) != allocate)
        return nullptr;
    return static_cast<LuaState*>(state);
}

void LuaState::pushMessageHandler()
{
    lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_handlerRef);
}

void LuaState::pushMessageHandler(lua_State* L) const
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_handlerRef);
}

void LuaState::pushIndexingOperation(lua_State* L, int which) const
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_operationRefs[which]);
}

void LuaState::ErrorCapture::pushError(lua_State* L) const
{
    if (m_ref >= 0)
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    else
        lua_pushnil(L);
}

void LuaState::keepFailure(lua_State* L)
{
    ErrorCapture* capture = m_capture;
    if (!capture || capture->m_failed) {
        lua_pop(L, 1);
        if (capture)
            capture->m_failed = true;
        return;
    }
    capture->m_failed = true;
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // The slots live on the main thread's stack side: move the value over first.
    if (L != m_L) {
        lua_checkstack(m_L, 1);
        lua_xmove(L, m_L, 1);
    }
    capture->m_ref = takeReference();
}

void LuaState::reserveSlots(int count)
{
    // luaL_ref raises when the registry cannot grow (out of memory), leaving this function
    // by a jump or an unwind: each slot is counted and pooled before the next is taken, so a
    // batch cut short leaves a smaller pool, never a pooled slot past the counts.
    m_freeSlots.reserve(m_freeSlots.size() + static_cast<size_t>(count));
    const size_t first = m_freeSlots.size();
    for (int i = 0; i < count; ++i) {
        // A free slot holds false: never nil, so the registry's border and so luaL_ref's
        // own numbering never reach into the pool.
        lua_pushboolean(m_L, 0);
        const auto ref = static_cast<size_t>(luaL_ref(m_L, LUA_REGISTRYINDEX));
        if (ref >= m_refCounts.size())
            m_refCounts.resize(ref + 1, 0);
        m_freeSlots.push_back(static_cast<int>(ref));
        ++m_reserved;
    }
    // Lowest numbers first.
    std::reverse(m_freeSlots.begin() + static_cast<std::ptrdiff_t>(first), m_freeSlots.end());
}

int LuaState::takeReference()
{
    if (m_freeSlots.empty())
        reserveSlots(std::max(m_reserved / 2, 64));
    const int ref = m_freeSlots.back();
    m_freeSlots.pop_back();
    lua_rawseti(m_L, LUA_REGISTRYINDEX, ref);
    m_refCounts[static_cast<size_t>(ref)] = 1;
    ++m_liveReferences;
    return ref;
}

void LuaState::freeReference(int ref)
{
    // Dropping the value lets the collector have it; the slot goes back to the pool.
    lua_pushboolean(m_L, 0);
    lua_rawseti(m_L, LUA_REGISTRYINDEX, ref);
    m_freeSlots.push_back(ref);
    --m_liveReferences;
}

LuaVar LuaState::getGlobals()
{
    if (!m_L)
        return LuaVar();
    lua_pushvalue(m_L, LUA_GLOBALSINDEX);
    LuaVar globals(this);
    globals.popFromStack();
    return globals;
}

LuaVar LuaState::getEngineTable()
{
    if (!m_L)
        return LuaVar();
    LuaStackGuard guard(m_L);
    LuaIndexing::getGlobal(this, m_L, "qvf");
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        lua_newtable(m_L);
        lua_pushvalue(m_L, -1);
        LuaIndexing::setGlobal(this, m_L, "qvf");
    }
    LuaVar table(this);
    table.popFromStack();
    return table;
}

LuaVar LuaState::newTable()
{
    return LuaVar::newTable(this);
}

LuaTableRef LuaState::getGlobal(const char* name)
{
    return LuaTableRef(getGlobals(), name);
}

utf8string LuaState::typeName(int tag)
{
    switch (tag) {
    case -1:
        return "no variable";
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return "boolean";
    case LUA_TLIGHTUSERDATA:
        return "light user data";
    case LUA_TNUMBER:
        return "number";
    case LUA_TSTRING:
        return "string";
    case LUA_TTABLE:
        return "table";
    case LUA_TFUNCTION:
        return "function";
    case LUA_TUSERDATA:
        return "user data";
    case LUA_TTHREAD:
        return "thread";
    default:
        return "unknown";
    }
}

int LuaState::collectGarbage()
{
    if (!m_L)
        return 0;
    const int before = lua_gc(m_L, LUA_GCCOUNT, 0);
    lua_gc(m_L, LUA_GCCOLLECT, 0);
    return before - lua_gc(m_L, LUA_GCCOUNT, 0);
}

utf8string LuaState::stackItems()
{
    if (!m_L)
        return utf8string();
    const int top = lua_gettop(m_L);
    std::string result;
    for (int i = 1; i <= top; ++i) {
        if (i > 1)
            result += "\r\n";
        lua_pushvalue(m_L, i);
        LuaVar item(this);
        item.popFromStack();
        result += "\t" + std::to_string(i) + ": " + item.toDebugString("\t").bytes();
    }
    return utf8string(std::move(result));
}

utf8string LuaState::stackReport()
{
    if (!m_L)
        return utf8string();
    const int top = lua_gettop(m_L);
    utf8string report = top == 0 ? utf8string("No items on the stack. (# = 0)")
                                 : "Items on the stack: (# = " + std::to_string(top) + ")\n" + stackItems();
    report += formatTraceback(utf8string());
    return report;
}

utf8string LuaState::formatTraceback(const utf8string& message)
{
    if (!m_L)
        return "<no traceback available>\n";
    return utf8string(tracebackOf(m_L, message.bytes()));
}

namespace {

// Where a refused call came from: the innermost script function's chunk and line; empty when
// no script is running.
std::string refusalSite(lua_State* L)
{
    lua_Debug frame;
    for (int level = 0; lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "Sl", &frame) || frame.currentline <= 0)
            continue;
        return std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
    }
    return std::string();
}

// Whether a repeat count is one the log is told of.
bool isRefusalMilestone(std::uint64_t count)
{
    return count == 10 || count == 100 || count == 1000 || (count >= 10000 && count % 10000 == 0);
}

} // namespace

bool LuaState::reportRefusedCall(const utf8string& text)
{
    if (!m_L) {
        debugLog(utf8string(), text);
        return true;
    }
    const std::string site = refusalSite(m_L);
    std::string kind = text.bytes();
    kind += '\n';
    kind += site;
    auto found = m_refusals.find(kind);
    if (found == m_refusals.end()) {
        if (m_refusals.size() >= RefusalKinds)
            kind = "(other refused calls)";
        found = m_refusals.try_emplace(std::move(kind), 0).first;
    }
    const std::uint64_t count = ++found->second;
    if (count <= FullRefusalReports) {
        utf8string full = text;
        full += stackReport();
        debugLog(utf8string(), full);
        return true;
    }
    if (isRefusalMilestone(count)) {
        // The first line names the refusal; the full report was written the first times.
        const std::string& bytes = text.bytes();
        std::string summary = "... repeated " + std::to_string(count) + " times";
        if (!site.empty())
            summary += " at " + site;
        summary += ": " + bytes.substr(0, bytes.find('\n'));
        debugLog(utf8string(), utf8string(std::move(summary)));
    }
    return false;
}

utf8string LuaState::cleanChunkName(const utf8string& text)
{
    static const std::string opening = "[string \"";
    static const std::string closing = "\"]";
    const std::string& bytes = text.bytes();
    const size_t a = bytes.find(opening);
    if (a == std::string::npos)
        return text;
    const size_t b = bytes.find(closing, a + opening.size());
    if (b == std::string::npos)
        return text;
    std::string result = bytes.substr(0, a);
    result.append(bytes, a + opening.size(), b - a - opening.size());
    result.append(bytes, b + closing.size(), std::string::npos);
    return utf8string(std::move(result));
}

bool LuaState::runString(const utf8string& text, LuaVar& out)
{
    if (out.getState() != this)
        out.setState(this);
    out.setNil();
    if (!m_L)
        return false;
    LuaStackGuard guard(m_L);
    pushMessageHandler();
    const int handler = lua_gettop(m_L);
    int status = luaL_loadbuffer(m_L, text.c_str(), text.bytes().size(), "Run From String");
    if (status == LUA_ERRSYNTAX && luaHost().descrambleBuffer) {
        // Scrambled content does not compile as stored: unscramble a copy and try once more.
        lua_pop(m_L, 1);
        std::string bytes = text.bytes();
        luaHost().descrambleBuffer(bytes.data(), static_cast<int>(bytes.size()));
        status = luaL_loadbuffer(m_L, bytes.data(), bytes.size(), "Run From String (Decrypted)");
    }
    if (status != 0) {
        // A compile error has no traceback; its message alone tells the author where it is.
        const std::string report = "\n" + rewriteLocation(errorText(m_L), currentDirectory());
        writeOut(report);
        if (luaHost().errorReported)
            luaHost().errorReported(report);
        return false;
    }
    if (lua_pcall(m_L, 0, LUA_MULTRET, handler) != 0)
        return false;
    if (lua_gettop(m_L) > handler) {
        lua_settop(m_L, handler + 1);
        out.popFromStack();
    }
    return true;
}

LuaVar LuaState::saveTable(const LuaVar& table, const utf8string& fileName, const utf8string& tableName,
                           bool scramble, int number, const FileWriter& write)
{
    LuaVar nil(this);
    const FileWriter& writer = write ? write : luaHost().writeFile;
    if (!m_L || !writer) {
        debugLog("Lua", "nothing writes files: " + fileName + " not saved");
        return nil;
    }
    const LuaVar serializer = getGlobal("serializeTable");
    if (!serializer.isCallable())
        return nil;
    const LuaVar result = serializer.call(tableName, table, "", number);
    const LuaVar text = result.isTable() ? result.getAt(1) : LuaVar(this);
    if (!text.isString() || result.getAt(2).toBool())
        return nil;
    // Scrambled before it reaches the disk: no plain copy is ever written.
    std::string bytes = text.toString().bytes();
    if (scramble)
        descrambleBuffer(bytes.data(), bytes.size());
    if (!writer(fileName, bytes))
        return nil;
    return text;
}

int LuaState::onError(lua_State* L)
{
    reportError(L);
    return 0;
}

int LuaState::onAlert(lua_State* L)
{
    reportError(L);
    return 0;
}

int LuaState::onPanic(lua_State* L)
{
    const std::string message = errorText(L);
    tracebackOf(L, message);
    // Lua ends the process when this returns; say why where it is seen.
    std::fprintf(stderr, "LuaState panic: %s\n", message.c_str());
    std::fflush(stderr);
    return 0;
}

int LuaState::print(lua_State* L)
{
    // Like the base library's print, but the texts go nowhere. No C++ objects live here:
    // tostring may raise, and Lua's errors unwind past native frames.
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_tostring(L, -1))
            return luaL_error(L, "'tostring' must return a string to 'print'");
        lua_pop(L, 1);
    }
    return 0;
}

int LuaState::messageBox(const LuaVar& arg)
{
    utf8string text;
    utf8string caption("Lua message");
    int style = 0;
    if (arg.isString()) {
        text = arg.toString();
    } else if (arg.isTable()) {
        if (!arg.readString("msg", text))
            arg.readStringAt(1, text);
        if (!arg.readString("head", caption))
            arg.readStringAt(2, caption);
        static const char* const styles[] = {
            "ok", "ok_cancel", "yes_no", "yes_no_cancel", "abort_retry_ignore", nullptr};
        style = std::max(0, arg.readEnumIndex("style", styles));
    }
    int button = showHostMessageBox(text, caption, style);
    if (button < MessageBoxResultOk || button > MessageBoxResultIgnore)
        button = MessageBoxResultCancel;
    return button;
}

LuaVar LuaState::loadfile(const LuaVar& name)
{
    LuaVar out(this);
    const LuaHost& host = luaHost();
    if (!host.runScriptFile)
        return out;
    host.runScriptFile(*this, name.isString() ? name.toString() : utf8string(), out);
    if (out.getState() != this)
        return LuaVar(this);
    return out;
}

} // namespace Ovra
