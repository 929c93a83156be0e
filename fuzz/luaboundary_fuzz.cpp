// Lua source of any bytes, run with the engine's globals, the class library and a few bound
// classes, so the boundary between scripts and native objects keeps being tried: foreign and
// stale values as objects, raising metamethods around argument reads, coroutines, objects
// destroyed while scripts hold them. The script gets an instruction budget, a memory ceiling
// and no file, process or bytecode access.
#include "FuzzSupport.h"

#include "core/DebugLog.h"
#include "core/RefCountable.h"
#include "core/SmartPtr.h"
#include "core/ToStringable.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaInterpreter.h"
#include "lua/LuaObject.h"
#include "lua/LuaSharedHandle.h"
#include "lua/ObjectFactory.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Ovra;

namespace {

constexpr long MaxMemory = 64L << 20;
// Met first, between instructions, where the error is the script's own: the allocator's
// ceiling may fail inside native code, the one place no Lua error may unwind through.
constexpr long SoftMemory = 48L << 20;
constexpr long MaxHookCalls = 2000; // 1000 instructions each
long g_memory = 0;
long g_hookCalls = 0;

void* limitedAlloc(void*, void* block, size_t oldSize, size_t newSize)
{
    const long grow = static_cast<long>(newSize) - static_cast<long>(block ? oldSize : 0);
    if (newSize == 0) {
        std::free(block);
        g_memory += grow;
        return nullptr;
    }
    if (grow > 0 && g_memory + grow > MaxMemory)
        return nullptr;
    void* result = std::realloc(block, newSize);
    if (result)
        g_memory += grow;
    return result;
}

void countInstructions(lua_State* L, lua_Debug*)
{
    if (++g_hookCalls > MaxHookCalls)
        luaL_error(L, "instruction budget spent");
    if (g_memory > SoftMemory)
        luaL_error(L, "memory budget spent");
}

// A node scripts make, link, poke and destroy.
struct FuzzNode : iRefCountImpl, LuaObject, ToStringable
{
    FuzzNode()
    {
        setLuaClass("FuzzNode");
        all().insert(this);
    }
    ~FuzzNode() override { all().erase(this); }

    utf8string getName() const { return m_name; }
    void setName(const utf8string& name) { m_name = name; }
    float getX() const { return m_x; }
    void setX(float x) { m_x = x; }
    int add(int a, int b) { return a + b; }
    void moveTo(float x, float y) { m_x = x + y; }
    void place(PointF point) { m_x = point.x - point.y; }
    FuzzNode* getParent() const { return m_parent.get(); }
    void setParent(FuzzNode* parent) { m_parent = parent; }
    // Reads a description the way engine classes do.
    utf8string configure(const LuaVar& desc)
    {
        utf8string name;
        desc.readString("name|n", name);
        float x = 0;
        desc.readFloat("x", x);
        int count = 0;
        for (auto it = desc.begin(); it != desc.end() && count < 64; ++it)
            ++count;
        if (desc == getLuaObject())
            ++count;
        LuaVar copy = desc;
        copy["seen"] = count;
        return name + utf8string(std::to_string(count));
    }
    LuaVar poke(const LuaVar& value) { return callHook("onPoke", value); }
    utf8string toString() const override { return "FuzzNode " + m_name; }

    static void registerLuaClass(LuaState* state)
    {
        if (!hasLuaClass("LuaObject", state))
            LuaObject::registerLuaClass(state);
        LuaVar cls = createLuaClass("FuzzNode", state, "LuaObject");
        bindGetter(cls, "name", "getName", &FuzzNode::getName);
        bindSetter(cls, "name", "setName", &FuzzNode::setName);
        bindGetter(cls, "x", "getX", &FuzzNode::getX);
        bindSetter(cls, "x", "setX", &FuzzNode::setX);
        bindGetter(cls, "parent", "getParent", &FuzzNode::getParent);
        bindSetter(cls, "parent", "setParent", &FuzzNode::setParent);
        bindReadOnly(cls, "id");
        bindMethod(cls, "add", &FuzzNode::add);
        bindMethod(cls, "place", &FuzzNode::place);
        bindMethod(cls, "configure", &FuzzNode::configure);
        bindMethod(cls, "poke", &FuzzNode::poke);
        LuaVar moveTo = bindMethod(cls, "moveTo", &FuzzNode::moveTo);
        if (LuaWrapperBase* wrapper = wrapperOf(moveTo)) {
            wrapper->addParam("");
            wrapper->addParam("x");
            wrapper->addParam("y|top", LuaVar::fromInt(state, 1));
        }
        pushWrapper(state, std::function<utf8string(LuaVar)>(&objectToString));
        cls["__tostring"].popAssign();
    }

