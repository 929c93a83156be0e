// The registry store's roots, path splitting, single texts and Lua tables as typed texts.
#include "platform/Registry.h"

#include "core/DebugLog.h"
#include "core/Formatting.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryKeyFile.h"
#include "platform/XdgFolders.h"

#include <lua.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace Ovra {

namespace {

utf8string g_machineFolder;
utf8string g_userFolder;

// The shortest text that reads back as the same number, "%.17g" at most.
utf8string numberText(double x)
{
    for (int digits = 15; digits < 17; ++digits) {
        utf8string text = formatString("%.*g", digits, x);
        if (parseDouble(text) == x)
            return text;
    }
    return formatString("%.17g", x);
}

// A key of a Lua table (at index of the stack) as a value name; false for keys that have no
// text form. A number key is never converted in place, which would upset lua_next.
bool valueNameAt(lua_State* L, int index, utf8string& name)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        name = utf8string(std::string(text, length));
        return true;
    }
    case LUA_TNUMBER:
        name = numberText(lua_tonumber(L, index));
        return true;
    case LUA_TBOOLEAN:
        name = lua_toboolean(L, index) ? "true" : "false";
        return true;
    default:
        return false;
    }
}

// Whether the marks table (at marks) holds a true value for the key at index.
bool isMarked(lua_State* L, int marks, int index)
{
    lua_pushvalue(L, index);
    lua_rawget(L, marks);
    const bool marked = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return marked;
}

// The key's folder under a root; false when there is no root or the key path is refused. A key
// of the user's layer, which is written, is named to the start-up sweep as it is first reached.
bool keyFolder(RegistryRoot root, const utf8string& keyPath, utf8string& folder)
{
    if (!RegistryKeyFile::resolveFolder(getRegistryRootFolder(root), keyPath, folder))
        return false;
    if (root == RegistryRoot::CurrentUser)
        sweepAtomicWriteFolder(folder);
    return true;
}

// Whether the whole text is a number (as the writer writes it, or as a person would: "0.50",
// "1e3", "+1"); "2kg" is not, though it reads as 2.
bool isWholeNumber(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range ("1e999") still reads, as an infinity or 0.
    return (error == std::errc() || error == std::errc::result_out_of_range) &&
           end == text.data() + text.size();
}

// One stored text as loadTableFromRegistry reads it.
struct TypedText
{
    enum Kind
    {
        Empty, // what the writer stores for a table (the volatile marks)
        Untyped,
        Boolean,
        Number,
        String,
    };
    Kind kind = Empty;
    // In a form the writer writes; a number whose whole text is one counts too.
    bool clean = true;
    bool flag = false;
    double number = 0;
    std::string_view text;
};

TypedText readTypedText(std::string_view stored)
{
    TypedText read;
    if (stored.empty())
        return read;
    const std::size_t colon = stored.find(':');
    const std::string_view prefix =
        colon == std::string_view::npos ? std::string_view() : stored.substr(0, colon + 1);
    const std::string_view rest =
        colon == std::string_view::npos ? std::string_view() : stored.substr(colon + 1);
    if (prefix == "boolean:") {
        read.kind = TypedText::Boolean;
        read.flag = rest != "false";
        read.clean = rest == "true" || rest == "false";
    } else if (prefix == "number:") {
        read.kind = TypedText::Number;
        read.number = parseDouble(utf8string(std::string(rest)));
        read.clean = isWholeNumber(rest);
    } else if (prefix == "string:") {
        read.kind = TypedText::String;
        read.text = rest;
    } else {
        read.kind = TypedText::Untyped;
        read.clean = false;
    }
    return read;
}

void pushTypedText(lua_State* L, const TypedText& read)
{
    switch (read.kind) {
    case TypedText::Boolean:
        lua_pushboolean(L, read.flag);
        break;
    case TypedText::Number:
        lua_pushnumber(L, read.number);
        break;
    case TypedText::String:
        lua_pushlstring(L, read.text.data(), read.text.size());
        break;
    default:
        lua_pushnil(L);
    }
}

