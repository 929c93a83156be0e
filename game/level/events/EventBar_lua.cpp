// The event bar's script face: the properties and methods an event script drives it by
// through the global "eventBar".
#include "level/events/EventBar.h"

#include "lua/LuaClass.h"
#include "lua/LuaSharedHandle.h"
#include "render/Image.h"

namespace Cuv {

using Ovra::LuaVar;

namespace {

// An image object, an image name, or anything else, which leaves the icon as it is.
void writeIcon(EventBar& bar, const LuaVar& value)
{
    // The shared image handle is tried before the string, so a script can hand back what it read
    // from the icon. nil or the number 7 matches neither branch and changes nothing.
    if (std::shared_ptr<Ovra::Image> image = Ovra::sharedFromHandle<Ovra::Image>(value))
        bar.setIconImage(std::move(image));
    else if (value.isString())
        bar.setIconName(value.toString());
}

// Wraps the shared image for Lua in the state the bar's own object lives in. A bar without an icon
// image reads as nil in the script.
LuaVar readIcon(EventBar& bar)
{
    return Ovra::makeSharedHandle(bar.getLuaObject().getState(), bar.icon());
}

} // namespace

void EventBar::registerLuaClass(Ovra::LuaState* state)
{
    // The parent is looked up by its name in createLuaClass below, so "Sprite" has to exist in
    // this state before the class is made.
    if (!Ovra::hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = Ovra::createLuaClass("EventBar", state, "Sprite");
    // Without a class table there is nothing to bind to, so no property or method is registered.
    if (cls.isNil())
        return;
    using Ovra::bindGetter;
    using Ovra::bindSetter;
    // The bound members that are virtual still dispatch by the object, so a subclass's override is
    // what a script reaches.
    bindGetter(cls, "startValue", nullptr, &EventBar::startValue);
    bindSetter(cls, "startValue", nullptr, &EventBar::setStartValue);
    bindGetter(cls, "targetValue", nullptr, &EventBar::targetValue);
    bindSetter(cls, "targetValue", nullptr, &EventBar::setTargetValue);
    bindGetter(cls, "value", nullptr, &EventBar::value);
    bindSetter(cls, "value", nullptr, &EventBar::setValue);
    bindGetter(cls, "progress", nullptr, &EventBar::progress);
    // Writing progress sets the value between start and target: with start 2 and target 12,
    // progress 1 makes the value 12.
    bindSetter(cls, "progress", nullptr, &EventBar::setProgress);
    bindGetter(cls, "showValue", nullptr, &EventBar::showValue);
    bindSetter(cls, "showValue", nullptr, &EventBar::setShowValue);
    bindGetter(cls, "showTarget", nullptr, &EventBar::showTarget);
    bindSetter(cls, "showTarget", nullptr, &EventBar::setShowTarget);
    bindGetter(cls, "showDescription", nullptr, &EventBar::showDescription);
    bindSetter(cls, "showDescription", nullptr, &EventBar::setShowDescription);
    bindGetter(cls, "showAsInteger", nullptr, &EventBar::showAsInteger);
    bindSetter(cls, "showAsInteger", nullptr, &EventBar::setShowAsInteger);
    bindGetter(cls, "showBar", nullptr, &EventBar::showBar);
    bindSetter(cls, "showBar", nullptr, &EventBar::setShowBar);
    bindGetter(cls, "doBarBlink", nullptr, &EventBar::doBarBlink);
    bindSetter(cls, "doBarBlink", nullptr, &EventBar::setDoBarBlink);
    bindGetter(cls, "doLabelBlink", nullptr, &EventBar::doLabelBlink);
    bindSetter(cls, "doLabelBlink", nullptr, &EventBar::setDoLabelBlink);
    // The icon goes through free functions because its setter accepts several Lua types, which a
    // plain member binding to one parameter type could not tell apart.
    Ovra::bindSelfGetter(cls, "icon", Ovra::withSelf<EventBar, LuaVar>(&readIcon));
    Ovra::bindSelfSetter(cls, "icon", Ovra::withSelf<EventBar, void, const LuaVar&>(&writeIcon));
    // Write-only: scripts set them and never read them back.
    bindSetter(cls, "description", nullptr, &EventBar::setDescription);
    bindSetter(cls, "doCallOut", nullptr, &EventBar::setDoCallOut);
    // Setting this redraws nothing by itself. The colour and blink change at the next refresh,
    // which the tick runs each frame.
    bindSetter(cls, "draining", nullptr, &EventBar::setDraining);
    bindSetter(cls, "numBarSpaces", nullptr, &EventBar::setNumBarSpaces);
    bindSetter(cls, "barMaxWidth", nullptr, &EventBar::setBarMaxWidth);

    // Both go through setValue, so a script's step refreshes and blinks just as an assignment to
    // "value" does.
    Ovra::bindMethod(cls, "incValue", &EventBar::incValue);
    Ovra::bindMethod(cls, "decValue", &EventBar::decValue);
    Ovra::bindMethod(cls, "activate", &EventBar::activate);
    Ovra::bindMethod(cls, "deactivate", &EventBar::deactivate);
    Ovra::bindMethod(cls, "showCallOut", &EventBar::showCallOut);
    Ovra::bindMethod(cls, "hideCallOut", &EventBar::hideCallOut);
}

} // namespace Cuv