    static std::set<FuzzNode*>& all()
    {
        static std::set<FuzzNode*> nodes;
        return nodes;
    }

    utf8string m_name;
    float m_x = 0;
    SmartPtr<FuzzNode> m_parent;
};

// One interpreter per input, with the objects its script made.
class Session
{
public:
    Session()
    {
        lua_State* L = m_state->interpreter();
        g_memory = static_cast<long>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
        lua_setallocf(L, limitedAlloc, nullptr);
        luaHost().luaState = m_state.get();
        const std::string core = std::string(OVRA_SOURCE_DIR) + "/data/engine/core.lua";
        luaL_dofile(L, core.c_str());
        lua_settop(L, 0);
        m_factory.registerFactory("FuzzNode", std::make_shared<NodeFactory<FuzzNode>>());

        // Nothing that reaches files, processes or the hook (nor LuaJIT's compiler, whose code
        // runs no hook), and no bytecode (whose loader trusts its input).
        for (const char* name :
             {"os", "io", "package", "require", "dofile", "load", "loadstring", "module", "jit"}) {
            lua_pushnil(L);
            lua_setglobal(L, name);
        }
        luaL_dostring(L, "debug.sethook = nil debug.debug = nil string.dump = nil "
                         "stdout = newproxy(true) getmetatable(stdout).__index = { write = function() end }");
        lua_settop(L, 0);

        LuaVar engine = m_state->getEngineTable();
        LuaState* state = m_state.get();
        pushFunction(state, std::function<FuzzNode*(const LuaVar&)>([this](const LuaVar& desc) {
                         SmartPtr<FuzzNode> node = desc.isTable() ? m_factory.createAs<FuzzNode>(desc)
                                                                  : SmartPtr<FuzzNode>(new FuzzNode);
                         if (node)
                             m_nodes.push_back(node);
                         return node.get();
                     }));
        engine["make"].popAssign();
        pushFunction(state, std::function<bool(FuzzNode*)>([this](FuzzNode* node) {
                         for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
                             if (it->get() == node) {
                                 m_nodes.erase(it);
                                 return true;
                             }
                         }
                         return false;
                     }));
        engine["destroy"].popAssign();
        pushFunction(state, std::function<int(FuzzNode*, FuzzNode*)>(
                                [](FuzzNode* a, FuzzNode* b) { return (a ? 1 : 0) + (b ? 2 : 0); }));
        engine["pair"].popAssign();
        // Shared handles: the other kind of engine object scripts hold.
        pushFunction(state, std::function<LuaVar()>(
                                [state] { return makeSharedHandle(state, std::make_shared<BaseObject>()); }));
        engine["handle"].popAssign();
        pushFunction(state, std::function<bool(const LuaVar&)>([](const LuaVar& value) {
                         return sharedFromHandle<BaseObject>(value) != nullptr;
                     }));
        engine["isHandle"].popAssign();
    }

    ~Session()
    {
        // Links between nodes could form cycles of counted references.
        for (FuzzNode* node : FuzzNode::all())
            node->m_parent = nullptr;
        m_nodes.clear();
        luaHost().luaState = nullptr;
    }

    void run(const std::string& source)
    {
        LuaVar result(m_state.get());
        m_state->runString(utf8string(source), result);
        // The objects go while the script may still hold their tables, and Lua runs on
        // after that.
        for (FuzzNode* node : FuzzNode::all())
            node->m_parent = nullptr;
        m_nodes.clear();
        m_state->runString("if type(afterwards) == 'function' then afterwards() end", result);
    }

private:
    std::shared_ptr<LuaState> m_state = std::make_shared<LuaState>();
    ObjectFactory m_factory{m_state.get()};
    std::vector<SmartPtr<FuzzNode>> m_nodes;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setUp = [] {
        setDebugLogSink([](const utf8string&) {});
        return true;
    }();
    (void)setUp;
    // Precompiled chunks are refused by the engine's loaders; the interpreter's own is not
    // what is tried here.
    if (size > 0 && data[0] == '\033')
        return 0;
    g_hookCalls = 0;
    OvraFuzz::QuietOutput quiet;
    {
        Session session;
        // Compiled code runs no count hook.
        LuaInterpreter::interpretOnly(luaHost().luaState->interpreter());
        lua_sethook(luaHost().luaState->interpreter(), countInstructions, LUA_MASKCOUNT, 1000);
        session.run(std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
