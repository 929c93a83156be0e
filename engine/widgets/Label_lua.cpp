// The label's Lua class "Label": its text, font, widths, wrap style and layer colours. A call
// without a label as self is reported through the bridge and changes nothing.
#include "widgets/Label.h"

#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaWrapper.h"

#include <functional>

namespace Ovra {

namespace {

LuaState* state()
{
    return luaHost().luaState;
}

template <typename R, typename... A, typename F> std::function<R(Label*, A...)> onLabel(F body)
{
    return withSelf<Label, R, A...>(body);
}

// A native font sets it, a dead native object clears it, a name sets the font resource of that
// name (none when there is no such font); anything else changes nothing, another kind of native
// object too, as the description key does.
void writeFont(Label& label, const LuaVar& value)
{
    if (carriesEngineObject(value)) {
        if (!value.toCppObject())
            label.setFont(nullptr);
        else if (std::shared_ptr<Font> font = sharedFromHandle<Font>(value))
            label.setFont(std::move(font));
    } else if (value.isString()) {
        label.setFontByName(value.toString());
    }
}

// A number is the style's number; a name is looked up; anything giving a negative number
// changes nothing.
void writeWrapStyle(Label& label, const LuaVar& value)
{
    const int style =
        value.isNumber() ? static_cast<int>(value.toNumber()) : value.toEnumIndex(TextWrapStyleNames);
    if (style >= 0)
        label.setWrapStyle(style);
}

void writeTextId(Label& label, const LuaVar& value)
{
    label.setTextById(value.convertToString());
}

LuaVar readLayerColor(Label& label, int layer)
{
    LuaVar table = LuaVar::newTable(state());
    colorToLua(label.getLayerColor(layer), table);
    return table;
}

void writeLayerColor(Label& label, const LuaVar& value, int layer)
{
    Color color = Color::White;
    colorFromLua(value, color);
    color.updatePacked();
    label.setLayerColor(color, layer);
}

} // namespace

void Label::registerLuaClass(LuaState* luaState)
{
    if (!hasLuaClass("Sprite", luaState))
        Sprite::registerLuaClass(luaState);
    LuaVar cls = createLuaClass("Label", luaState, "Sprite");
    if (cls.isNil())
        return;

    const auto setText = onLabel<void, utf8string>([](Label& l, const utf8string& text) { l.setText(text); });
    bindSetter(cls, "text", "setText", setText);
    bindGetter(cls, "text", nullptr, onLabel<utf8string>([](Label& l) { return l.getText(); }));

    bindSetter(cls, "font", "setFont", onLabel<void, LuaVar>(&writeFont));
    bindGetter(cls, "font", nullptr,
               onLabel<LuaVar>([](Label& l) { return makeSharedHandle(state(), l.getFont()); }));

    bindSetter(cls, "maxWidth", "setMaxWidth",
               onLabel<void, float>([](Label& l, float w) { l.setMaxWidth(w); }));
    bindGetter(cls, "maxWidth", nullptr, onLabel<double>([](Label& l) -> double { return l.getMaxWidth(); }));

    bindSetter(cls, "wrapStyle", "setWrapStyle", onLabel<void, LuaVar>(&writeWrapStyle));
    bindGetter(cls, "wrapStyle", nullptr, onLabel<int>([](Label& l) { return l.getWrapStyle(); }));

    bindSetter(cls, "autoFitHeight", "setAutoFitHeight",
               onLabel<void, bool>([](Label& l, bool on) { l.setAutoFitHeight(on); }));
    bindGetter(cls, "autoFitHeight", "isAutoFitHeight",
               onLabel<bool>([](Label& l) { return l.isAutoFitHeight(); }));

    // Write-only: a label keeps the text, not the id it came from.
    const auto setTextId = onLabel<void, LuaVar>(&writeTextId);
    bindSetter(cls, "textId", "setTextID", setTextId);
    bindSetter(cls, "textID", nullptr, setTextId);

    bindGetter(cls, "lineCount", "getLineCount", onLabel<int>([](Label& l) { return l.getLineCount(); }));
    bindReadOnly(cls, "lineCount");

    bindMethod(cls, "setLayerColor", onLabel<void, LuaVar, int>(&writeLayerColor));
    bindMethod(cls, "getLayerColor", onLabel<LuaVar, int>(&readLayerColor));
    bindMethod(cls, "setLayerAlpha", onLabel<void, float, int>([](Label& l, float alpha, int layer) {
                   l.setLayerAlpha(alpha, layer);
               }));
    bindMethod(cls, "getLayerAlpha",
               onLabel<double, int>([](Label& l, int layer) -> double { return l.getLayerAlpha(layer); }));
}

} // namespace Ovra
