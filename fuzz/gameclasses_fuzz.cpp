// Every class the engine's and the game's factories register, made in the running game and
// handed hostile values: the input picks the class, the description, the bound methods and
// property setters to call, what to pass them (nil, booleans, edge numbers, long strings,
// tables, other objects, a dead object's table, functions) and when the game ticks and draws a
// frame. The classes and their members are read from the factory and the class tables, so a
// new class or member is tried without a change here.
//
// The first byte chooses the form: below 0x80 a sequence of operations (at most MaxOps), from
// 0x80 a sweep that makes each class of a range in turn and calls every member once.
#include "GameFuzzSupport.h"

#include "app/EngineFactories.h"
#include "frontend/GameFactories.h"
#include "lua/ObjectFactory.h"
#include "scene/GameNode.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Ovra;

namespace {

constexpr int MaxObjects = 6;
constexpr int MaxOps = 64;
constexpr int MaxFrames = 8;
constexpr int MaxArgs = 4;
constexpr unsigned SweepFlag = 0x80;
// A sweep of every class takes minutes under the sanitizers, and the fuzzer may run an input
// twice; a sweep takes a few classes, and the seeds "sweep-from-N" together cover them all.
constexpr unsigned MaxSweptClasses = 16;


struct ClassInfo
{
    std::string name;
    FactoryKind kind = FactoryKind::Node;
    bool kindKnown = false;
    // Members found through the class chain, most derived first, each name once; sorted.
    std::vector<std::string> methods;
    std::vector<std::string> setters;
    std::vector<std::string> getters;
    bool membersRead = false;
};

// An object made for the input, with its table.
struct Held
{
    SmartPtr<iRefCountImpl> node;
    std::shared_ptr<BaseObject> shared;
    LuaVar table;
    size_t classIndex = 0;
};

enum ValueKind
{
    Nil,
    True,
    False,
    Zero,
    One,
    MinusOne,
    Half,
    Seven,
    TwoPow31,
    MinusTwoPow31,
    IntMax,
    TwoPow53,
    NaN,
    Inf,
    MinusInf,
    Million,
    MinusBillion,
    LongString,
    InputText,
    EmptyText,
    ClassName,
    PropertyName,
    EmptyTable,
    HostileTable,
    ArrayTable,
    DescTable,
    OtherObject,
    DeadObject,
    SameObject,
    PlainNode,
    QuietFunction,
    FailingFunction,
    ValueKindCount
};

class ClassesSession
{
public:
    explicit ClassesSession(OvraFuzz::GameApp& game)
        : m_game(game), m_state(game.getLuaState().get()), m_L(m_state->interpreter())
    {
        readClasses();
    }

    void run(OvraFuzz::InputReader& in)
    {
        if (m_classes.empty())
            return;
        // Only the calls made in protected mode meet the hard memory limit (see callPushed).
        OvraFuzz::LuaBudget::HardLimit unprotected(false);
        m_top = lua_gettop(m_L);
        m_frames = 0;
        makeDeadTable();
        m_plain = m_game.getObjectFactory()->createByName("GameNode", LuaVar::newTable(m_state));
        const unsigned mode = in.byte();
        if (mode & SweepFlag)
            sweep(in);
        else
            operations(in);
        releaseAll();
        m_plain = SmartPtr<iRefCountImpl>();
        m_dead = LuaVar();
        lua_settop(m_L, m_top);
    }

private:
    void readClasses()
    {
        std::map<std::string, FactoryKind> kinds;
        for (const EngineFactoryRow& row : engineFactoryRows())
            kinds[row.name] = row.kind;
        for (const Cuv::GameFactoryRow& row : Cuv::gameFactoryRows())
            kinds[row.name] = row.kind;
        kinds["QueuePosition"] = FactoryKind::Shared;
        const LuaVar names = m_game.getObjectFactory()->getCppClassNames();
        std::set<std::string> sorted;
        for (auto it = names.begin(); it != names.end(); ++it)
            if (it.key().isString())
                sorted.insert(it.key().toString().bytes());
        for (const std::string& name : sorted) {
            ClassInfo info;
            info.name = name;
            auto kind = kinds.find(name);
            if (kind != kinds.end()) {
                info.kind = kind->second;
                info.kindKnown = true;
            }
            m_classes.push_back(info);
        }
        // The property names of every class: keys for the tables handed to members.
        std::set<std::string> properties;
        for (ClassInfo& info : m_classes) {
            lua_getglobal(m_L, "getClass");
            lua_pushstring(m_L, info.name.c_str());
            if (lua_pcall(m_L, 1, 1, 0) != 0) {
                lua_pop(m_L, 1);
                continue;
            }
            ClassInfo named;
            readMembers(named);
            properties.insert(named.setters.begin(), named.setters.end());
            properties.insert(named.getters.begin(), named.getters.end());
        }
        for (const char* key : {"x", "y", "name", "class", "width", "height", "time", "duration", "text", "image",
                                "color", "alpha", "scale", "steps", "children", "frames", "sound", "layer", "id"})
            properties.insert(key);
        m_properties.assign(properties.begin(), properties.end());
        std::string text(65536, 'W');
        for (size_t i = 0; i < text.size(); i += 97)
            text.replace(i, 6, "%s%d\n\x01");
        m_longText = text;
    }

