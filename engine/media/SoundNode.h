// SoundNode: a node of the tree that carries one sound with its own play settings and limits:
// how many requesters share one playing instance, how soon a one-shot may start again, whether
// a stop always stops, and whether its pan follows its parent across the screen. It draws
// nothing.
#pragma once

#include "scene/GameNode.h"

#include <memory>

namespace Ovra {

class Sound;

class SoundNode : public GameNode
{
public:
    using _Factory = NodeFactory<SoundNode>;

    SoundNode();
    explicit SoundNode(std::shared_ptr<Sound> sound);
    // Stops the channel of the last play.
    ~SoundNode() override;
    SoundNode(const SoundNode&) = delete;
    SoundNode& operator=(const SoundNode&) = delete;

    // Plays the sound (looped when asked or when the node is) and answers the channel, -1
    // without sound. Once maxUsers requesters share it, a further request joins the playing
    // loop, or a one-shot started less than minStartInterval ago, instead of starting anew;
    // forcedRestart always starts anew. A new instance does not stop the one before.
    int play(float volume, float pan, float pitch, bool looped);
    // One requester leaves (all of them when forced or forcedStop); the channel stops when
    // none is left. True when the kit stopped it.
    bool stop(bool force);
    // Change the playing channel: volume held to 0..1, pan to panMinValue..panMaxValue (mapped
    // to 1..255), pitch to 0.0001..7056; each is multiplied by the sound's own factor.
    void setVolume(float volume);
    void setPan(float pan);
    void setPitch(float pitch);

    // Counts a one-shot play down (its last requester leaves when it runs out) and, with
    // screen-position panning, pans by the parent's screen x over the design width.
    void tick(int elapsedMs) override;
    // The script part of the description, then only the sound node's own keys: "sound"
    // (a Sound, or a resource name with "section"), "looped", "volume", "panning", "pitch",
    // "screenPosPanning", "panMinX", "panMaxX", "panMinValue", "panMaxValue", "forcedRestart",
    // "forcedStop", "maxUsers", "minStartInterval".
    void setup(const LuaVar& desc) override;

    const std::shared_ptr<Sound>& getSound() const { return m_sound; }
    int getChannel() const { return m_channel; }
    bool isLooped() const { return m_looped; }
    int getUsers() const { return m_users; }
    float getVolume() const { return m_volume; }
    float getPan() const { return m_pan; }
    float getPitch() const { return m_pitch; }
    bool hasScreenPosPanning() const { return m_screenPosPanning; }
    int getPanMinX() const { return m_panMinX; }
    int getPanMaxX() const { return m_panMaxX; }
    float getPanMinValue() const { return m_panMinValue; }
    float getPanMaxValue() const { return m_panMaxValue; }
    bool isForcedRestart() const { return m_forcedRestart; }
    bool isForcedStop() const { return m_forcedStop; }
    int getMaxUsers() const { return m_maxUsers; }
    int getRemainingTime() const { return m_remainingTime; }
    int getMinStartInterval() const { return m_minStartInterval; }

    static void registerLuaClass(LuaState* state);

private:
    std::shared_ptr<Sound> m_sound;
    int m_channel = -1;
    bool m_looped = false;
    int m_users = 0;
    float m_volume = 1.0f;
    float m_pan = 0.0f;
    float m_pitch = 1.0f;
    bool m_screenPosPanning = false;
    // Read and kept; nothing uses them.
    int m_panMinX = -1;
    int m_panMaxX = -1;
    float m_panMinValue = -1.0f;
    float m_panMaxValue = 1.0f;
    bool m_forcedRestart = false;
    bool m_forcedStop = false;
    int m_maxUsers = 1;
    int m_remainingTime = 0;
    int m_minStartInterval = 200;
};

} // namespace Ovra
