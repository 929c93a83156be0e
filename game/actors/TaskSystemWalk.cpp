// TaskSystem: the game's walk. Its walk task queues and turns as characters do, so it is the
// actors' to make, though the task system below them starts with it.
#include "objects/TaskSystem.h"

#include "actors/WalkToTask.h"
#include "objects/Task.h"

namespace Cuv {

TaskSystem::WalkFactory TaskSystem::defaultWalkFactory()
{
    // The walk ends in the actor's default look, as if it had stood there all along.
    return {[](const Target& target, Actor* actor) {
                auto walk = std::make_shared<WalkToTask>(target, actor);
                walk->setPlayDefaultOnFinish(true);
                return std::static_pointer_cast<Task>(walk);
            },
            [](Task* task) { return dynamic_cast<WalkToTask*>(task) != nullptr; }};
}

} // namespace Cuv