    // The functions of the class table on top of the stack and its __getters and __setters,
    // up its __parent chain; pops the table.
    void readMembers(ClassInfo& info)
    {
        info.membersRead = true;
        std::set<std::string> methods, setters, getters;
        for (int depth = 0; depth < 32 && lua_istable(m_L, -1); ++depth) {
            collectKeys(-1, methods, true);
            lua_pushstring(m_L, "__setters");
            lua_rawget(m_L, -2);
            collectKeys(-1, setters, false);
            lua_pop(m_L, 1);
            lua_pushstring(m_L, "__getters");
            lua_rawget(m_L, -2);
            collectKeys(-1, getters, false);
            lua_pop(m_L, 1);
            lua_pushstring(m_L, "__parent");
            lua_rawget(m_L, -2);
            lua_remove(m_L, -2);
        }
        lua_pop(m_L, 1);
        info.methods.assign(methods.begin(), methods.end());
        info.setters.assign(setters.begin(), setters.end());
        info.getters.assign(getters.begin(), getters.end());
    }

    void collectKeys(int index, std::set<std::string>& out, bool functionsOnly)
    {
        if (!lua_istable(m_L, index))
            return;
        const int table = lua_gettop(m_L) + index + 1;
        lua_pushnil(m_L);
        while (lua_next(m_L, table) != 0) {
            if (lua_type(m_L, -2) == LUA_TSTRING && (!functionsOnly || lua_isfunction(m_L, -1))) {
                const std::string key = lua_tostring(m_L, -2);
                if (key.rfind("__", 0) != 0)
                    out.insert(key);
            }
            lua_pop(m_L, 1);
        }
    }

    void makeDeadTable()
    {
        SmartPtr<iRefCountImpl> doomed = m_game.getObjectFactory()->createByName("Sprite", LuaVar::newTable(m_state));
        if (auto* object = dynamic_cast<LuaObject*>(doomed.get()))
            m_dead = object->getLuaObject();
    }

    // An object of the class made from the description, with its table; none when the
    // factory made nothing.
    Held make(size_t classIndex, const LuaVar& desc)
    {
        const ClassInfo& info = m_classes[classIndex];
        ObjectFactory& factory = *m_game.getObjectFactory();
        Held held;
        held.classIndex = classIndex;
        if (!info.kindKnown || info.kind == FactoryKind::Node)
            held.node = factory.createByName(info.name, desc);
        if (!held.node && (!info.kindKnown || info.kind == FactoryKind::Shared))
            held.shared = factory.createSharedByName(info.name, desc);
        const LuaObject* object = held.node ? dynamic_cast<LuaObject*>(held.node.get())
                                            : dynamic_cast<LuaObject*>(held.shared.get());
        if (object)
            held.table = object->getLuaObject();
        return held;
    }

    // The members are those of the class the object has (some factories make an object of a
    // class named otherwise), read from a first object made without a description.
    void readMembersOf(size_t classIndex)
    {
        ClassInfo& info = m_classes[classIndex];
        if (info.membersRead)
            return;
        Held first = make(classIndex, LuaVar::newTable(m_state));
        first.table.pushOnto(m_L);
        if (!lua_istable(m_L, -1) || !lua_getmetatable(m_L, -1))
            lua_pushnil(m_L);
        lua_remove(m_L, -2);
        readMembers(info);
        if (std::getenv("OVRA_FUZZ_VERBOSE"))
            std::fprintf(stderr, "%s: %zu methods, %zu setters, %zu getters\n", info.name.c_str(),
                         info.methods.size(), info.setters.size(), info.getters.size());
    }

