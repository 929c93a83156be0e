// SpriteExt: the shadow and the hit test. The shadow is a sprite of its own in the level's
// game layer that shows the image named after this sprite's with "_shadow" at the point where
// this sprite is drawn, and follows its frame, anchor, flip, visibility and alpha; the hit
// mask is the image's "_mask" resource. Hit tests ask the script's "isInside" first.
#include "sprites/SpriteExt.h"

#include "lua/LuaCall.h"
#include "lua/LuaTableRef.h"
#include "render/Image.h"
#include "render/ImageFrame.h"
#include "render/Quad.h"
#include "resources/Mask.h"
#include "resources/ResourceManager.h"
#include "sprites/SpriteWorld.h"

#include <algorithm>
#include <string>

namespace Cuv {

using Ovra::LuaVar;
using Ovra::utf8string;

namespace {

const std::string kShadowSuffix = "_shadow";

bool endsWithShadow(const std::string& name)
{
    return name.size() >= kShadowSuffix.size() &&
           name.compare(name.size() - kShadowSuffix.size(), kShadowSuffix.size(), kShadowSuffix) == 0;
}

// Whether the level knows the image in the section (any section when it is empty).
bool levelHasImage(const std::string& name, const utf8string& section)
{
    return currentSpriteLevel()->hasResource(utf8string(name + ":") + section, true);
}

// The first shorter form of the name, cut at its last "_" again and again, whose "_shadow"
// image the level has: "cust1_walk_tray" finds "cust1_walk_shadow". Empty when none has one.
std::string shortenedShadowName(std::string name, const utf8string& section)
{
    if (endsWithShadow(name))
        name.resize(name.size() - kShadowSuffix.size());
    for (;;) {
        const size_t underscore = name.rfind('_');
        if (underscore == std::string::npos || underscore == 0)
            return std::string();
        name.resize(underscore);
        if (levelHasImage(name + kShadowSuffix, section))
            return name + kShadowSuffix;
    }
}

} // namespace

std::shared_ptr<Ovra::ImageFrame> SpriteExt::getHitMaskFrame()
{
    return getImageFrame();
}

void SpriteExt::setShadowResource(const utf8string& name)
{
    m_shadowResource = name;
    updateShadow();
}

// ----- What the shadow follows -----------------------------------------------------------------

void SpriteExt::setObsolete(bool obsolete)
{
    Sprite::setObsolete(obsolete);
    if (!obsolete)
        return;
    if (m_shadow)
        m_shadow->setObsolete(true);
    // The overhead lives in another layer: an owner kept alive by a reference after it is
    // gone would leave it standing, full size, where the owner was last seen.
    removeOverhead(false);
}

void SpriteExt::setVisible(bool visible)
{
    Sprite::setVisible(visible);
    if (m_shadow)
        m_shadow->setVisible(isShadowShown());
}

void SpriteExt::setFrame(int index)
{
    if (index == getCurrentFrame() || index < 0 || (getImage() && index >= getFrameCount()))
        return;
    Sprite::setFrame(index);
    setMaskFrame(index);
    if (m_shadow)
        m_shadow->setFrame(index % m_shadow->getFrameCount());
}

void SpriteExt::setAlpha(float alpha)
{
    Sprite::setAlpha(alpha);
    if (m_shadow)
        m_shadow->setAlpha(alpha);
}

void SpriteExt::setImageFrame(std::shared_ptr<Ovra::ImageFrame> frame)
{
    if (frame == getImageFrame())
        return;
    // A mask loaded for the animation belongs to the frame it was found for.
    if (!m_descriptionMask && getMask())
        setMask(nullptr);
    Sprite::setImageFrame(std::move(frame));
}

bool SpriteExt::isShadowShown() const
{
    return m_shadowVisible && isVisible();
}

void SpriteExt::setShadowVisible(bool visible)
{
    m_shadowVisible = visible;
    if (m_shadow)
        m_shadow->setVisible(isShadowShown());
}

void SpriteExt::setShadowFloorOffset(float offset)
{
    if (offset == m_shadowFloorOffset)
        return;
    m_shadowFloorOffset = offset;
    if (m_shadow)
        m_shadow->setFloor(offset - m_shadow->getHeight());
}

// ----- The shadow ------------------------------------------------------------------------------

void SpriteExt::updateShadow()
{
    std::string name = m_shadowResource.bytes();
    bool fromDefault = true;
    if (name.empty()) {
        LuaVar& table = getLuaObject();
        Ovra::LuaTableRef callback(table, "getShadowResource");
        if (table.toBool() && callback.toBool()) {
            const LuaVar answer = callback.callMethod();
            if (answer.isString()) {
                name = answer.toString().bytes();
                fromDefault = false;
            }
        }
    }
    bool endsShadow = false;
    if (!name.empty() || !fromDefault) {
        endsShadow = endsWithShadow(name);
    } else {
        endsShadow = endsWithShadow(m_imageName.bytes());
        name = m_imageName.bytes() + kShadowSuffix;
    }
    utf8string section = calcSection();
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        section = utf8string(name.substr(colon + 1));
        name.resize(colon);
    }

