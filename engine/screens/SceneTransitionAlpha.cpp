// The cross-fade between two scenes.
#include "screens/SceneTransitionAlpha.h"

#include "lua/LuaClass.h"
#include "scene/GraphicsDrawContext.h"
#include "screens/SceneManager.h"
#include "screens/TransitionHost.h"

#include <algorithm>

namespace Ovra {

namespace {

// Draws the scene's subtree whatever its own flags say, and puts the flags back.
void drawForced(Scene* scene, iDrawContext& context)
{
    // Keeps the scene alive until its flags are put back.
    const SmartPtr<Scene> held(scene);
    const bool obsolete = scene->isObsolete();
    const bool visible = scene->isVisible();
    // The flags are changed for this one walk. They must be restored, since an obsolete mark that
    // got lost would keep a removed scene from being dropped.
    scene->setObsolete(false);
    scene->setVisible(true);
    GameNode::drawNodeTree(scene, context);
    scene->setObsolete(obsolete);
    scene->setVisible(visible);
}

} // namespace

SmartPtr<iRefCountImpl> SceneTransitionAlpha::_Factory::create(const LuaVar& desc)
{
    SmartPtr<SceneTransitionAlpha> transition(
        new SceneTransitionAlpha(m_sceneManager ? m_sceneManager : SceneManager::active()));
    transition->setup(desc);
    return SmartPtr<iRefCountImpl>(transition.get());
}

SceneTransitionAlpha::SceneTransitionAlpha(SceneManager* sceneManager) : SceneTransition(sceneManager)
{}

void SceneTransitionAlpha::setup(const LuaVar& desc)
{
    SceneTransition::setup(desc);
    if (desc.isTable())
        desc.readInt("time", m_time);
}

float SceneTransitionAlpha::getTargetAlpha() const
{
    // Also keeps the division below away from zero.
    if (m_time <= 0)
        return 1.0f;
    // For a time of 1000, 160 ms give 0.16, and an overshoot to 1008 ms is cut to 1.
    return std::min(static_cast<float>(m_elapsed) / static_cast<float>(m_time), 1.0f);
}

void SceneTransitionAlpha::tick(int elapsedMs)
{
    if (!m_started) {
        // With wait off the loader is not asked at all.
        if (getWait() && !transitionLoadingDone())
            return;
        if (const SmartPtr<Scene> target = SmartPtr<Scene>(getTarget()))
            target->show();
        m_started = true;
        // This frame's time is not counted, so the target is first drawn at alpha 0.
        return;
    }
    // The time is compared before it is added to: at 16 ms a frame, 63 ticks bring 1000 ms to 1008
    // and the next one ends the fade.
    if (m_elapsed < m_time) {
        m_elapsed += elapsedMs;
        return;
    }
    if (m_finished)
        return;
    // A lost target leaves the transition current and ticking, and this flag keeps the steps below
    // from running again.
    m_finished = true;
    // The source drops its children and its image before the unload pass runs.
    clearSourceAway();
    unloadIfAsked();
    finish();
}

void SceneTransitionAlpha::draw(Graphics* graphics)
{
    if (!graphics)
        return;
    // The walk's own context is not handed to draw; this one continues the same graphics
    // context, whose stacks hold what the walk pushed for the transition's parent.
    GraphicsDrawContext context(std::shared_ptr<Graphics>(std::shared_ptr<Graphics>(), graphics));
    // The source goes first so that the target covers it as its alpha grows.
    if (Scene* source = getSource())
        drawForced(source, context);
    Scene* target = m_started ? getTarget() : nullptr;
    if (!target)
        return;
    context.pushAlpha(getTargetAlpha());
    drawForced(target, context);
    context.popColor();
}

void SceneTransitionAlpha::registerLuaClass(LuaState* state)
{
    if (!hasLuaClass("SceneTransition", state))
        SceneTransition::registerLuaClass(state);
    createLuaClass("SceneTransitionAlpha", state, "SceneTransition");
}

} // namespace Ovra
