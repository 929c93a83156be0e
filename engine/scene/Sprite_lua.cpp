// The sprite's Lua class "Sprite": its properties, each also a "set"/"get" ("is") method,
// and its methods. A call without a sprite as self, or with a value a member does not take,
// is reported through the bridge and changes nothing.
#include "scene/Sprite.h"

#include "lua/LuaClass.h"
#include "lua/LuaHost.h"
#include "lua/LuaIndexing.h"
#include "lua/LuaSharedHandle.h"
#include "lua/LuaState.h"
#include "lua/LuaValueTypes.h"
#include "lua/LuaWrapper.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Renderer.h"
#include "scene/SceneHost.h"

#include <functional>
#include <numbers>
#include <type_traits>

namespace Ovra {

namespace {

// Scripts work in degrees while the sprite keeps radians. The way in uses a float factor (90
// becomes about 1.5707963) and the way out a double one, so a rotation read back can differ from
// the written one in its last digits.
constexpr float kDegreesToRadians = 0.017453292f;
constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;

// Asked for at each call, so the bound functions capture no state pointer; the tables and errors
// they make go to the state the host holds at that moment.
LuaState* state()
{
    return luaHost().luaState;
}

// An argument error through the bridge: -100 for a missing self, else the wrong parameter's
// number (self is parameter 1).
void report(int code, const char* text = "")
{
    LuaWrapperBase::reportError(state(), code, utf8string(text));
}

// The member's body runs only with a sprite as self; without one the call is reported and
// yields nothing.
template <typename R, typename... A, typename F> std::function<R(Sprite*, A...)> onSprite(F body)
{
    return withSelf<Sprite, R, A...>(body);
}

using Setter = std::function<void(Sprite*, LuaVar)>;
using Getter = std::function<LuaVar(Sprite*)>;

// Takes a plain function pointer, so the write functions below and lambdas without captures both
// fit; a lambda that captures does not convert and fails to compile.
Setter setter(void (*body)(Sprite&, const LuaVar&))
{
    return onSprite<void, LuaVar>([body](Sprite& sprite, const LuaVar& value) { body(sprite, value); });
}

Getter getter(LuaVar (*body)(Sprite&))
{
    return onSprite<LuaVar>([body](Sprite& sprite) { return body(sprite); });
}

// A number property: anything but a number is refused.
Setter numberSetter(void (*apply)(Sprite&, float))
{
    // Returning after the report leaves the sprite as it was: s.alpha = 'half' keeps the old
    // alpha. Lua's double is narrowed to float for each number property, the frame index included,
    // so whole numbers above 16777216 can lose their last digits.
    return onSprite<void, LuaVar>([apply](Sprite& sprite, const LuaVar& value) {
        if (!value.isNumber()) {
            report(2, "Expected a number.");
            return;
        }
        apply(sprite, static_cast<float>(value.toNumber()));
    });
}

// The answer is a double, so float settings and int values such as the frame index share one
// getter type.
std::function<double(Sprite*)> numberGetter(double (*read)(const Sprite&))
{
    return onSprite<double>([read](Sprite& sprite) { return read(sprite); });
}

LuaVar pointTable(float x, float y)
{
    // The table is made anew for each read and has no tie to the sprite: s.scale.y = 3 changes
    // just this table, while s.scale = {y = 3} reaches the sprite.
    LuaVar table = LuaVar::newTable(state());
    table["x"] = x;
    table["y"] = y;
    return table;
}

// x from "x" or [1], y from "y" or [2], each only when it is a number.
void readPair(const LuaVar& value, float& x, float& y)
{
    // The point starts with the caller's values, so a coordinate the table lacks comes back
    // unchanged. With x = 2 and y = 2, {y = 3} gives (2, 3).
    PointF point{x, y};
    pointFromLua(value, point);
    x = point.x;
    y = point.y;
}

LuaVar anchorTable(const Anchor& anchor)
{
    LuaVar table = LuaVar::newTable(state());
    anchorToLua(anchor, table);
    return table;
}

LuaVar nameOf(int index, const char* const* names, int count)
{
    // An index outside the list reads as nil. The count is the caller's promise: it must not
    // exceed the length of names, as nothing here can check that.
    if (index < 0 || index >= count)
        return LuaVar(state());
    return LuaVar(names[index], state());
}

// "Missing image." and friends: a value that is neither an engine object, a name nor nil.
template <typename T> bool readShared(const LuaVar& value, std::shared_ptr<T>& out)
{
    // The result says whether the value was acceptable, not whether an object was found: nil gives
    // true with out empty. On false out is untouched, and the caller reports and leaves the sprite
    // alone.
    if (value.isNil()) {
        out.reset();
        return true;
    }
    if (carriesEngineObject(value)) {
        // Another kind of engine object, or a dead one, reads as none.
        out = sharedFromHandle<T>(value);
        return true;
    }
    return false;
}

void writeImage(Sprite& sprite, const LuaVar& value)
{
    // A string is looked up as it stands, so a section has to be part of it, as in 'walk:hero'. A
    // lookup that yields no image is not reported; the empty pointer goes on to setImage like nil
    // does.
    std::shared_ptr<Image> image;
    if (value.isString())
        image = hostImage(value.toString());
    else if (!readShared(value, image)) {
        report(2, "Missing image.");
        return;
    }
    sprite.setImage(std::move(image));
}

void writeImageFrame(Sprite& sprite, const LuaVar& value)
{
    // Unlike the image, a frame has no lookup by name; scripts pass on a frame read from another
    // sprite, or nil for none.
    std::shared_ptr<ImageFrame> frame;
    if (!readShared(value, frame)) {
        report(2, "Missing image frame.");
        return;
    }
    sprite.setImageFrame(std::move(frame));
}

void writeScale(Sprite& sprite, const LuaVar& value)
{
    if (value.isNumber()) {
        sprite.setScale(static_cast<float>(value.toNumber()));
    } else if (value.isTable()) {
        // Starting from the current scale lets a table change one axis: after s.scale = 2, {y = 3}
        // gives (2, 3). A table without usable coordinates writes the same values back and is not
        // reported.
        float x = sprite.getScaleX();
        float y = sprite.getScaleY();
        readPair(value, x, y);
        sprite.setScaleX(x);
        sprite.setScaleY(y);
    } else {
        report(2, "Expected a number or a table.");
    }
}

void writeSkew(Sprite& sprite, const LuaVar& value)
{
    // A plain number is taken for both axes when it is 0, which clears the skew; s.skew = 3 is
    // reported and both axes keep their values.
    if (value.isTable()) {
        float x = sprite.getSkewX();
        float y = sprite.getSkewY();
        readPair(value, x, y);
        sprite.setSkewX(x);
        sprite.setSkewY(y);
    } else if (value.isNumber() && value.toNumber() == 0.0) {
        sprite.setSkewX(0.0f);
        sprite.setSkewY(0.0f);
    } else {
        report(2, "Expected a table or 0.");
    }
}

void writeColor(Sprite& sprite, const LuaVar& value)
{
    if (value.isNil()) {
        report(2, "Missing color.");
        return;
    }
    // Channels the value does not give keep the current ones.
    Color color = sprite.getColor();
    colorFromLua(value, color);
    // The channels have just been changed one by one, so the packed form is brought up to date
    // before the colour is handed on. Alpha is one of the channels: {a = 0.5} on an opaque red
    // gives a half transparent red.
    color.updatePacked();
    sprite.setColor32(color);
}

LuaVar readColor(Sprite& sprite)
{
    LuaVar table = LuaVar::newTable(state());
    // Channels at 1 are left out of the table, so a script has to read a nil channel as 1.
    colorToLua(sprite.getColor(), table);
    return table;
}

void writeClipRect(Sprite& sprite, const LuaVar& value)
{
    if (!value.isTable()) {
        report(2, "Expected table.");
        return;
    }
    // Starts from zeros, not from the present clip rectangle: {x = 1, w = 2} becomes (1, 0, 2, 0).
    // Since nil is refused above, this property cannot take the clip away again.
    RectF rect;
    rectFromLua(value, rect);
    sprite.setClipRect(rect);
}

void writeTooltip(Sprite& sprite, const LuaVar& value)
{
    // Both nil and '' end up as an empty text, which drops the tooltip. Numbers are accepted and
    // shown as their text.
    if (value.isNil())
        sprite.setTooltip(utf8string());
    else if (value.isString() || value.isNumber())
        sprite.setTooltip(value.toString());
    else
        report(2, "Expected a string.");
}

void writeBlendMode(Sprite& sprite, const LuaVar& value)
{
    // The name is resolved before the sprite is touched, so an unknown one is reported and the
    // previous mode stays.
    const int mode = value.toEnumIndex(Renderer::BlendModeNames);
    if (mode < 0)
        report(2, "Unknown blend mode.");
    else
        sprite.setBlendMode(mode);
}

void writeDrawStyle(Sprite& sprite, const LuaVar& value)
{
    const int style = value.toEnumIndex(GraphicsSettings::DrawStyleNames);
    if (style < 0)
        report(2, "Unknown draw style.");
    else
        sprite.setDrawStyle(style);
}

// The relocations take any anchor value; nil changes nothing.
std::function<void(Sprite*, LuaVar)> relocation(void (Sprite::*relocate)(const Anchor&))
{
    // A nil is passed over without a report here, whereas s.anchor = nil is reported. The call
    // goes through a pointer to a virtual member, so an override in a derived class is the one
    // that runs.
    return onSprite<void, LuaVar>([relocate](Sprite& sprite, const LuaVar& value) {
        if (!value.isNil())
            (sprite.*relocate)(anchorFromLua(value));
    });
}

template <typename G>
void bindProperty(LuaVar& cls, const char* property, const char* setName, const Setter& set,
                  const char* getName, const G& get)
{
    // An empty function leaves its half of the property unbound, which is why callers may give a
    // null name with it. The getter type is a template parameter because getters yield either a
    // double or a LuaVar.
    if (set)
        bindSetter(cls, property, setName, set);
    if (get)
        bindGetter(cls, property, getName, get);
}

} // namespace

void Sprite::registerLuaClass(LuaState* luaState)
{
    // The base class has to exist first, since the class below names it as its parent.
    if (!hasLuaClass("GameNode", luaState))
        GameNode::registerLuaClass(luaState);
    LuaVar cls = createLuaClass("Sprite", luaState, "GameNode");
    // Without a class table there is nothing to bind to, so registration stops here.
    if (cls.isNil())
        return;
    // The wrapper travels over the Lua stack: pushed here and taken off by the next line, so
    // nothing that moves the stack may come between the two.
    pushWrapper(luaState, std::function<utf8string(LuaVar)>(&objectToString));
    cls["__tostring"].popAssign();
    // setX and setY only mark the matrix for the next draw.
    GameNode::allowDirectPositionWrites(luaState, typeid(Sprite));

    bindProperty(cls, "alpha", "setAlpha", numberSetter([](Sprite& s, float v) { s.setAlpha(v); }),
                 "getAlpha", numberGetter([](const Sprite& s) -> double { return s.getAlpha(); }));
    // Fractions are cut off and extremes saturate: 2.7 selects frame 2, NaN frame 0 and 2^31 the
    // index INT_MAX. The index is not held within the image's frames, so reading it back gives the
    // same out of range number.
    bindProperty(cls, "frame", "setFrame",
                 numberSetter([](Sprite& s, float v) { s.setFrame(LuaIndexing::truncateToInt(v)); }),
                 "getFrame", numberGetter([](const Sprite& s) -> double { return s.getCurrentFrame(); }));
    bindProperty(cls, "frameCount", nullptr, Setter(), "getFrameCount",
                 numberGetter([](const Sprite& s) -> double { return s.getFrameCount(); }));
    // Writing a read-only property is reported as an invalid call; the same holds for left and top
    // below.
    bindReadOnly(cls, "frameCount");
    bindProperty(cls, "width", "setWidth", numberSetter([](Sprite& s, float v) { s.setWidth(v); }),
                 "getWidth", numberGetter([](const Sprite& s) -> double { return s.getWidth(); }));
    bindProperty(cls, "height", "setHeight", numberSetter([](Sprite& s, float v) { s.setHeight(v); }),
                 "getHeight", numberGetter([](const Sprite& s) -> double { return s.getHeight(); }));
    // Derived from position and anchor point, so it moves when the size does: at x = 0 with a
    // centred anchor, a width of 40 reads as left = -20.
    bindProperty(cls, "left", nullptr, Setter(), "getLeft",
                 numberGetter([](const Sprite& s) -> double { return s.getLeft(); }));
    bindReadOnly(cls, "left");
    bindProperty(cls, "top", nullptr, Setter(), "getTop",
                 numberGetter([](const Sprite& s) -> double { return s.getTop(); }));
    bindReadOnly(cls, "top");
    bindProperty(cls, "scale", "setScale", setter(&writeScale), "getScale",
                 getter([](Sprite& s) { return pointTable(s.getScaleX(), s.getScaleY()); }));
    bindProperty(cls, "scaleX", "setScaleX", numberSetter([](Sprite& s, float v) { s.setScaleX(v); }),
                 "getScaleX", numberGetter([](const Sprite& s) -> double { return s.getScaleX(); }));
    bindProperty(cls, "scaleY", "setScaleY", numberSetter([](Sprite& s, float v) { s.setScaleY(v); }),
                 "getScaleY", numberGetter([](const Sprite& s) -> double { return s.getScaleY(); }));
    bindProperty(cls, "skew", "setSkew", setter(&writeSkew), "getSkew",
                 getter([](Sprite& s) { return pointTable(s.getSkewX(), s.getSkewY()); }));
    bindProperty(cls, "skewX", "setSkewX", numberSetter([](Sprite& s, float v) { s.setSkewX(v); }),
                 "getSkewX", numberGetter([](const Sprite& s) -> double { return s.getSkewX(); }));
    bindProperty(cls, "skewY", "setSkewY", numberSetter([](Sprite& s, float v) { s.setSkewY(v); }),
                 "getSkewY", numberGetter([](const Sprite& s) -> double { return s.getSkewY(); }));
    bindProperty(cls, "rotation", "setRotation",
                 numberSetter([](Sprite& s, float degrees) { s.setRotation(degrees * kDegreesToRadians); }),
                 "getRotation",
                 numberGetter([](const Sprite& s) -> double { return s.getRotation() * kRadiansToDegrees; }));
    // Written as a name or another anchor value, read back as a table. On a sprite of 100 x 50,
    // 'center' reads as type 'center' with x = 50, because the point follows from the size.
    bindProperty(cls, "anchor", "setAnchor", setter([](Sprite& s, const LuaVar& v) {
                     if (v.isNil())
                         report(2, "Missing anchor.");
                     else
                         s.setAnchor(anchorFromLua(v));
                 }),
                 "getAnchor", getter([](Sprite& s) { return anchorTable(s.getAnchor()); }));
    bindProperty(cls, "pivot", "setPivot", setter([](Sprite& s, const LuaVar& v) {
                     if (v.isNil())
                         report(2, "Missing pivot.");
                     else
                         s.setPivot(anchorFromLua(v));
                 }),
                 "getPivot", getter([](Sprite& s) { return anchorTable(s.getPivot()); }));
    bindProperty(cls, "color", "setColor", setter(&writeColor), "getColor", getter(&readColor));
    // No type is refused for the flips; toBool decides, so a script may pass 1 for on.
    bindProperty(cls, "flipHorizontal", "setFlipHorizontal",
                 setter([](Sprite& s, const LuaVar& v) { s.setFlipHorizontal(v.toBool()); }),
                 "isFlipHorizontal",
                 getter([](Sprite& s) { return LuaVar::fromBool(state(), s.isFlippedHorizontal()); }));
    bindProperty(cls, "flipVertical", "setFlipVertical",
                 setter([](Sprite& s, const LuaVar& v) { s.setFlipVertical(v.toBool()); }), "isFlipVertical",
                 getter([](Sprite& s) { return LuaVar::fromBool(state(), s.isFlippedVertical()); }));
    // Reading gives a handle that shares the image, or nil without one. Handles of the same image
    // compare equal, and one can be assigned straight to another sprite.
    bindProperty(cls, "image", "setImage", setter(&writeImage), "getImage",
                 getter([](Sprite& s) { return makeSharedHandle(state(), s.getImage()); }));
    bindProperty(cls, "imageFrame", "setImageFrame", setter(&writeImageFrame), "getImageFrame",
                 getter([](Sprite& s) { return makeSharedHandle(state(), s.getImageFrame()); }));
    bindProperty(cls, "clipRect", "setClipRect", setter(&writeClipRect), nullptr, Getter());
    // Without a tooltip this reads as an empty string, not as nil.
    bindProperty(cls, "tooltip", "setTooltip", setter(&writeTooltip), "getTooltip",
                 getter([](Sprite& s) { return LuaVar(s.getTooltip().c_str(), state()); }));
    // The count must match the length of BlendModeNames: too small and valid modes read as nil,
    // too large and the lookup runs past the array. The 3 for the draw styles below follows the
    // same rule.
    bindProperty(cls, "blendMode", "setBlendMode", setter(&writeBlendMode), "getBlendMode",
                 getter([](Sprite& s) { return nameOf(s.getBlendMode(), Renderer::BlendModeNames, 7); }));
    bindProperty(
        cls, "drawStyle", "setDrawStyle", setter(&writeDrawStyle), "getDrawStyle",
        getter([](Sprite& s) { return nameOf(s.getDrawStyle(), GraphicsSettings::DrawStyleNames, 3); }));

    bindMethod(cls, "showFirstFrame", onSprite<void>([](Sprite& s) { s.setFrame(0); }));
    // Three frames give index 2. Without an image the count is 1, so the index becomes 0.
    bindMethod(cls, "showLastFrame", onSprite<void>([](Sprite& s) { s.setFrame(s.getFrameCount() - 1); }));
    bindMethod(cls, "relocateAnchor", relocation(&Sprite::relocateAnchor));
    bindMethod(cls, "relocateAnchorWithChildren", relocation(&Sprite::relocateAnchorWithChildren));
    bindMethod(cls, "relocatePivot", relocation(&Sprite::relocatePivot));
    // Takes the id of a text, where the tooltip property takes the text itself. A nil is reported
    // here and does not clear the tooltip.
    bindMethod(cls, "setTooltipById", onSprite<void, LuaVar>([](Sprite& s, const LuaVar& key) {
                   if (key.isString() || key.isNumber())
                       s.setTooltipById(key.toString());
                   else
                       report(2, "Expected a text id.");
               }));
}

} // namespace Ovra
