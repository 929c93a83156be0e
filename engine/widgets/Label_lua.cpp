// The label's Lua class "Label": its text, font, widths, wrap style and layer colours. A call
// without a label as self, or with a layer the label cannot have, is reported through the
// bridge and changes nothing.
#include "widgets/Label.h"

#include "core/Formatting.h"
#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaWrapper.h"

#include <functional>
#include <optional>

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
    const int style = value.isNumber() ? LuaIndexing::truncateToInt(value.toNumber())
                                       : value.toEnumIndex(TextWrapStyleNames);
    if (style >= 0)
        label.setWrapStyle(style);
}

void writeTextId(Label& label, const LuaVar& value)
{
    label.setTextById(value.convertToString());
}

// The layer a script names, cut to a whole number: a number past the label's layers (or
// below 0, or NaN) is the bridge's argument error for that parameter, and the call then
// reads or changes nothing. A missing layer reads 0, as Lua's number conversion gives.
std::optional<int> layerArgument(double number, int parameter)
{
    if (number > -1.0 && number < Label::MaxLayers)
        return static_cast<int>(number);
    LuaWrapperBase::reportError(state(), parameter,
                                "A layer runs from 0 to " + intToString(Label::MaxLayers - 1) + ".");
    return std::nullopt;
}

LuaVar readLayerColor(Label& label, double number)
{
    const std::optional<int> layer = layerArgument(number, 2);
    if (!layer)
        return LuaVar(state());
    LuaVar table = LuaVar::newTable(state());
    colorToLua(label.getLayerColor(*layer), table);
    return table;
}

void writeLayerColor(Label& label, const LuaVar& value, double number)
{
    const std::optional<int> layer = layerArgument(number, 3);
    if (!layer)
        return;
    Color color = Color::White;
    colorFromLua(value, color);
    color.updatePacked();
    label.setLayerColor(color, *layer);
}

std::optional<double> readLayerAlpha(Label& label, double number)
{
    const std::optional<int> layer = layerArgument(number, 2);
    if (!layer)
        return std::nullopt;
    return label.getLayerAlpha(*layer);
}

void writeLayerAlpha(Label& label, float alpha, double number)
{
    if (const std::optional<int> layer = layerArgument(number, 3))
        label.setLayerAlpha(alpha, *layer);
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

    bindMethod(cls, "setLayerColor", onLabel<void, LuaVar, double>(&writeLayerColor));
    bindMethod(cls, "getLayerColor", onLabel<LuaVar, double>(&readLayerColor));
    bindMethod(cls, "setLayerAlpha", onLabel<void, float, double>(&writeLayerAlpha));
    bindMethod(cls, "getLayerAlpha", onLabel<std::optional<double>, double>(&readLayerAlpha));
}

} // namespace Ovra
