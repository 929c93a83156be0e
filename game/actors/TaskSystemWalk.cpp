// TaskSystemWalk: the game's walk. Its walk task queues and turns as characters do, so it is
// the actors' to make, though the task system below them starts with it.
#include "actors/TaskSystemWalk.h"

#include "actors/WalkToTask.h"
#include "objects/Task.h"
#include "objects/TaskSystem.h"

#include <memory>

namespace Cuv {

namespace {

// The walk ends in the actor's default look, as if it had stood there all along.
std::shared_ptr<Task> makeGamesWalk(const Target& target, Actor* actor)
{
    auto walk = std::make_shared<WalkToTask>(target, actor);
    walk->setPlayDefaultOnFinish(true);
    return walk;
}

bool isGamesWalk(Task* task)
{
    return dynamic_cast<WalkToTask*>(task) != nullptr;
}

} // namespace

void connectTaskSystemsToWalks()
{
    TaskSystem::defaultWalkFactory() = {&makeGamesWalk, &isGamesWalk};
}

} // namespace Cuv
