// Tray: the Lua class "Tray" and its members.
#include "kitchen/Tray.h"

#include "sprites/BalloonFramePainter.h"

#include "lua/LuaClass.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaTableRef.h"
#include "lua/LuaValueTypes.h"
#include "scene/Sprite.h"

#include <iterator>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

// Opens the tray to Lua scripts: they read its stack and products, and can commit, clear, deliver
// and refuse through it. registerLuaClass() creates the class on top of "Object" and binds the
// members. Methods whose C++ signature suits Lua are bound directly; the others go through
// onTray() with a lambda or helper that converts the values first. The helpers turn containers
// into a Lua array, a Lua table into sprites, and a loose argument into the settings of the start
// popup.
template <typename R, typename... A, typename F> std::function<R(Tray*, A...)> onTray(F body)
{
    // Callers spell out R and A, since a std::function signature can't be deduced from a lambda;
    // only F is deduced.
    return Ovra::withSelf<Tray, R, A...>(body);
}

LuaVar productsTable(const Tray& tray)
{
    // Built anew on each read, so a script that changes this table does not change the tray's own
    // list.
    LuaVar array = LuaVar::newTable(tray.getLuaObject().getState());
    for (const Ovra::SmartPtr<Ovra::Sprite>& container : tray.getProducts())
        array.pushBack(container->getLuaObject());
    return array;
}

// The sprites among the table's values, in its traversal order; anything else is skipped.
Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> spritesOf(const LuaVar& table)
{
    Ovra::OvVector<Ovra::SmartPtr<Ovra::Sprite>> sprites;
    // Nil or any other value that is no table gives an empty list.
    if (!table.isTable())
        return sprites;
    // Values without a C++ object fail the cast and drop out: {1, 'x', second, {}} yields just the
    // one sprite.
    for (auto it = table.begin(); it != table.end(); ++it)
        if (auto* sprite = dynamic_cast<Ovra::Sprite*>(it.value().toCppObject()))
            sprites.pushBack(Ovra::SmartPtr<Ovra::Sprite>(sprite));
    return sprites;
}

// The balloon tip kinds by the names descriptions use.
int tipKindByName(const LuaVar& name)
{
    // The position in this array is the returned kind, so "bubble" gives 4. The order has to
    // follow the tip constants.
    static const char* const names[] = {"none", "point", "mediumPoint", "longPoint", "bubble", "custom"};
    if (name.isString())
        for (int kind = 0; kind < static_cast<int>(std::size(names)); ++kind)
            if (name.toString() == names[kind])
                return kind;
    // Reached for an unknown name as well as for a missing one.
    return TipPoint;
}

// A number is the duration; a table is {duration, point, tip name, mayMergeOnStart}, each
// taken only when it has the right type; anything else shows with the defaults.
void startIngredient(Tray& tray, const LuaVar& arg)
{
    int duration = 0;
    Ovra::PointF point{0.0f, 0.0f};
    int tipType = TipPoint;
    bool mayMergeOnStart = false;
    if (arg.isNumber()) {
        duration = Ovra::LuaIndexing::truncateToInt(arg.toNumber());
    } else if (arg.isTable()) {
        // Each entry is judged alone, so a wrong one does not spoil the rest: {'x', {x = 5, y =
        // 6}, 'bubble', true} keeps duration 0 but takes the point, kind 4 and the merge flag.
        const LuaVar first = Ovra::LuaTableRef(arg, 1).toLuaVar();
        if (first.isNumber())
            duration = Ovra::LuaIndexing::truncateToInt(first.toNumber());
        const LuaVar where = Ovra::LuaTableRef(arg, 2).toLuaVar();
        if (where.isTable())
            point = where.toPoint(point);
        tipType = tipKindByName(Ovra::LuaTableRef(arg, 3).toLuaVar());
        const LuaVar merge = Ovra::LuaTableRef(arg, 4).toLuaVar();
        // Only a real boolean counts; 1 or 'yes', though true in Lua conditions, leave the flag
        // false.
        if (merge.isBoolean())
            mayMergeOnStart = merge.toBool();
    }
    tray.showStartPopup(duration, point, tipType, mayMergeOnStart);
}

} // namespace

void Tray::registerLuaClass(Ovra::LuaState* state)
{
    // The base class has to exist before "Tray" is built on it, and must not be registered a
    // second time.
    if (!Ovra::hasLuaClass("Object", state))
        Object::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("Tray", state, "Object");
    if (cls.isNil())
        return;
    // Getters are read as plain fields, as in tray.maxSize, while methods are called with a colon.
    Ovra::bindSelfGetter(cls, "maxSize", &Tray::getMaxSize);
    Ovra::bindSelfGetter(cls, "full", &Tray::isFull);
    Ovra::bindSelfGetter(cls, "products", onTray<LuaVar>([](Tray& t) { return productsTable(t); }));
    Ovra::bindSelfMethod(cls, "startIngredient", onTray<void, LuaVar>(&startIngredient));
    // The point is a screen point with "x" and "y" (or entries 1 and 2); the source any value.
    Ovra::bindSelfMethod(cls, "commitIngredient",
                         onTray<bool, LuaVar, LuaVar>([](Tray& t, const LuaVar& point, const LuaVar& source) {
                             return t.commitIngredient(point.toPoint(Ovra::PointF{0.0f, 0.0f}), source);
                         }));
    Ovra::bindSelfMethod(cls, "clearCurrentIngredients", &Tray::clearCurrentIngredients);
    Ovra::bindSelfMethod(cls, "isValidNextIngredient", &Tray::isValidNextIngredient);
    Ovra::bindSelfMethod(cls, "checkCompoundIngredients", &Tray::checkCompoundIngredients);
    Ovra::bindSelfMethod(cls, "removeProductsToTarget",
                         onTray<void, LuaVar, LuaVar>([](Tray& t, const LuaVar& products,
                                                         const LuaVar& target) {
                             // A target that is nil or no node becomes null, and the products then
                             // shrink away instead of flying.
                             t.removeProductsToTarget(spritesOf(products),
                                                      dynamic_cast<Ovra::GameNode*>(target.toCppObject()));
                         }));
    Ovra::bindSelfMethod(cls, "makesValidProductOrStart", &Tray::makesValidProductOrStart);
    Ovra::bindSelfMethod(cls, "makesValidProduct", &Tray::makesValidProduct);
    // Despite its Lua name this gives one joined string such as '#cup#dough', not a list.
    Ovra::bindSelfMethod(cls, "getCurrentIngredients", &Tray::getCurrentIngredientsName);
    Ovra::bindSelfMethod(cls, "getCurrentIngredientCount",
                         onTray<int>([](Tray& t) { return t.getCurrentIngredients().size(); }));
    Ovra::bindSelfMethod(cls, "getLastIngredient", &Tray::getLastIngredient);
    // Scripts count from 1 and the index is passed on unchanged; with two ingredients, 0 and 3
    // both give nil.
    Ovra::bindSelfMethod(cls, "getIngredientSource", onTray<Object*, int>([](Tray& t, int index) {
                             return t.getIngredientSource(index);
                         }));
    Ovra::bindSelfMethod(cls, "addHintArrowToRemove", &Tray::addHintArrowToRemove);
    Ovra::bindSelfMethod(cls, "setMaxSize", &Tray::setMaxSize);
    Ovra::bindSelfMethod(cls, "shake", &Tray::shake);
    Ovra::bindSelfMethod(cls, "refuse", &Tray::refuse);
}

} // namespace Cuv