const char* describeKind(TypedText::Kind kind)
{
    switch (kind) {
    case TypedText::Boolean:
        return "a boolean (true or false)";
    case TypedText::Number:
        return "a number";
    default:
        return "a text";
    }
}

const RegistryRule* findRule(RegistryRules rules, std::string_view name)
{
    for (const RegistryRule& rule : rules)
        if (name == rule.name)
            return &rule;
    return nullptr;
}

bool fitsRule(lua_State* L, int index, const RegistryRule& rule)
{
    switch (rule.type) {
    case RegistryType::Boolean:
        return lua_type(L, index) == LUA_TBOOLEAN;
    case RegistryType::Number: {
        if (lua_type(L, index) != LUA_TNUMBER)
            return false;
        const double x = lua_tonumber(L, index);
        return x >= rule.low && x <= rule.high; // false for a NaN
    }
    case RegistryType::String:
        return lua_type(L, index) == LUA_TSTRING;
    }
    return false;
}

utf8string describeRule(const RegistryRule& rule)
{
    switch (rule.type) {
    case RegistryType::Boolean:
        return "a boolean";
    case RegistryType::Number:
        return "a number from " + numberText(rule.low) + " to " + numberText(rule.high);
    case RegistryType::String:
        return "a string";
    }
    return {};
}

// Pushes the value at index (an absolute index) held to the rule: a number, or a text that is
// a number whole, held to the range; anything else that does not fit gives way to the value at
// fallback (0: none) when that fits, or else to the rule's preset.
void pushHeld(lua_State* L, int index, const RegistryRule& rule, int fallback)
{
    if (fitsRule(L, index, rule)) {
        lua_pushvalue(L, index);
        return;
    }
    if (rule.type == RegistryType::Number) {
        double x = NAN;
        if (lua_type(L, index) == LUA_TNUMBER) {
            x = lua_tonumber(L, index);
        } else if (lua_type(L, index) == LUA_TSTRING) {
            std::size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (isWholeNumber(std::string_view(text, length)))
                x = parseDouble(utf8string(std::string(text, length)));
        }
        if (!std::isnan(x)) {
            lua_pushnumber(L, std::clamp(x, rule.low, rule.high));
            return;
        }
    }
    if (fallback != 0 && fitsRule(L, fallback, rule)) {
        lua_pushvalue(L, fallback);
        return;
    }
    switch (rule.type) {
    case RegistryType::Boolean:
        lua_pushboolean(L, rule.preset != 0);
        break;
    case RegistryType::Number:
        lua_pushnumber(L, std::clamp(rule.preset, rule.low, rule.high));
        break;
    case RegistryType::String:
        lua_pushliteral(L, "");
        break;
    }
}

// A Lua value as a log line shows it.
utf8string describeValue(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        return numberText(lua_tonumber(L, index));
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return RegistryKeyFile::quoteForLog(std::string_view(text, length));
    }
    default:
        return utf8string("a ") + lua_typename(L, lua_type(L, index));
    }
}

// The log lines of one key's reading: a value with a rule is always named, the others only up
// to a few, then counted, so that a damaged file cannot flood the log.
class ReadingReport
{
public:
    explicit ReadingReport(utf8string file) : m_file(std::move(file)) {}

    void add(const RegistryKeyFile::Value& value, bool ruled, const utf8string& outcome)
    {
        ++m_count;
        if (!ruled && m_shownUnruled >= RegistryKeyFile::ShownProblems) {
            ++m_more;
            return;
        }
        if (!ruled)
            ++m_shownUnruled;
        debugLog("Registry", m_file + ": " + RegistryKeyFile::quoteForLog(value.name.bytes()) +
                                 " stored as " + RegistryKeyFile::quoteForLog(value.text.bytes()) + " " +
                                 outcome);
    }
    void finish() const
    {
        if (m_more > 0)
            debugLog("Registry", m_file + ": " + utf8string(std::to_string(m_more)) +
                                     (m_more == 1 ? " more value was" : " more values were") +
                                     " not taken as stored");
    }
    int count() const { return m_count; }

private:
    utf8string m_file;
    int m_count = 0;
    int m_shownUnruled = 0;
    int m_more = 0;
};

