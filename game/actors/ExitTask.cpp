// ExitTask: choosing the exit, leaving the level, and the Lua class.
#include "actors/ExitTask.h"

#include "core/Random.h"
#include "lua/LuaClass.h"
#include "objects/Actor.h"
#include "scene/GameNode.h"
#include "world/Level.h"
#include "world/Room.h"
#include "world/Target.h"
#include "world/iRestaurant.h"

namespace Cuv {

// Turns an optional exit index into a walking target and removes the character at the end of the
// walk. setup() reads the index, getWorkTarget() checks it against the current room and may
// replace it, and taskStart() marks the actor obsolete.
ExitTask::ExitTask()
{
    setLuaClass("ExitTask");
}

ExitTask::~ExitTask() = default;

void ExitTask::setup(const Ovra::LuaVar& desc)
{
    WorkTask::setup(desc);
    if (desc.isTable())
        desc.readInt("exit", m_exitIndex);
}

Target ExitTask::getWorkTarget() const
{
    const iRestaurant* restaurant = currentLevel ? currentLevel->getRestaurant() : nullptr;
    const Room* room = restaurant ? restaurant->getCurrentRoom() : nullptr;
    if (!room || room->getExits().empty())
        return Target::nowhere();
    const Ovra::OvVector<Ovra::PointF>& exits = room->getExits();
    const int count = exits.size();
    // Dividing the draw by 10000 maps it to an index: with three exits, 25000 gives exit 2.
    // Storing it keeps later calls on the same exit, as long as the room has that index.
    if (m_exitIndex < 0 || m_exitIndex >= count)
        m_exitIndex = Ovra::getGlobalRandom()->getInt(0, 10000 * count) / 10000;
    return Target::atPoint(exits[m_exitIndex]);
}

bool ExitTask::taskStart()
{
    // Only the work object's callbacks matter here; the character leaves either way.
    WorkTask::taskStart();
    if (auto* node = dynamic_cast<Ovra::GameNode*>(getActor()))
        node->setObsolete(true);
    return false;
}

void ExitTask::registerLuaClass(Ovra::LuaState* state)
{
    if (!Ovra::hasLuaClass("WorkTask", state))
        WorkTask::registerLuaClass(state);
    Ovra::createLuaClass("ExitTask", state, "WorkTask");
}

} // namespace Cuv
