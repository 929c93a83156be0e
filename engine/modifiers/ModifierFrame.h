// ModifierFrame: the frame animation of a sprite. It steps the sprite's frame through a range
// once per frame time, pass after pass, forward or backward, optionally bouncing between the
// ends, and ends on the end frame of its last pass.
#pragma once

#include "core/WeakRef.h"
#include "modifiers/Modifier.h"
#include "scene/Sprite.h"
#include "scene/iFrameAnimation.h"

namespace Ovra {

class ModifierFrame : public Modifier, public iFrameAnimation
{
public:
    // What the factory makes before the description: 100 ms per frame over all the sprite's
    // frames, without end.
    ModifierFrame();
    // All the sprite's frames, from the last one down when backward is 1. A loop count of 1
    // runs one pass, n runs n, 0 or less runs without end.
    ModifierFrame(int frameTimeMs, int loopCount, int backward);
    // From startFrame to endFrame; with bounce each pass turns back where the last one ended.
    ModifierFrame(int frameTimeMs, int startFrame, int endFrame, int loopCount, int backward, bool bounce);

    // Shows frame 1 of the sprite and ends.
    static std::shared_ptr<ModifierFrame> create(const SmartPtr<Sprite>& sprite);
    static std::shared_ptr<ModifierFrame> create(const SmartPtr<Sprite>& sprite, int frameTimeMs,
                                                 int loopCount, int backward);
    static std::shared_ptr<ModifierFrame> create(const SmartPtr<Sprite>& sprite, int frameTimeMs,
                                                 int startFrame, int endFrame, int loopCount, int backward,
                                                 bool bounce);

    // Steps the frames; answers the time left over once the last pass ended, -1 before. A
    // frame time of 0 or less shows the start frame and ends; so does a sprite that is gone.
    int update(int dt) override;
    // The node is the client; when it is a sprite, it is also the one animated.
    void setClient(const SmartPtr<GameNode>& node) override;
    void clearClient() override;
    // The client lookup, then the whole range of the sprite's frames when none was given.
    void start() override;
    // Finished on the end frame (the sprite's last frame while the range is undecided).
    void finish() override;
    // The sprite going ends the animation.
    void onNodeRemoved(GameNode* node) override;
    // "loopCount", "frameTime" and "frameDirection" ("forward" or "backward"); the keys of
    // the plain modifier are not read.
    void setup(const LuaVar& desc) override;
    // The modifier's text, then "[start -> end]", the loops and the direction.
    utf8string toString() const override;
    // What a sprite's new frame time or reset does to the animation it started.
    void cancelFrameAnimation() override { setDone(true); }

    // Animates this sprite without taking a counted reference: what a sprite reading its own
    // description can offer.
    void attachSprite(Sprite* sprite);
    Sprite* getSprite() const { return m_sprite.isLive() ? m_spriteObject : nullptr; }

    int getLoopCount() const { return m_loopCount; }
    void setLoopCount(int count) { m_loopCount = count; }
    int getFrameTime() const { return m_frameTime; }
    void setFrameTime(int ms) { m_frameTime = ms; }
    int getStartFrame() const { return m_startFrame; }
    int getEndFrame() const { return m_endFrame; }
    int getBackward() const { return m_backward; }
    void setBackward(int backward) { m_backward = backward; }
    bool getBounce() const { return m_bounce; }

    // The Lua class "ModifierFrame" below "Modifier"; it binds nothing of its own.
    static void registerLuaClass(LuaState* state);

private:
    // The frame after n, turning at the end of a pass; false when the last pass ended.
    bool stepFrom(int& n);

    WeakRef<Sprite> m_sprite;
    // The object m_sprite refers to, read only while m_sprite is live.
    Sprite* m_spriteObject = nullptr;
    int m_loopCount = -1;
    int m_frameTime = 100;
    int m_startFrame = -1;
    int m_endFrame = -1;
    int m_elapsed = 0;
    int m_backward = 0;
    bool m_bounce = false;
    bool m_firstUpdate = true;
};

// Connects the sprites' "frameTime" key to the tree: each such animation is linked below it.
void connectFrameAnimations(const std::shared_ptr<AnimTree>& tree);
void disconnectFrameAnimations();

} // namespace Ovra
