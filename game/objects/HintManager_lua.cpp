// HintManager: the Lua class "HintManager" and the description tables its members read.
#include "objects/HintManager.h"

#include "lua/LuaClass.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "objects/iHintDialog.h"
#include "scene/Dialog.h"
#include "sprites/SpriteExt.h"
#include "world/Level.h"

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// R and A are spelled out at the call, the body's type is deduced; withSelf turns the body into a
// function whose first argument is the manager.
template <typename R, typename... A, typename F> std::function<R(HintManager*, A...)> onHintManager(F body)
{
    return Ovra::withSelf<HintManager, R, A...>(body);
}

// An object of class T, or the first node of that name and class among the current level's
// descendants; null for anything else.
template <typename T> T* nodeOf(const LuaVar& value)
{
    if (value.isString()) {
        // The class is tested after the search, so a found node of another class gives null.
        // Without a level, names find nothing.
        Ovra::GameNode* found = currentLevel ? currentLevel->findChild(value.toString(), true) : nullptr;
        return dynamic_cast<T*>(found);
    }
    return value.isTable() ? dynamic_cast<T*>(value.toCppObject()) : nullptr;
}

// Each bit of HintManager::Flags has its key here; a new bit needs a row before scripts can set
// it.
const struct
{
    const char* key;
    unsigned bit;
} kFlagKeys[] = {
    {"showButton", HintManager::ShowButton},
    {"blockInputToLevel", HintManager::BlockInputToLevel},
    {"unblockInputToSubject", HintManager::UnblockInputToSubject},
    {"subjectCountsForIsInside", HintManager::SubjectCountsForIsInside},
    {"selfCountsForIsInside", HintManager::SelfCountsForIsInside},
    {"closeOnClickSubject", HintManager::CloseOnClickSubject},
    {"closeOnClickAnywhere", HintManager::CloseOnClickAnywhere},
    {"closeOnClickInside", HintManager::CloseOnClickInside},
    {"onlyDuringGamePlay", HintManager::OnlyDuringGamePlay},
};

Ovra::Dialog* openHintFrom(HintManager& manager, const LuaVar& desc)
{
    utf8string hintId;
    utf8string dialogId = "hint";
    Ovra::PointF offset;
    bool ignorePlayerSettings = false;
    // The keys change single bits of the default set: from 0x13F, closeOnClickSubject = false
    // gives 0x11F, and closeOnClickInside = true gives 0x1BF.
    unsigned flags = HintManager::DefaultFlags;
    int tip = iHintDialog::TipAuto;
    Ovra::Sprite* subject = nullptr;
    Ovra::GameNode* target = nullptr;
    if (desc.isTable()) {
        desc.readString("hintId", hintId);
        subject = nodeOf<Ovra::Sprite>(desc.getFirstOf("subject"));
        target = nodeOf<Ovra::GameNode>(desc.getFirstOf("target"));
        // The point is read first so that x and y can override it one by one: an offset of (10,
        // 20) with y = 5 ends as (10, 5).
        if (const LuaVar at = desc.getFirstOf("offset"); at.toBool())
            offset = at.toPoint();
        desc.readFloat("x", offset.x);
        desc.readFloat("y", offset.y);
        desc.readString("dialogId", dialogId);
        desc.readBool("ignorePlayerSettings", ignorePlayerSettings);
        for (const auto& flag : kFlagKeys) {
            bool on = false;
            // readBool tells whether the key was there; an absent key leaves its bit as it was,
            // which differs from a key set to false.
            if (desc.readBool(flag.key, on))
                flags = on ? (flags | flag.bit) : (flags & ~flag.bit);
        }
        // An unknown name falls back to the present value, the automatic tip.
        if (utf8string name; desc.readString("tip", name))
            tip = HintManager::tipByName(name, tip);
    }
    return manager.openHint(hintId, offset, subject, target, flags, tip, dialogId, ignorePlayerSettings);
}

