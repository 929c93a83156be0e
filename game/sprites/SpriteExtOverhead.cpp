// SpriteExt: the overhead, a sprite of its own shown above this one (a thought, a mood, a
// "ready" sign). It is made from an animation id or an image, pops in and out, runs its own
// frame loop, follows the owner's screen position in another node (the level's GUI layer by
// default) and fades with the level's story mode.
#include "sprites/SpriteExt.h"

#include "lua/LuaHost.h"
#include "lua/LuaTableRef.h"
#include "modifiers/ModifierFrame.h"
#include "modifiers/ModifierGroup.h"
#include "render/Image.h"
#include "screens/SceneManager.h"
#include "sprites/Effects.h"
#include "sprites/PlaySound.h"
#include "sprites/SoundPan.h"
#include "sprites/SpriteWorld.h"

#include <string>

namespace Cuv {

using Ovra::GameNode;
using Ovra::PointF;
using Ovra::SmartPtr;
using Ovra::utf8string;

namespace {

// The game's scripts set the Lua global "additionalOverheadScale"; without a number there the
// overheads keep their plain size rather than shrinking to nothing.
float additionalOverheadScale()
{
    Ovra::LuaState* state = Ovra::luaHost().luaState;
    if (!state || !state->interpreter())
        return 1.0f;
    const Ovra::LuaVar value = state->getGlobal("additionalOverheadScale").toLuaVar();
    return value.isNumber() ? static_cast<float>(value.toNumber()) : 1.0f;
}

} // namespace

void SpriteExt::setOverheadPositionX(float x)
{
    m_overheadX = x;
}

void SpriteExt::setOverheadPositionY(float y)
{
    m_overheadY = y;
    m_placementFlags |= ExplicitOverheadY;
}

void SpriteExt::setOverheadParent(SpriteExt* parent)
{
    m_overheadParent = parent;
}

void SpriteExt::setOverheadFrameTime(int frameTime)
{
    m_overheadFrameTime = frameTime;
    if (m_overhead)
        startOverheadFrameLoop();
}

void SpriteExt::startOverheadFrameLoop()
{
    // Only the loop started here goes: a pop running on the overhead finishes its bounce.
    if (const std::shared_ptr<Ovra::Modifier> previous = m_overheadFrameLoop.lock())
        previous->setDone(true);
    const std::shared_ptr<Ovra::ModifierFrame> loop =
        Ovra::ModifierFrame::create(SmartPtr<Ovra::Sprite>(m_overhead.get()), m_overheadFrameTime, -1, 0);
    Ovra::addSceneAnimationGroup(utf8string())->add(loop);
    m_overheadFrameLoop = loop;
}

void SpriteExt::setOverheadFloor(float floor)
{
    m_overheadFloor = floor;
    updateOverheadPosition();
}

void SpriteExt::createOverhead(const utf8string& id, GameNode* parent, const utf8string& soundId, int doPop)
{
    if (id.empty())
        return;
    SmartPtr<SpriteExt> overhead(new SpriteExt(0.0f, 0.0f, nullptr));
    const std::string& bytes = id.bytes();
    const size_t colon = bytes.find(':');
    utf8string animation = id;
    if (colon != std::string::npos) {
        overhead->setDefaultSection(utf8string(bytes.substr(colon + 1)));
        animation = utf8string(bytes.substr(0, colon));
    }
    overhead->setBaseAnimation(animation);
    overhead->setAnchorAlignment(Ovra::Anchor::Bottom);
    setOverhead(overhead, parent, soundId, doPop);
}

void SpriteExt::createOverheadFromImage(std::shared_ptr<Ovra::Image> image, GameNode* parent,
                                        const utf8string& soundId, int doPop)
{
    SmartPtr<SpriteExt> overhead(new SpriteExt(0.0f, 0.0f, std::move(image)));
    overhead->setAnchorAlignment(Ovra::Anchor::Bottom);
    setOverhead(overhead, parent, soundId, doPop);
}

void SpriteExt::setOverhead(const SmartPtr<SpriteExt>& overhead, GameNode* parent, const utf8string& soundId,
                            int doPop)
{
    if (!overhead)
        return;
    // An overhead showing the same picture stays as it is: no pop, no sound, and its frame
    // loop keeps its pace (a second loop would step it twice as fast).
    const std::shared_ptr<Ovra::Image> image = overhead->getImage();
    const bool kept = m_overhead && image && m_overhead->getImage() == image;
    if (!kept) {
        bool popIn = doPop != PopNever;
        if (m_overhead) {
            removeOverhead(doPop == PopAlways);
            popIn = doPop == PopAlways;
        }
        m_overhead = overhead;
        m_overhead->setAdditionalScale(additionalOverheadScale());
        if (popIn) {
            m_overhead->setScale(0.0f);
            Effects::pop(m_overhead.get(), 0, 0, false, true, false, false);
        }
        if (!soundId.empty() && currentSpriteLevel() && !currentSpriteLevel()->inStoryMode())
            playSound(soundId, 1.0f, calcSoundPan(getScreenLocation().x), 1.0f);
        if (m_overheadFrameTime > 0)
            startOverheadFrameLoop();
    }

    GameNode* receiver = parent ? parent : m_overheadParent;
    if (!receiver && currentSpriteLevel())
        receiver = currentSpriteLevel()->getGuiLayer().get();
    // With nowhere to go the overhead is only kept, to be linked by whoever places it.
    if (!receiver)
        return;
    receiver->adoptChild(m_overhead.get());
    updateOverheadPosition();
}

void SpriteExt::removeOverhead(bool popOut)
{
    if (!m_overhead)
        return;
    retireOverhead(m_overhead.get(), popOut);
    m_overhead = nullptr;
}

void SpriteExt::retireOverhead(SpriteExt* node, bool popOut)
{
    if (!node)
        return;
    GameNode::removeAllModifiers(node);
    const bool shown = node->getScaleX() != 0.0f && node->getScaleY() != 0.0f && node->getAlpha() != 0.0f &&
                       node->isVisible();
    if (!shown) {
        node->setObsolete(true);
    } else if (popOut) {
        // The pop removes it when the bounce ends.
        Effects::pop(node, 0, 0, true, false, false, false);
    } else {
        node->setObsolete(true);
        node->setVisible(false);
    }
}

void SpriteExt::updateOverheadPosition()
{
    if (!m_overhead)
        return;
    if (!(m_placementFlags & ExplicitOverheadY))
        m_overheadY = -getAnchor().y;
    const PointF screen = getScreenLocation();
    GameNode* parent = m_overhead->getParent();
    const PointF parentScreen = parent ? parent->getScreenLocation() : PointF();
    const float x = screen.x + m_overheadX - parentScreen.x;
    const float y = screen.y + m_overheadY - parentScreen.y;
    m_overhead->setLocation(x, y);
    if (m_overheadFloor == 0.0f || !parent || !currentSpriteLevel() ||
        parent != currentSpriteLevel()->getGameLayer().get())
        return;
    m_overhead->setWorldFloor(getWorldFloor() + m_overheadFloor);
    placeBeforeHigherFloor(parent->getFirstChild(), m_overhead.get(), m_overhead->getWorldFloor());
    // In the layer's own coordinates, as above, so a scrolled layer keeps it over the owner.
    m_overhead->setLocation(x, y);
}

void SpriteExt::updateOverheadStoryAlpha()
{
    if (!m_overhead)
        return;
    float alpha = 1.0f;
    if (currentSpriteLevel() && currentSpriteLevel()->inStoryMode() &&
        !Ovra::LuaTableRef(m_overhead->getLuaObject(), "showDuringStory").toBool())
        alpha = currentSpriteLevel()->getActiveStoryFadeAlpha();
    m_overhead->setAlpha(alpha);
}

} // namespace Cuv
