// The tooltip component: its factory, the per-frame search and delays, and the placement.
#include "widgets/Tooltip.h"

#include "input/InputMessages.h"
#include "lua/LuaClass.h"
#include "scene/Dialog.h"
#include "scene/SceneHost.h"
#include "scene/Sprite.h"
#include "window/GameWindow.h"

namespace Ovra {

// Each frame, run searches the tree at the pointer position onMouseMoved last stored and compares
// the hit with m_current, the weakly held sprite of the frame before. A new hit loads both
// countdowns and the text; the show countdown is spent first, and the remove countdown only in
// frames where the renderer is visible. The renderer hangs below the root, so placeRenderer sets
// its location there and also its order among the children. Losing the renderer, the root or the
// hit resets m_current, so the next hit starts from the full delays.
Tooltip::_Factory::_Factory(GameNode* root, Hook onCreated) : m_root(root), m_onCreated(std::move(onCreated))
{}

std::shared_ptr<BaseObject> Tooltip::_Factory::create(const LuaVar& desc)
{
    const SmartPtr<GameNode> root = m_root.lock();
    auto tooltip = std::make_shared<Tooltip>(root.get());
    tooltip->setup(desc);
    if (m_onCreated)
        m_onCreated(tooltip);
    return tooltip;
}

Tooltip::Tooltip(GameNode* root) : iTask(kTaskName), m_root(root)
{}

Tooltip::~Tooltip()
{
    // The root holds the renderer too, so releasing m_renderer alone would leave it in the tree.
    if (m_renderer)
        m_renderer->setObsolete(true);
}

void Tooltip::readInputSetup(const LuaVar& desc)
{
    iInputListener::readInputSetup(desc);
    if (!desc.isTable())
        return;
    const LuaVar renderer = desc.getFirstOf("renderer");
    if (renderer.isTable()) {
        // Without a factory an empty renderer is set, which also retires the one before; a
        // description with no renderer table keeps it.
        ObjectFactory* factory = hostObjectFactory();
        setRenderer(factory ? factory->createAs<Sprite>(renderer) : SmartPtr<Sprite>());
    }
    desc.readInt("showDelay", m_showDelay);
    desc.readInt("removeDelay", m_removeDelay);
}

void Tooltip::setRenderer(const SmartPtr<Sprite>& renderer)
{
    if (renderer.get() == m_renderer.get())
        return;
    if (m_renderer)
        m_renderer->setObsolete(true);
    m_renderer = renderer;
    attachRenderer();
}

void Tooltip::attachRenderer()
{
    const SmartPtr<GameNode> root = m_root.lock();
    if (!root || !m_renderer)
        return;
    // Hidden until run has given it a text and a place.
    m_renderer->setVisible(false);
    root->adoptChild(m_renderer.get());
}

bool Tooltip::onMouseMoved(const MouseMessageData* mouse)
{
    if (mouse) {
        m_mouseX = mouse->x;
        m_mouseY = mouse->y;
    }
    return false;
}

SmartPtr<Sprite> Tooltip::findCandidate(GameNode* root) const
{
    Sprite* candidate = nullptr;
    GameNode::findInSubtree(root, [&](GameNode* node) {
        // Skipping the children keeps a visible sprite inside a hidden or obsolete parent from
        // being found.
        if (node->isObsolete() || !node->isVisible())
            return GameNode::VisitSkipChildren;
        const bool dialog = dynamic_cast<Dialog*>(node) != nullptr;
        auto* sprite = node->hasTooltip() ? dynamic_cast<Sprite*>(node) : nullptr;
        // Later nodes are drawn above earlier ones, so the last hit wins. The hit is tested before
        // the dialog case, so a dialog whose own tooltip is under the pointer becomes the
        // candidate instead of clearing it.
        if (sprite && sprite->isInside(m_mouseX, m_mouseY))
            candidate = sprite;
        else if (dialog)
            candidate = nullptr;
        return GameNode::VisitContinue;
    });
    return SmartPtr<Sprite>(candidate);
}

void Tooltip::run(int elapsedMs)
{
    if (!m_renderer) {
        m_current.reset();
        return;
    }
    const SmartPtr<GameNode> root = m_root.lock();
    if (!root) {
        m_renderer->setVisible(false);
        m_current.reset();
        return;
    }
    const SmartPtr<Sprite> candidate = findCandidate(root.get());
    if (!candidate || !candidate->hasTooltip()) {
        m_renderer->setVisible(false);
        m_current.reset();
        return;
    }
    if (candidate.get() == m_current.get()) {
        if (m_showCountdown > 0) {
            m_showCountdown -= elapsedMs;
            // Reached only in the frame that uses up the delay, so later moves inside the sprite
            // leave the text where it is.
            if (m_showCountdown < 1)
                placeRenderer();
        }
    } else {
        m_current = candidate;
        m_showCountdown = m_showDelay;
        m_removeCountdown = m_removeDelay;
        m_renderer->setTooltip(candidate->getTooltip());
        // Shown at once: placed now, not where the renderer stood for the last sprite.
        if (m_showCountdown <= 0)
            placeRenderer();
    }
    const bool visible = m_showCountdown <= 0 && m_removeCountdown > 0;
    m_renderer->setVisible(visible);
    // Spent after the visibility is decided: 500 ms in frames of 100 ms gives five visible frames,
    // and the sixth hides it.
    if (visible)
        m_removeCountdown -= elapsedMs;
}

void Tooltip::placeRenderer()
{
    if (!m_renderer)
        return;
    const float w = m_renderer->getWidth() + 3.0f;
    const float h = m_renderer->getHeight() + 3.0f;
    float x = m_mouseX;
    float y = m_mouseY + kBelowPointer;
    // The pointer is in game units, so the window is measured in them too.
    if (const GameWindow* window = hostWindow()) {
        const float width = window->getUnitWidth();
        const float height = window->getUnitHeight();
        bool moved = false;
        if (height < y + h) {
            x = m_mouseX + kBesidePointer;
            y = m_mouseY;
            moved = true;
            // With a window 768 high, h = 15 and the pointer at y = 760, 784 + 15 does not fit, so
            // the text goes beside the pointer; 760 + 15 does not fit either, so y becomes 753.
            if (height < y + h)
                y = height - h;
        }
        if (width < x + w)
            x = moved ? m_mouseX - w - 2.0f : width - w;
    }
    m_renderer->setLocation(x, y);
    // In front of whatever joined the root after it.
    if (GameNode* parent = m_renderer->getParent(); parent && parent->getLastChild() != m_renderer.get())
        GameNode::linkAsLastChild(m_renderer.get(), parent);
}

void Tooltip::registerLuaClass(LuaState* state)
{
    createLuaClass("Tooltip", state, utf8string());
}

} // namespace Ovra
