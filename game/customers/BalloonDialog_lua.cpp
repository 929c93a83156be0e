// BalloonDialog: the Lua class "BalloonDialog" and its members.
#include "customers/BalloonDialog.h"

#include "lua/LuaClass.h"
#include "lua/LuaValueTypes.h"

namespace Cuv {

// The parent class has to exist before this one can name it, so SpriteExt is registered first when
// the state lacks it. Getters and setters then become Lua properties and the show and hide steps
// become methods.
void BalloonDialog::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("SpriteExt", state))
        SpriteExt::registerLuaClass(state);
    Ovra::LuaVar cls = Ovra::createLuaClass("BalloonDialog", state, "SpriteExt");
    // A nil class leaves nothing to bind to, so the members below are skipped.
    if (cls.isNil())
        return;
    using B = BalloonDialog;
    using Ovra::bindSelfGetter;
    using Ovra::bindSelfMethod;
    using Ovra::bindSelfSetter;
    bindSelfGetter(cls, "doPopIn", &B::getDoPopIn);
    bindSelfSetter(cls, "doPopIn", &B::setDoPopIn);
    bindSelfGetter(cls, "doPopOut", &B::getDoPopOut);
    bindSelfSetter(cls, "doPopOut", &B::setDoPopOut);
    bindSelfGetter(cls, "minWidth", &B::getMinWidth);
    bindSelfSetter(cls, "minWidth", &B::setMinWidth);
    bindSelfGetter(cls, "minHeight", &B::getMinHeight);
    bindSelfSetter(cls, "minHeight", &B::setMinHeight);
    // No setter is bound beside this getter: scripts read the contents node but cannot assign it
    // through this name.
    bindSelfGetter(cls, "contents", &B::getContents);
    bindSelfGetter(cls, "restrictScreenPosition", &B::getRestrictScreenPosition);
    bindSelfSetter(cls, "restrictScreenPosition", &B::setRestrictScreenPosition);
    // From here to maxLineCount there are setters without getters here.
    bindSelfSetter(cls, "textId", &B::setTextId);
    bindSelfSetter(cls, "topPadding", &B::setTopPadding);
    bindSelfSetter(cls, "sidePadding", &B::setSidePadding);
    bindSelfSetter(cls, "bottomPadding", &B::setBottomPadding);
    bindSelfSetter(cls, "maxLineCount", &B::setMaxLineCount);
    iInputListener::bindLuaMembers(cls);
    // An instance's own onShowEnd can hide this one and still reach it through the class table.
    bindSelfMethod(cls, "onShow", &B::onShow);
    bindSelfMethod(cls, "onShowEnd", &B::onShowEnd);
    bindSelfMethod(cls, "onHide", &B::onHide);
    bindSelfMethod(cls, "onHideEnd", &B::onHideEnd);
}

} // namespace Cuv