// Whether loadTableFromRegistry takes the stored value as it is, for the table at tableIndex:
// a value it would not is dropped when the key is saved.
bool takenAsStored(lua_State* L, int tableIndex, const RegistryKeyFile::Value& value, RegistryRules rules)
{
    const TypedText read = readTypedText(value.text.bytes());
    const RegistryRule* rule = findRule(rules, value.name.bytes());
    if (read.kind == TypedText::Empty)
        return rule == nullptr;
    if (!read.clean)
        return false;
    const std::string& name = value.name.bytes();
    lua_pushlstring(L, name.data(), name.size());
    lua_gettable(L, tableIndex);
    const bool table = lua_istable(L, -1);
    lua_pop(L, 1);
    if (table)
        return false;
    if (rule == nullptr)
        return true;
    pushTypedText(L, read);
    const bool fits = fitsRule(L, -1, *rule);
    lua_pop(L, 1);
    return fits;
}

// Whether the entry lua_next left on the stack (key, value) holds in the table at asRead what
// it holds now.
bool holdsAsRead(lua_State* L, int asRead)
{
    lua_pushvalue(L, -2);
    lua_rawget(L, asRead);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 1);
    return same;
}

// A file of the values the table's owner does not know, carried over from earlier runs (another
// version's, or a hand-made heap), can leave no room for the owner's own: the next start would
// refuse the file, so it could never be saved. Then the carried values go, from the key and
// from the table (so that they do not come back as set), said in the log, and the file holding
// them is kept aside. A value is the owner's own when it has a rule or own names it (see
// saveTableToRegistry). False when nothing went: the file fits, or would not fit even without
// them.
bool dropCarriedValuesPastTheBound(lua_State* L, int table, RegistryKeyFile& key, const utf8string& folder,
                                   RegistryRules rules, const std::unordered_set<std::string>& own)
{
    const std::size_t bytes = key.serialize().size();
    if (bytes <= RegistryKeyFile::MaxValuesFileBytes)
        return false;
    std::vector<std::string> carried;
    const int dropped = key.removeIf([&](const RegistryKeyFile::Value& value) {
        const std::string& name = value.name.bytes();
        if (findRule(rules, name) != nullptr || own.count(name) != 0)
            return false;
        carried.push_back(name);
        return true;
    });
    // When the owner's own values alone are too many, nothing is gained: the save is refused
    // and the table keeps what it holds.
    if (dropped == 0 || key.serialize().size() > RegistryKeyFile::MaxValuesFileBytes)
        return false;
    for (const std::string& name : carried) {
        lua_pushlstring(L, name.data(), name.size());
        lua_pushnil(L);
        lua_rawset(L, table);
    }
    const utf8string why = utf8string(std::to_string(dropped)) +
                           (dropped == 1 ? " value the game did not set in this run was"
                                         : " values the game did not set in this run were") +
                           " dropped: with them it would be " + utf8string(std::to_string(bytes)) +
                           " bytes, more than such a file can be";
    debugLog("Registry", folder + "/" + RegistryKeyFile::ValuesFileName + ": " + why +
                             "; the game's own settings are written and the file there is kept aside");
    key.keepOriginalAside(why);
    return true;
}

} // namespace

void setRegistryRootFolder(RegistryRoot root, const utf8string& folder)
{
    (root == RegistryRoot::LocalMachine ? g_machineFolder : g_userFolder) = folder;
}

utf8string getRegistryRootFolder(RegistryRoot root)
{
    if (root == RegistryRoot::LocalMachine)
        return g_machineFolder.empty() ? utf8string("/etc/xdg") : g_machineFolder;
    return g_userFolder.empty() ? getXdgConfigHome() : g_userFolder;
}