    // Makes an object of the class with a description the input chooses; nodes join the tree
    // so that frames tick and draw them.
    void create(size_t classIndex, OvraFuzz::InputReader& in)
    {
        if (m_held.size() >= MaxObjects)
            return;
        readMembersOf(classIndex);
        const ClassInfo& info = m_classes[classIndex];
        LuaVar desc = LuaVar::newTable(m_state);
        const unsigned descKind = in.byte() % 4;
        if (descKind == 1)
            desc["name"] = "fuzz";
        // Keys of the class's own properties; of any class's for one without properties.
        const std::vector<std::string>& keys = info.setters.empty() ? m_properties : info.setters;
        if (descKind >= 2 && !keys.empty()) {
            const unsigned count = 1 + in.byte() % 4;
            for (unsigned i = 0; i < count; ++i) {
                pushValue(static_cast<int>(in.byte() % ValueKindCount), in, 1);
                LuaVar value(m_state);
                value.popFromStack();
                desc[keys[in.pick(static_cast<unsigned>(keys.size()))].c_str()] = value;
            }
        }
        Held held = make(classIndex, desc);
        if (held.table.isNil())
            return;
        if (auto* node = dynamic_cast<GameNode*>(held.node.get()))
            if (GameNode* root = m_game.getGameTree().get(); root && !node->getParent())
                root->addChild(SmartPtr<GameNode>(node));
        m_held.push_back(held);
        m_current = m_held.size() - 1;
    }

    // Takes the object out of the tree and lets go of it. unlink hands the tree's reference to
    // the caller (and retains a node found without a parent), so it is given back here: without
    // that every node made here outlived the target, whatever its class.
    void release(size_t index)
    {
        Held& held = m_held[index];
        if (auto* node = dynamic_cast<GameNode*>(held.node.get())) {
            GameNode::unlink(node);
            node->release();
        }
        m_held.erase(m_held.begin() + static_cast<long>(index));
        m_current = 0;
    }

    void releaseAll()
    {
        while (!m_held.empty())
            release(m_held.size() - 1);
    }

    void pushNumber(double value) { lua_pushnumber(m_L, value); }

    // Pushes a value of the kind; depth limits the tables inside tables.
    void pushValue(int kind, OvraFuzz::InputReader& in, int depth)
    {
        switch (kind) {
        case True: lua_pushboolean(m_L, 1); break;
        case False: lua_pushboolean(m_L, 0); break;
        case Zero: pushNumber(0); break;
        case One: pushNumber(1); break;
        case MinusOne: pushNumber(-1); break;
        case Half: pushNumber(0.5); break;
        case Seven: pushNumber(7); break;
        case TwoPow31: pushNumber(2147483648.0); break;
        case MinusTwoPow31: pushNumber(-2147483648.0); break;
        case IntMax: pushNumber(2147483647.0); break;
        case TwoPow53: pushNumber(9007199254740992.0); break;
        case NaN: pushNumber(std::numeric_limits<double>::quiet_NaN()); break;
        case Inf: pushNumber(std::numeric_limits<double>::infinity()); break;
        case MinusInf: pushNumber(-std::numeric_limits<double>::infinity()); break;
        case Million: pushNumber(1e6); break;
        case MinusBillion: pushNumber(-1e9); break;
        case LongString: lua_pushlstring(m_L, m_longText.data(), m_longText.size()); break;
        case InputText: {
            const std::string text = in.text(24);
            lua_pushlstring(m_L, text.data(), text.size());
            break;
        }
        case EmptyText: lua_pushstring(m_L, ""); break;
        case ClassName: lua_pushstring(m_L, m_classes[in.pick(static_cast<unsigned>(m_classes.size()))].name.c_str()); break;
        case PropertyName:
            lua_pushstring(m_L, m_properties[in.pick(static_cast<unsigned>(m_properties.size()))].c_str());
            break;
        case EmptyTable: lua_newtable(m_L); break;
        case HostileTable:
        case DescTable: {
            lua_newtable(m_L);
            if (kind == DescTable) {
                lua_pushstring(m_L, m_classes[in.pick(static_cast<unsigned>(m_classes.size()))].name.c_str());
                lua_setfield(m_L, -2, "class");
            }
            const unsigned count = in.byte() % 5;
            for (unsigned i = 0; i < count; ++i) {
                const std::string& key = m_properties[in.pick(static_cast<unsigned>(m_properties.size()))];
                pushValue(valueKind(in, depth), in, depth - 1);
                lua_setfield(m_L, -2, key.c_str());
            }
            break;
        }
        case ArrayTable: {
            lua_newtable(m_L);
            const unsigned count = in.byte() % 5;
            for (unsigned i = 1; i <= count; ++i) {
                pushValue(valueKind(in, depth), in, depth - 1);
                lua_rawseti(m_L, -2, static_cast<int>(i));
            }
            break;
        }
        case OtherObject:
            if (m_held.empty())
                lua_pushnil(m_L);
            else
                m_held[in.pick(static_cast<unsigned>(m_held.size()))].table.pushOnto(m_L);
            break;
        case DeadObject: m_dead.pushOnto(m_L); break;
        case SameObject:
            if (m_held.empty())
                lua_pushnil(m_L);
            else
                m_held[m_current].table.pushOnto(m_L);
            break;
        case PlainNode:
            if (auto* object = dynamic_cast<LuaObject*>(m_plain.get()))
                object->getLuaObject().pushOnto(m_L);
            else
                lua_pushnil(m_L);
            break;
        case QuietFunction: luaL_loadstring(m_L, "return"); break;
        case FailingFunction: luaL_loadstring(m_L, "error('fuzz')"); break;
        default: lua_pushnil(m_L); break;
        }
    }

