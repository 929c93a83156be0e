// The frame modifier, its makers, its Lua class and the sprites' "frameTime" animations.
#include "modifiers/ModifierFrame.h"

#include "core/Formatting.h"
#include "lua/LuaClass.h"
#include "modifiers/AnimTree.h"
#include "scene/SceneHost.h"

#include <algorithm>
#include <utility>

namespace Ovra {

namespace {

// Advances a sprite's frame by elapsed time, and lets Lua descriptions and the sprites themselves
// start such animations. start() settles the range, update() calls stepFrom() once per full frame
// time, and finish() writes the closing frame. The current position is kept in the sprite:
// update() reads it back on each call, so a frame set from elsewhere moves the animation too.
// stepFrom() changes the loop count, and for a bounce also the range and direction, in place, so
// these fields describe the pass being run.
const char* const kDirectionNames[] = {"forward", "backward", nullptr};

// The sprite's last frame: 0 without image or without sprite.
int lastFrameOf(const Sprite* sprite)
{
    return sprite ? sprite->getFrameCount() - 1 : 0;
}

} // namespace

ModifierFrame::ModifierFrame()
{
    setLuaClass("ModifierFrame");
}

ModifierFrame::ModifierFrame(int frameTimeMs, int loopCount, int backward) : ModifierFrame()
{
    // The range stays at -1, which tells start() to take it from the sprite.
    m_frameTime = frameTimeMs;
    m_loopCount = loopCount;
    m_backward = backward;
}

ModifierFrame::ModifierFrame(int frameTimeMs, int startFrame, int endFrame, int loopCount, int backward,
                             bool bounce)
    : ModifierFrame(frameTimeMs, loopCount, backward)
{
    // The frames are used as given, so a backward run needs the higher one first, such as 3 and 1.
    // A startFrame of -1 would make start() replace both.
    m_startFrame = startFrame;
    m_endFrame = endFrame;
    m_bounce = bounce;
}

std::shared_ptr<ModifierFrame> ModifierFrame::create(const SmartPtr<Sprite>& sprite)
{
    // Frame time 0 takes the early way out of update(), which writes start frame 1 and ends.
    return create(sprite, 0, 1, 1, 1, 0, false);
}

std::shared_ptr<ModifierFrame> ModifierFrame::create(const SmartPtr<Sprite>& sprite, int frameTimeMs,
                                                     int loopCount, int backward)
{
    auto modifier = std::make_shared<ModifierFrame>(frameTimeMs, loopCount, backward);
    modifier->setClient(sprite);
    return modifier;
}

std::shared_ptr<ModifierFrame> ModifierFrame::create(const SmartPtr<Sprite>& sprite, int frameTimeMs,
                                                     int startFrame, int endFrame, int loopCount,
                                                     int backward, bool bounce)
{
    auto modifier =
        std::make_shared<ModifierFrame>(frameTimeMs, startFrame, endFrame, loopCount, backward, bounce);
    modifier->setClient(sprite);
    return modifier;
}

int ModifierFrame::update(int dt)
{
    Sprite* sprite = getSprite();
    if (!sprite) {
        finish();
        return dt;
    }
    // A negative frame time would never use up the elapsed time: it counts as 0. The start
    // frame stays, so the end frame is not written.
    if (m_frameTime <= 0) {
        sprite->setFrame(m_startFrame);
        Modifier::finish();
        return dt;
    }
    if (m_firstUpdate) {
        sprite->setFrame(m_startFrame);
        m_firstUpdate = false;
    }
    int n = sprite->getCurrentFrame();
    m_elapsed += dt;
    // Time short of a full frame is kept for the next call. With 100 ms per frame and two passes
    // over 0..3, 790 ms make seven steps and leave 90; 30 ms more make 120, and that step ends the
    // last pass with 20 left.
    while (m_elapsed >= m_frameTime) {
        m_elapsed -= m_frameTime;
        if (!stepFrom(n)) {
            finish();
            // The remainder can exceed dt when setFrameTime() lowered the frame time between
            // updates, so it is capped at this step's time.
            return std::min(dt, m_elapsed);
        }
    }
    sprite->setFrame(n);
    return -1;
}

bool ModifierFrame::stepFrom(int& n)
{
    if (n == m_endFrame) {
        // Reached only after the end frame was held for its full frame time. Counts of 0 or less
        // match neither test, so the passes go on without end.
        if (m_loopCount == 1)
            return false;
        if (m_loopCount > 1)
            --m_loopCount;
        if (!m_bounce) {
            n = m_startFrame;
            return true;
        }
        // Exchanging the ends turns the pass round, and n moves on at once so that the turning
        // frame is not held twice: 0..3 gives 1, 2, 3, 2, 1, 0.
        std::swap(m_startFrame, m_endFrame);
        if (m_backward == 0) {
            m_backward = 1;
            n = n <= 0 ? m_endFrame : n - 1;
        } else {
            m_backward = 0;
            n = n < m_endFrame ? n + 1 : m_startFrame;
        }
        return true;
    }
    // A frame outside the range finds its way back: forward beyond the end it goes to 0, backward
    // below the end it counts down to 0 and then jumps to the end frame.
    if (m_backward == 0)
        n = n < m_endFrame ? n + 1 : 0;
    else
        n = n > m_endFrame || n > 0 ? n - 1 : m_endFrame;
    return true;
}

void ModifierFrame::setClient(const SmartPtr<GameNode>& node)
{
    Modifier::setClient(node);
    // A node of another type gives null here, so getSprite() answers null and update() finishes at
    // once.
    m_spriteObject = dynamic_cast<Sprite*>(node.get());
    m_sprite = m_spriteObject;
}

void ModifierFrame::clearClient()
{
    Modifier::clearClient();
    m_sprite.reset();
    m_spriteObject = nullptr;
}

void ModifierFrame::attachSprite(Sprite* sprite)
{
    // Set directly, because the SmartPtr that setClient() takes would count a reference to the
    // sprite.
    m_client = sprite;
    m_sprite = sprite;
    m_spriteObject = sprite;
}

void ModifierFrame::start()
{
    // Must come first: the client lookup may be what provides the sprite whose frames are counted
    // below.
    Modifier::start();
    if (m_startFrame != -1)
        return;
    m_startFrame = 0;
    m_endFrame = lastFrameOf(getSprite());
    if (m_backward == 1)
        std::swap(m_startFrame, m_endFrame);
}

void ModifierFrame::finish()
{
    Modifier::finish();
    if (Sprite* sprite = getSprite())
        sprite->setFrame(m_endFrame >= 0 ? m_endFrame : lastFrameOf(sprite));
}

void ModifierFrame::onNodeRemoved(GameNode* node)
{
    // Compared through the plain pointer, not getSprite(), so the match does not depend on the
    // weak reference still being live.
    if (node && m_spriteObject && static_cast<GameNode*>(m_spriteObject) == node) {
        m_sprite.reset();
        m_spriteObject = nullptr;
        setDone(true);
    }
    Modifier::onNodeRemoved(node);
}

void ModifierFrame::setup(const LuaVar& desc)
{
    LuaObject::setup(desc);
    if (!desc.isTable())
        return;
    desc.readInt("loopCount", m_loopCount);
    desc.readInt("frameTime", m_frameTime);
    const int direction = desc.readEnumIndex("frameDirection", kDirectionNames);
    // The index into kDirectionNames is itself the m_backward value, so the order of the names
    // matters. An unknown name gives a negative index and keeps the direction.
    if (direction >= 0)
        m_backward = direction;
}

utf8string ModifierFrame::toString() const
{
    utf8string text = Modifier::toString();
    if (const Sprite* sprite = getSprite()) {
        // Before start() the range may still be -1, and the text then shows it rising, as 0 to 3,
        // even for a run that will go from 3 to 0.
        const int shownStart = std::max(m_startFrame, 0);
        const int shownEnd = m_endFrame < 0 ? lastFrameOf(sprite) : m_endFrame;
        text += "[" + intToString(shownStart) + " -> " + intToString(shownEnd) + "]";
    } else {
        text += "[?? -> ??]";
    }
    if (m_loopCount > 1)
        text += "x" + intToString(m_loopCount);
    else if (m_loopCount < 0)
        text += " looped";
    text += " ";
    text += m_backward == 1 ? kDirectionNames[1] : kDirectionNames[0];
    return text;
}

void ModifierFrame::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("Modifier", state))
        Modifier::registerLuaClass(state);
    LuaVar cls = createLuaClass("ModifierFrame", state, "Modifier");
    if (!cls.isNil())
        bindToString(cls);
}

void connectFrameAnimations(const std::shared_ptr<AnimTree>& tree)
{
    // The hook holds the tree weakly, so it does not keep the tree alive; once the tree is gone, a
    // sprite asking for an animation gets null.
    const std::weak_ptr<AnimTree> weak = tree;
    sceneHost().startFrameAnimation = [weak](Sprite* sprite, int frameTimeMs,
                                             int backward) -> std::shared_ptr<iFrameAnimation> {
        std::shared_ptr<AnimTree> t = weak.lock();
        if (!t || !sprite)
            return nullptr;
        auto animation = std::make_shared<ModifierFrame>(frameTimeMs, -1, backward);
        animation->attachSprite(sprite);
        t->atEnd(animation);
        return animation;
    };
}

void disconnectFrameAnimations()
{
    sceneHost().startFrameAnimation = nullptr;
}

} // namespace Ovra