utf8string makeRegistryPath(const utf8string& path)
{
    return "Software\\Quorvane\\Games\\" + path;
}

void splitRegistryPath(utf8string& path, utf8string& valueName)
{
    if (path.empty())
        return;
    std::string bytes = path.bytes();
    for (char& c : bytes)
        if (c == '/')
            c = '\\';
    if (bytes.back() == '\\')
        bytes.pop_back();
    const std::size_t last = bytes.rfind('\\');
    if (last == std::string::npos) {
        valueName = utf8string(std::move(bytes));
        path.clear();
        return;
    }
    valueName = utf8string(bytes.substr(last + 1));
    bytes.resize(last);
    path = utf8string(std::move(bytes));
}

bool writeRegistryString(const utf8string& value, RegistryRoot root, const utf8string& path)
{
    if (root != RegistryRoot::CurrentUser)
        return false;
    utf8string keyPath = path;
    utf8string name;
    splitRegistryPath(keyPath, name);
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(root, keyPath, folder) || !key.load(folder, RegistryKeyFile::LoadFor::Rewriting))
        return false;
    key.set(name, value);
    return key.save(folder);
}

utf8string readRegistryString(RegistryRoot root, const utf8string& path)
{
    utf8string keyPath = path;
    utf8string name;
    splitRegistryPath(keyPath, name);
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(root, keyPath, folder) || !key.load(folder))
        return {};
    const utf8string* text = key.find(name);
    return text ? *text : utf8string();
}

bool saveTableToRegistry(const LuaVar& table, const utf8string& path, RegistryRules rules,
                         const LuaVar* asRead)
{
    lua_State* L = table.luaStateOf();
    if (L == nullptr || !table.isTable())
        return false;
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(RegistryRoot::CurrentUser, path, folder)) {
        debugLog("Registry", path + " not saved: the user has no folder for it, or the path is refused");
        return false;
    }
    // A key file that exists but cannot be read is left alone rather than replaced (load says so).
    if (!key.load(folder, RegistryKeyFile::LoadFor::Rewriting))
        return false;
    // Straight off the stack, without a handle per entry: a key of many values saves in time
    // linear in its size, and quickly.
    LuaStackGuard guard(L);
    table.pushOnto(L);
    const int values = lua_gettop(L);
    // The names the table writes as its owner's own: all it writes, but for the entries of no
    // rule that still hold what they held as read.
    std::unordered_set<std::string> own;
    int read = 0;
    if (asRead != nullptr && asRead->isTable()) {
        asRead->pushOnto(L);
        read = lua_gettop(L);
    }
    // What the reader would not take as stored goes; the file it was in is kept aside.
    const int dropped = key.removeIf(
        [&](const RegistryKeyFile::Value& value) { return !takenAsStored(L, values, value, rules); });
    if (dropped > 0)
        key.keepOriginalAside(utf8string(std::to_string(dropped)) +
                              (dropped == 1 ? " value was" : " values were") + " not usable as stored");
    lua_pushliteral(L, "volatile");
    lua_rawget(L, values);
    const int marks = lua_gettop(L);
    const bool hasVolatile = lua_istable(L, marks);
    lua_pushnil(L);
    while (lua_next(L, values) != 0) {
        utf8string name;
        if (valueNameAt(L, -2, name) && !(hasVolatile && isMarked(L, marks, -2))) {
            const int type = lua_type(L, -1);
            if ((type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING) &&
                (read == 0 || findRule(rules, name.bytes()) != nullptr || !holdsAsRead(L, read)))
                own.insert(name.bytes());
            switch (type) {
            case LUA_TBOOLEAN:
                key.set(name, lua_toboolean(L, -1) ? "boolean:true" : "boolean:false");
                break;
            case LUA_TNUMBER:
                key.set(name, "number:" + numberText(lua_tonumber(L, -1)));
                break;
            case LUA_TSTRING: {
                std::size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                std::string typed = "string:";
                typed.append(text, length);
                key.set(name, utf8string(std::move(typed)));
                break;
            }
            default:
                if (hasVolatile && lua_rawequal(L, -1, marks)) {
                    key.set(name, utf8string());
                    own.insert(name.bytes());
                }
            }
        }
        lua_pop(L, 1);
    }
    dropCarriedValuesPastTheBound(L, values, key, folder, rules, own);
    return key.save(folder);
}

