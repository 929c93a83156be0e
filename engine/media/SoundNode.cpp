// SoundNode: sharing plays between requesters, stops, channel adjustments, the one-shot
// countdown and the screen-position pan; its description and Lua class.
#include "media/SoundNode.h"

#include "lua/LuaClass.h"
#include "lua/LuaVar.h"
#include "media/Sound.h"
#include "media/SoundManager.h"
#include "media/SoundUnits.h"
#include "resources/ResourceHost.h"
#include "resources/ResourceManager.h"
#include "scene/SceneHost.h"
#include "window/GameWindow.h"

#include <cstdint>

namespace Ovra {

namespace {

// Shares one kit channel among the requesters counted in m_users. play either joins the channel
// kept in m_channel or starts a new instance that takes its place there, while stop gives up a
// requester and silences the channel once the count is zero. tick runs down m_remainingTime, which
// play sets, then calls stop for a finished one-shot and setPan for a moving parent. The setters
// reach only the latest channel, and setup fills fields without sending anything to the kit.
constexpr float kMinPitch = 0.0001f;
constexpr float kMaxPitch = 7056.0f;

} // namespace

SoundNode::SoundNode()
{
    setLuaClass("SoundNode");
}

SoundNode::SoundNode(std::shared_ptr<Sound> sound) : m_sound(std::move(sound))
{
    setLuaClass("SoundNode");
}

SoundNode::~SoundNode()
{
    if (const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit())
        kit->stopChannel(m_channel);
}

int SoundNode::play(float volume, float pan, float pitch, bool looped)
{
    // Leaves before m_users changes, so a request without running sound is not counted, while one
    // on a node that has no sound is.
    if (!soundAvailable())
        return -1;
    looped = looped || m_looped;
    // With maxUsers 3 the first three requests each start an instance and the fourth may join. The
    // volume, pan and pitch of a joining request are dropped.
    if (!m_forcedRestart && m_users >= m_maxUsers) {
        if (looped) {
            ++m_users;
            return m_channel;
        }
        // Compared unsigned: a play whose sound grew longer than its countdown counts as long
        // ago.
        const int length = m_sound ? m_sound->getLength() : 0;
        // With 1500 ms of sound and 1301 left, 199 ms have passed and the default interval of 200
        // lets the request join; with 1300 left it starts anew. A length of 1000 with 1200 left
        // wraps to a huge value, so that starts anew as well.
        const auto elapsed = static_cast<uint32_t>(length - m_remainingTime);
        if (elapsed < static_cast<uint32_t>(m_minStartInterval)) {
            ++m_users;
            return m_channel;
        }
    }
    m_channel = m_sound ? m_sound->play(volume, pan, pitch, looped) : -1;
    m_looped = looped;
    m_remainingTime = m_sound ? m_sound->getLength() : 0;
    ++m_users;
    return m_channel;
}

bool SoundNode::stop(bool force)
{
    if (!soundAvailable())
        return false;
    force = force || m_forcedStop;
    if (m_users > 0) {
        // From 3 requesters a plain stop leaves 2 and returns below without touching the channel;
        // a forced one leaves 0 and goes on.
        m_users = force ? 0 : m_users - 1;
    } else {
        // Nobody listens: only a forced stop goes on to stop the channel.
        if (!force)
            return false;
        m_users = 0;
    }
    if (m_users > 0)
        return false;
    const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit();
    const bool stopped = kit && kit->stopChannel(m_channel);
    m_channel = -1;
    return stopped;
}

void SoundNode::setVolume(float volume)
{
    const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit();
    if (!kit)
        return;
    m_volume = clampSoundValue(volume, 0.0f, 1.0f);
    const float own = m_sound ? m_sound->getVolume() : 1.0f;
    // The sound's own factor enters only here, so getVolume keeps the requested value: 0.5 on a
    // sound of 0.8 stores 0.5 and sends 102.
    kit->setVolume(m_channel, toKitLevel(static_cast<double>(m_volume) * own * 255.0));
}

void SoundNode::setPan(float pan)
{
    const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit();
    if (!kit)
        return;
    m_pan = clampSoundValue(pan, m_panMinValue, m_panMaxValue);
    const float own = m_sound ? m_sound->getPanning() : 1.0f;
    // -1..1 becomes 1..255 here, unlike Sound::play.
    kit->setPan(m_channel, toKitLevel(static_cast<double>(own) * m_pan * 127.0 + 128.0));
}

void SoundNode::setPitch(float pitch)
{
    const std::shared_ptr<iAudioKit> kit = SoundManager::runningKit();
    if (!kit)
        return;
    m_pitch = clampSoundValue(pitch, kMinPitch, kMaxPitch);
    // The pitch is kept even so, but without a sound there is no base frequency to scale.
    if (!m_sound)
        return;
    const double hz = static_cast<double>(m_sound->getPitch()) * m_pitch * m_sound->getDefaultFrequency();
    kit->setFrequency(m_channel, toKitFrequency(hz));
}

void SoundNode::tick(int elapsedMs)
{
    if (!soundAvailable())
        return;
    if (m_remainingTime > 0) {
        m_remainingTime -= elapsedMs;
        // A looped node counts down too but is left playing. The countdown is entered only from
        // above 0, so this fires once per play.
        if (m_remainingTime <= 0 && !m_looped && m_users > 0)
            stop(false);
    }
    if (!m_screenPosPanning)
        return;
    // Without a parent or a window there is no screen position to follow: the pan stays.
    const GameNode* parent = getParent();
    const GameWindow* window = hostWindow();
    if (parent && window && window->getDesignWidth() > 0)
        setPan(parent->screenX() / static_cast<float>(window->getDesignWidth()));
}

void SoundNode::setup(const LuaVar& desc)
{
    // The node keys of a plain node (name, position, children...) are not read.
    LuaObject::setup(desc);
    const LuaVar sound = desc["sound"];
    if (sound.isString()) {
        utf8string name = sound.toString();
        utf8string section;
        if (desc.readString("section", section) && !section.empty())
            name = name + ":" + section;
        ResourceManager* resources = currentResourceManager();
        // An unknown name or a missing manager clears a sound set earlier, whereas a value that is
        // neither a name nor a sound keeps it.
        m_sound = resources ? resources->getSound(name) : nullptr;
    } else if (auto* object = dynamic_cast<Sound*>(sound.toCppObject())) {
        if (std::shared_ptr<Sound> shared = object->sharedFromThisAs<Sound>())
            m_sound = std::move(shared);
    }
    desc.readBool("looped", m_looped);
    desc.readFloat("volume", m_volume);
    desc.readFloat("panning", m_pan);
    desc.readFloat("pitch", m_pitch);
    desc.readBool("screenPosPanning", m_screenPosPanning);
    desc.readInt("panMinX", m_panMinX);
    desc.readInt("panMaxX", m_panMaxX);
    desc.readFloat("panMinValue", m_panMinValue);
    desc.readFloat("panMaxValue", m_panMaxValue);
    desc.readBool("forcedRestart", m_forcedRestart);
    desc.readBool("forcedStop", m_forcedStop);
    desc.readInt("maxUsers", m_maxUsers);
    desc.readInt("minStartInterval", m_minStartInterval);
}

void SoundNode::registerLuaClass(LuaState* state)
{
    // SoundNode names GameNode as its base, so that class has to be in the state first.
    if (!hasLuaClass("GameNode", state))
        GameNode::registerLuaClass(state);
    createLuaClass("SoundNode", state, "GameNode");
}

} // namespace Ovra