    bool found = currentSpriteLevel() && levelHasImage(name, section);
    if (currentSpriteLevel() && !found && !endsShadow) {
        const std::string shortened = shortenedShadowName(name, section);
        if (!shortened.empty()) {
            name = shortened;
            found = name != m_imageName.bytes();
        }
    }
    if (!found) {
        if (m_shadow) {
            m_shadow->setObsolete(true);
            m_shadow = nullptr;
        }
        return;
    }

    // A shadow made obsolete with its sprite has left the layer (or soon will): once the sprite
    // is back in use a new one takes its place, so it is not left without one.
    const Ovra::SmartPtr<SpriteExt>& layer = currentSpriteLevel()->getGameLayer();
    if (m_shadow && !isObsolete() && (m_shadow->isObsolete() || (layer && !m_shadow->getParent())))
        m_shadow = nullptr;
    if (!m_shadow) {
        m_shadow = createSpriteExt();
        m_shadow->setDefaultSection(section);
        m_shadow->getDefaultAnimation().setFrameTime(m_defaultRecord.getFrameTime());
        m_shadow->setName(getName() + " - Shadow");
        if (layer) {
            layer->adoptChild(m_shadow.get());
            m_shadow->updateChildPositions();
        }
        // A sprite on its way out takes its shadow with it.
        if (isObsolete())
            m_shadow->setObsolete(true);
    }
    SpriteExt& shadow = *m_shadow;
    // A new base replays the shadow's empty record: its base image alone, its frames set here.
    shadow.setBaseAnimation(utf8string(name));
    shadow.setFrame(getCurrentFrame() % shadow.getFrameCount());
    shadow.setAnchor(getAnchor());
    shadow.setPivot(getPivot());
    // A change replays the shadow's animation with the new flip.
    shadow.setAllowAutoHorizontalFlip(m_allowAutoHorizontalFlip);
    shadow.setFloor(m_shadowFloorOffset - shadow.getHeight());
    shadow.setX(getWorldX());
    shadow.setY(getWorldY() - getWorldZ());
    shadow.setAlpha(getAlpha());
    shadow.setVisible(isShadowShown());
}

// ----- The hit mask and the hit test -----------------------------------------------------------

void SpriteExt::updateHitMask()
{
    if (!currentSpriteLevel())
        return;
    std::string maskName = m_imageName.bytes();
    std::replace(maskName.begin(), maskName.end(), '#', '_');
    maskName += "_mask";
    const utf8string section = calcSection();
    std::shared_ptr<Ovra::Mask> mask;
    if (levelHasImage(maskName, section)) {
        Ovra::ResourceManager* manager = resources();
        // Named as the sprite's images are: without a section the plain name finds it anywhere.
        if (manager)
            mask = manager->getMask(section.empty() ? utf8string(maskName)
                                                    : utf8string(maskName + ":") + section);
    }
    if (m_descriptionMask || mask == getMask())
        return;
    setMask(mask);
    // The mask's frames match the image's.
    setMaskFrame(getCurrentFrame());
}

bool SpriteExt::def_isInside(float x, float y)
{
    if (m_overhead && m_overhead->isInside(x, y))
        return true;
    const std::shared_ptr<Ovra::Quad>& quad = getQuad();
    if (!quad || quad->isEmpty())
        return false;
    const Ovra::PointF point = toLocal(x, y);
    if (!quad->contains(point))
        return false;
    return hitTest(static_cast<int>(point.x), static_cast<int>(point.y)) != Miss;
}

bool SpriteExt::hasScriptIsInside(const LuaVar& function) const
{
    if (!function.isCallable())
        return false;
    if (!function.isCFunction())
        return true;
    const LuaVar node = Ovra::getLuaClass("GameNode", function.getState());
    return !node.isTable() || !(function == Ovra::LuaTableRef(node, "isInside").toLuaVar());
}

bool SpriteExt::isInside(float x, float y) const
{
    auto* self = const_cast<SpriteExt*>(this);
    const LuaVar& table = getLuaObject();
    if (m_isInsideProbe && !m_askingScriptIsInside && table.toBool()) {
        const Ovra::LuaTableRef entry(table, "isInside");
        if (hasScriptIsInside(entry.toLuaVar())) {
            m_askingScriptIsInside = true;
            const bool inside = entry.callMethod(x, y).toBool();
            m_askingScriptIsInside = false;
            return inside;
        }
        m_isInsideProbe = false;
    }
    return self->def_isInside(x, y);
}

} // namespace Cuv