bool loadTableFromRegistry(LuaVar& table, const utf8string& path, RegistryRoot root, RegistryRules rules)
{
    lua_State* L = table.luaStateOf();
    if (L == nullptr || !(table.isNil() || table.isTable()))
        return false;
    utf8string folder;
    RegistryKeyFile key;
    if (!keyFolder(root, path, folder) || !key.load(folder))
        return false;
    ReadingReport report(folder + "/" + RegistryKeyFile::ValuesFileName);
    // Straight onto the stack: a key of many values loads in time linear in its size.
    LuaStackGuard guard(L);
    int target = 0;
    for (const RegistryKeyFile::Value& value : key.getValues()) {
        const TypedText read = readTypedText(value.text.bytes());
        const RegistryRule* rule = findRule(rules, value.name.bytes());
        const bool typed = read.kind != TypedText::Empty && read.kind != TypedText::Untyped;
        if (!typed && rule == nullptr) {
            if (read.kind == TypedText::Untyped)
                report.add(value, false, "has no type (boolean:, number: or string:); it is dropped");
            continue;
        }
        if (target == 0) {
            if (table.isNil())
                table = LuaVar::newTable(table.getState());
            table.pushOnto(L);
            target = lua_gettop(L);
        }
        const std::string& name = value.name.bytes();
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, target);
        const int before = lua_gettop(L);
        if (lua_istable(L, before)) {
            report.add(value, rule != nullptr, "would replace a table; it is dropped");
            lua_pop(L, 1);
            continue;
        }
        lua_pushlstring(L, name.data(), name.size());
        pushTypedText(L, read);
        const int readAt = lua_gettop(L);
        // An option's text that is not its type's as written ("number:abc" reads 0, a silent
        // volume) is no value at all for it: the fallback takes its place.
        if (rule != nullptr && (!read.clean || !typed)) {
            lua_pushnil(L);
            lua_replace(L, readAt);
        }
        const bool held = rule != nullptr && !fitsRule(L, readAt, *rule);
        if (held) {
            pushHeld(L, readAt, *rule, before);
            lua_replace(L, readAt);
        }
        if (held || !read.clean)
            report.add(value, rule != nullptr,
                       utf8string("is not ") +
                           (held ? describeRule(*rule) : utf8string(describeKind(read.kind))) + "; it is " +
                           describeValue(L, readAt) + " now");
        lua_settable(L, target);
        lua_pop(L, 1);
    }
    report.finish();
    return report.count() > 0 || key.getUnreadableLineCount() > 0 || key.getReplacedLineCount() > 0;
}

bool holdTableToRules(LuaVar& table, RegistryRules rules)
{
    lua_State* L = table.luaStateOf();
    if (L == nullptr || !table.isTable())
        return false;
    LuaStackGuard guard(L);
    table.pushOnto(L);
    const int target = lua_gettop(L);
    bool changed = false;
    for (const RegistryRule& rule : rules) {
        lua_getfield(L, target, rule.name);
        const int value = lua_gettop(L);
        if (!fitsRule(L, value, rule)) {
            pushHeld(L, value, rule, 0);
            debugLog("Registry", utf8string("The setting \"") + rule.name + "\" was set to " +
                                     describeValue(L, value) + ", not " + describeRule(rule) + "; it is " +
                                     describeValue(L, -1) + " now");
            lua_setfield(L, target, rule.name);
            changed = true;
        }
        lua_pop(L, 1);
    }
    return changed;
}

} // namespace Ovra
