// QueueSpot: a character's place in a queue, standing on one queue position at a time; where
// the character has to go follows the position.
#pragma once

#include "core/Interface.h"
#include "core/WeakRef.h"
#include "lua/LuaObject.h"
#include "lua/ObjectFactory.h"
#include "world/Target.h"

#include <memory>

namespace Cuv {

class Character;
class QueuePosition;

class QueueSpot : public Ovra::BaseObject, public Ovra::LuaObject, public TargetStandIn
{
public:
    using _Factory = Ovra::SharedFactoryOf<QueueSpot>;

    // On no position and for no character.
    QueueSpot();
    QueueSpot(const std::shared_ptr<QueuePosition>& position, Character* character);
    ~QueueSpot() override;

    // Empty when the position is gone.
    std::shared_ptr<QueuePosition> getQueuePosition() const { return m_position.lock(); }
    void setQueuePosition(const std::shared_ptr<QueuePosition>& position) { m_position = position; }
    // Null once the character is gone (a copy of it may still hold the spot).
    Character* getCharacter() const;
    // The target of the position the spot stands on, so a moved spot leads elsewhere; none
    // without a position.
    Target getTarget() const;
    // As a target's stand-in (actors/QueueTargets.cpp): a target made of a spot keeps following it.
    Target standInTarget() const override;
    bool isFollowed() const override;

    // "QueueSpot" on "LuaObject", with "inQueueCharacter".
    static void registerLuaClass(Ovra::LuaState* state);

private:
    std::weak_ptr<QueuePosition> m_position;
    Ovra::WeakRef<Character> m_character;
};

} // namespace Cuv
