// TaskSystemWalk: the game's walk as the walk every task system starts with
// (TaskSystem::defaultWalkFactory, objects/TaskSystem.h).
#pragma once

namespace Cuv {

// Fills in the task systems' default walk: a WalkToTask to the work target that ends in the
// actor's default look, and a walk is any WalkToTask. Runs when the program starts, before
// any level makes its task system; running it again changes nothing.
void connectTaskSystemsToWalks();

} // namespace Cuv