    // Inside tables: no further tables at the last level.
    static int valueKind(OvraFuzz::InputReader& in, int depth)
    {
        const int kind = static_cast<int>(in.byte() % ValueKindCount);
        if (depth <= 0 && (kind == HostileTable || kind == ArrayTable || kind == DescTable))
            return Nil;
        return kind;
    }

    // Runs the function pushed below argCount values in protected mode; an error is the
    // script's answer and is dropped.
    void callPushed(int argCount)
    {
        OvraFuzz::LuaBudget::HardLimit inProtectedCall(true);
        if (lua_pcall(m_L, argCount, 0, 0) != 0)
            lua_pop(m_L, 1);
    }

    // With OVRA_FUZZ_TRACE set, every member tried is named on standard error first.
    void trace(const Held& held, const char* what, const std::string& member, const std::vector<int>& kinds)
    {
        static const bool on = std::getenv("OVRA_FUZZ_TRACE") != nullptr;
        if (!on)
            return;
        std::fprintf(stderr, "%s %s.%s", what, m_classes[held.classIndex].name.c_str(), member.c_str());
        for (int kind : kinds)
            std::fprintf(stderr, " %d", kind);
        std::fprintf(stderr, "\n");
    }

    // obj.method(self, args...), self being the object or, now and then, another value.
    void callMethod(Held& held, const std::string& method, unsigned selfKind, const std::vector<int>& args,
                    OvraFuzz::InputReader& in)
    {
        trace(held, "call", method, args);
        lua_pushcfunction(m_L, &ClassesSession::callWrapped);
        held.table.pushOnto(m_L);
        lua_pushstring(m_L, method.c_str());
        if (selfKind == 0)
            held.table.pushOnto(m_L);
        else
            pushValue(static_cast<int>(selfKind % ValueKindCount), in, 1);
        for (int kind : args)
            pushValue(kind, in, 1);
        callPushed(static_cast<int>(args.size()) + 3);
    }

    // (object, name, self, args...): the lookup may run a getter, so it is made inside the
    // protected call too.
    static int callWrapped(lua_State* L)
    {
        lua_pushvalue(L, 2);
        lua_gettable(L, 1);
        lua_replace(L, 2);
        lua_remove(L, 1);
        lua_call(L, lua_gettop(L) - 1, 0);
        return 0;
    }
    static int setWrapped(lua_State* L)
    {
        lua_settable(L, 1);
        return 0;
    }
    static int getWrapped(lua_State* L)
    {
        lua_gettable(L, 1);
        return 0;
    }

    void setProperty(Held& held, const std::string& property, int kind, OvraFuzz::InputReader& in)
    {
        trace(held, "set", property, {kind});
        lua_pushcfunction(m_L, &ClassesSession::setWrapped);
        held.table.pushOnto(m_L);
        lua_pushstring(m_L, property.c_str());
        pushValue(kind, in, 1);
        callPushed(3);
    }

    void getProperty(Held& held, const std::string& property)
    {
        trace(held, "get", property, {});
        lua_pushcfunction(m_L, &ClassesSession::getWrapped);
        held.table.pushOnto(m_L);
        lua_pushstring(m_L, property.c_str());
        callPushed(2);
    }

    void frames(int count)
    {
        static const bool tracing = std::getenv("OVRA_FUZZ_TRACE") != nullptr;
        if (tracing)
            std::fprintf(stderr, "frames %d\n", count);
        if (m_frames >= MaxFrames)
            return;
        count = std::min(count, MaxFrames - m_frames);
        m_frames += count;
        m_game.frames(count);
    }

