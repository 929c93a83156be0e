// WalkToTask: the task that walks a character along a path to its target. For now it holds
// the path and whether the walk is moving its actor, which is what the walk grid reads to
// make the cells other walkers are on dearer.
#pragma once

#include "actors/Task.h"
#include "level/world/Path.h"

namespace Cuv {

class WalkToTask : public Task
{
public:
    WalkToTask();
    ~WalkToTask() override;

    Path& getPath() { return m_path; }
    const Path& getPath() const { return m_path; }
    // Set only while the walk is moving its actor along the path.
    bool isMoving() const { return m_moving; }
    void setMoving(bool moving) { m_moving = moving; }

    // "WalkToTask" on "Task" (registering "Task" first when it is missing).
    static void registerLuaClass(Ovra::LuaState* state);

private:
    Path m_path;
    bool m_moving = false;
};

} // namespace Cuv