SpriteExt* placeArrowFrom(HintManager& manager, const LuaVar& desc)
{
    utf8string hintId;
    SpriteExt* parent = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    int type = HintManager::ArrowDown;
    bool ignorePlayerSettings = false;
    if (desc.isTable()) {
        desc.readString("hintId", hintId);
        // The parent must be a SpriteExt. Another kind of node gives null, and addArrow then hangs
        // the arrow on the level or the scene.
        parent = nodeOf<SpriteExt>(desc.getFirstOf("parent|target"));
        desc.readFloat("x", x);
        desc.readFloat("y", y);
        // A missing or unknown type name leaves the arrow pointing down.
        if (utf8string name; desc.readString("type", name))
            type = HintManager::arrowTypeByName(name, type);
        desc.readBool("ignorePlayerSettings", ignorePlayerSettings);
    }
    return manager.addArrow(hintId, parent, x, y, type, ignorePlayerSettings);
}

// Unlike nodeOf, strings are not looked up as node names, because in removeArrows a string is a
// hint id.
SpriteExt* arrowAt(const LuaVar& value)
{
    return value.isTable() ? dynamic_cast<SpriteExt*>(value.toCppObject()) : nullptr;
}

// An arrow, an id, or a table naming either, with "animated" and "neverShowAgain".
bool removeArrowsFrom(HintManager& manager, const LuaVar& arg)
{
    // Both default to true, so a plain id shrinks its arrows away and marks the hint as not to be
    // shown again.
    bool animated = true;
    bool neverShowAgain = true;
    utf8string id;
    if (arg.isTable()) {
        // The argument may itself be the arrow, since objects arrive as tables; after that the key
        // "arrow" and the first two positions are tried in turn.
        SpriteExt* arrow = arrowAt(arg);
        if (!arrow)
            arrow = arrowAt(arg.getFirstOf("arrow"));
        if (!arrow)
            arrow = arrowAt(arg.getAt(1));
        if (!arrow)
            arrow = arrowAt(arg.getAt(2));
        // Keys win over positions. The first two positions may come in either order: {"intro",
        // false, true} and {false, "intro", true} both give the id "intro", animated false and
        // neverShowAgain true.
        if (!arg.readBool("animated", animated) && !arg.readBoolAt(1, animated))
            arg.readBoolAt(2, animated);
        if (!arg.readBool("neverShowAgain", neverShowAgain))
            arg.readBoolAt(3, neverShowAgain);
        // A given arrow takes precedence over an id, and neverShowAgain has no effect on this
        // path.
        if (arrow)
            return manager.removeArrow(arrow, animated);
        if (!arg.readString("id", id) && !arg.readStringAt(1, id))
            arg.readStringAt(2, id);
    } else if (arg.isString())
        id = arg.toString();
    // The id is still empty when the argument names nothing, nil included, and the call then
    // removes all arrows.
    return manager.removeArrowsById(id, animated, neverShowAgain);
}

} // namespace

void HintManager::registerLuaClass(Ovra::LuaState* state)
{
    // The base class must exist before a class is derived from it; the test avoids registering it
    // twice.
    if (!Ovra::hasLuaClass("LuaObject", state))
        LuaObject::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("HintManager", state, "LuaObject");
    if (cls.isNil())
        return;
    // The members that read a description table go through wrappers; those below with plain
    // arguments are bound directly.
    Ovra::bindSelfMethod(cls, "openHint",
                         onHintManager<Ovra::Dialog*, LuaVar>(
                             [](HintManager& m, const LuaVar& d) { return openHintFrom(m, d); }));
    Ovra::bindSelfMethod(cls, "placeArrow",
                         onHintManager<SpriteExt*, LuaVar>(
                             [](HintManager& m, const LuaVar& d) { return placeArrowFrom(m, d); }));
    Ovra::bindSelfMethod(
        cls, "removeArrows",
        onHintManager<bool, LuaVar>([](HintManager& m, const LuaVar& a) { return removeArrowsFrom(m, a); }));
    Ovra::bindSelfMethod(cls, "hasArrow", &HintManager::hasArrow);
    Ovra::bindSelfMethod(cls, "hasArrows", &HintManager::hasArrows);
    Ovra::bindSelfMethod(cls, "canShowHintNow", &HintManager::canShowHintNow);
}

} // namespace Cuv