    void operations(OvraFuzz::InputReader& in)
    {
        OvraFuzz::LuaBudget budget(m_L, 20'000'000, 64L << 20);
        create(in.pick(static_cast<unsigned>(m_classes.size())), in);
        for (int op = 0; op < MaxOps && !in.empty(); ++op) {
            const unsigned code = in.byte() % 9;
            if (code == 0) {
                create(in.pick(static_cast<unsigned>(m_classes.size())), in);
                continue;
            }
            if (code == 7) {
                frames(1 + in.byte() % 2);
                continue;
            }
            if (m_held.empty())
                continue;
            if (code == 8) {
                const unsigned which = in.pick(static_cast<unsigned>(m_held.size()));
                if (in.byte() & 1)
                    release(which);
                else
                    m_current = which;
                continue;
            }
            Held held = m_held[m_current];
            const ClassInfo& info = m_classes[held.classIndex];
            if (code <= 3 && !info.methods.empty()) {
                const std::string& method = info.methods[in.pick(static_cast<unsigned>(info.methods.size()))];
                const unsigned self = in.byte();
                const unsigned count = in.byte() % (MaxArgs + 1);
                std::vector<int> args;
                for (unsigned i = 0; i < count; ++i)
                    args.push_back(static_cast<int>(in.byte() % ValueKindCount));
                callMethod(held, method, self < 224 ? 0 : self, args, in);
            } else if ((code == 4 || code == 5) && !info.setters.empty()) {
                const std::string& property = info.setters[in.pick(static_cast<unsigned>(info.setters.size()))];
                setProperty(held, property, static_cast<int>(in.byte() % ValueKindCount), in);
            } else if (code == 6 && !info.getters.empty()) {
                getProperty(held, info.getters[in.pick(static_cast<unsigned>(info.getters.size()))]);
            }
        }
        frames(1);
    }

    // Each class of the range in turn: made, every method called and every property set once,
    // every property read, one frame. The values cycle through the rest of the input (through
    // every kind when it is empty).
    void sweep(OvraFuzz::InputReader& in)
    {
        const size_t first = in.pick(static_cast<unsigned>(m_classes.size()));
        const size_t count = std::min<size_t>(1 + in.byte() % MaxSweptClasses, m_classes.size());
        std::vector<int> cycle;
        while (!in.empty() && cycle.size() < 64)
            cycle.push_back(static_cast<int>(in.byte() % ValueKindCount));
        if (cycle.empty())
            for (int kind = 0; kind < ValueKindCount; ++kind)
                cycle.push_back(kind);
        size_t turn = 0;
        const auto next = [&] { return cycle[turn++ % cycle.size()]; };
        OvraFuzz::InputReader none(nullptr, 0);
        for (size_t i = 0; i < count; ++i) {
            OvraFuzz::LuaBudget budget(m_L, 20'000'000, 64L << 20);
            const size_t classIndex = (first + i) % m_classes.size();
            create(classIndex, none);
            if (m_held.empty())
                continue;
            Held held = m_held.back();
            const ClassInfo& info = m_classes[classIndex];
            for (const std::string& method : info.methods) {
                std::vector<int> args;
                const int argCount = next() % (MaxArgs + 1);
                for (int a = 0; a < argCount; ++a)
                    args.push_back(next());
                // Now and then without the object as self.
                const int self = next();
                callMethod(held, method, self % 8 == 0 ? static_cast<unsigned>(next()) : 0, args, none);
            }
            for (const std::string& property : info.setters)
                setProperty(held, property, next(), none);
            for (const std::string& property : info.getters)
                getProperty(held, property);
            m_frames = 0;
            frames(1);
            releaseAll();
        }
    }

    OvraFuzz::GameApp& m_game;
    LuaState* m_state;
    lua_State* m_L;
    std::vector<ClassInfo> m_classes;
    std::vector<std::string> m_properties;
    std::string m_longText;
    std::vector<Held> m_held;
    size_t m_current = 0;
    int m_frames = 0;
    int m_top = 0;
    LuaVar m_dead;
    SmartPtr<iRefCountImpl> m_plain;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OvraFuzz::GameApp* game = OvraFuzz::theGame();
    OvraFuzz::QuietOutput quiet;
    static ClassesSession* session = new ClassesSession(*game);
    OvraFuzz::InputReader in(data, size);
    session->run(in);
    return 0;
}
