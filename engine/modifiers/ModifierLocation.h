// ModifierLocation: the base of the timed modifiers that move their client's location (a line,
// a circling wave, a polygonal path, a flight to another node): the origin, the two axes, and
// the replaceable function that writes a location into the client.
#pragma once

#include "modifiers/ModifierFraction.h"
#include "scene/GameNode.h"

namespace Ovra {

class ModifierLocation : public ModifierFraction
{
public:
    // Writes (x, y) into the node, each axis only when its flag is set. Creators may install
    // another one: a particle effect's moves its emitter instead of the node.
    using LocationSetter = void (*)(GameNode* node, float x, float y, bool applyX, bool applyY);

    // setX with x when applyX is set, setY with y when applyY is set.
    static void defaultLocationSetter(GameNode* node, float x, float y, bool applyX, bool applyY);

    // The fraction's update, then the location of the new state while the cycles are not
    // complete (so a repeat count of 0 writes nothing until finished from outside).
    int update(int dt) override
    {
        const int result = advance(dt);
        // After finish, which wrote the end, nothing is written again.
        if (!isFinished() && !isComplete())
            writeCurrentLocation();
        return result;
    }
    // Computes and writes the location for the current state.
    virtual void writeCurrentLocation() = 0;
    // The fraction's finish, then the end location, written once.
    void finish() override;
    // Does nothing: a location modifier never looks a client up (its creator sets one) and
    // takes no start value through the fraction's start.
    void start() override;
    void setClient(const SmartPtr<GameNode>& client) override;
    void clearClient() override;

    // Hands the location to the setter with the client and the two flags; nothing without a
    // live client.
    void setLocation(float x, float y)
    {
        if (!m_node || !m_client.isLive())
            return;
        // The usual setter, called directly: every moving node goes through here each frame.
        if (m_locationSetter == &defaultLocationSetter) {
            if (m_applyX)
                m_node->setX(x);
            if (m_applyY)
                m_node->setY(y);
            return;
        }
        m_locationSetter(m_node, x, y, m_applyX, m_applyY);
    }

    float getOriginX() const { return m_originX; }
    float getOriginY() const { return m_originY; }
    void setOrigin(float x, float y)
    {
        m_originX = x;
        m_originY = y;
    }
    bool getApplyX() const { return m_applyX; }
    bool getApplyY() const { return m_applyY; }
    // Creators clear one to move along the other axis only.
    void setApplyX(bool apply) { m_applyX = apply; }
    void setApplyY(bool apply) { m_applyY = apply; }
    LocationSetter getLocationSetter() const { return m_locationSetter; }
    // A null setter restores the default one.
    void setLocationSetter(LocationSetter setter)
    {
        m_locationSetter = setter ? setter : &defaultLocationSetter;
    }

protected:
    ModifierLocation(int durationMs, int repeatCount, const EasingStyle& easing, float originX,
                     float originY);

    // The update of a subclass whose writeCurrentLocation (public there) is called without a
    // virtual call: what the classes that move many nodes at once override update with.
    template <typename Self> int updateAs(int dt)
    {
        const int result = advance(dt);
        if (!isFinished() && !isComplete())
            static_cast<Self*>(this)->Self::writeCurrentLocation();
        return result;
    }
    // What finish writes: the location of the final state unless a class says otherwise.
    virtual void writeFinalLocation() { writeCurrentLocation(); }

    float m_originX;
    float m_originY;
    bool m_applyX = true;
    bool m_applyY = true;
    LocationSetter m_locationSetter = &defaultLocationSetter;
    // The client beside its weak reference, so a write takes no reference: used only while
    // the weak reference says the client lives.
    GameNode* m_node = nullptr;
};

} // namespace Ovra
