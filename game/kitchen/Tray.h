// Tray: the level object on which the player stacks ingredients into products and carries
// them to the guests. For now it knows how many products it holds at most, whether a popup
// balloon stands on it, and its hit test (the extended sprite's).
#pragma once

#include "core/SmartPtr.h"
#include "lua/ObjectFactory.h"
#include "objects/Object.h"

namespace Cuv {

class OrderBalloon;

class Tray : public Object
{
public:
    using _Factory = Ovra::NodeFactory<Tray>;

    // Three product places, no balloon.
    Tray();
    ~Tray() override;

    // The number of product places; the level sets it from its "maxTraySize" value.
    int getMaxSize() const { return m_maxSize; }
    void setMaxSize(int maxSize) { m_maxSize = maxSize; }

    // The balloon shown over the tray while a compound product is assembled; a click on the
    // floor does not move the hero while there is one.
    OrderBalloon* getStartPopup() const { return m_startPopup.get(); }
    void setStartPopup(const Ovra::SmartPtr<OrderBalloon>& popup);
    bool hasOrderBalloon() const { return m_startPopup != nullptr; }

    // "Tray" on "Object".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    int m_maxSize = 3;
    Ovra::SmartPtr<OrderBalloon> m_startPopup;
};

} // namespace Cuv
