// The scroll panel: the growing scroll area, the bars at the edges, the clip, scrolling by
// fraction, the wheel and the description; the Lua class "ScrollPanel".
#include "widgets/ScrollPanel.h"

#include "core/WeakRef.h"
#include "input/InputMessages.h"
#include "lua/LuaClass.h"
#include "lua/LuaState.h"
#include "lua/LuaWrapper.h"
#include "render/Quad.h"
#include "scene/SceneHost.h"
#include "widgets/Button.h"
#include "widgets/Slider.h"

#include <functional>

namespace Ovra {

namespace {

// Read here, kept from the class library's copy.
const char* const PanelKeys[] = {"width",
                                 "height",
                                 "components",
                                 "scrollbar_horizontal",
                                 "scrollbarHorizontal",
                                 "scrollbar_vertical",
                                 "scrollbarVertical"};

// A missing sprite counts as 0 wide, so a panel without a bar loses no visible space to it.
float quadWidth(const Sprite* sprite)
{
    return sprite ? sprite->getQuad()->getBoundingRect().width : 0.0f;
}

float quadHeight(const Sprite* sprite)
{
    return sprite ? sprite->getQuad()->getBoundingRect().height : 0.0f;
}

} // namespace

// The scroll area is a child sprite that holds the components; scrolling moves this one sprite and
// its content goes along.
ScrollPanel::ScrollPanel() : m_scrollArea(new Sprite())
{
    setLuaClass("ScrollPanel");
    m_scrollArea->setName("Scroll Area");
    adoptChild(m_scrollArea.get());
}

ScrollPanel::~ScrollPanel() = default;

void ScrollPanel::setup(const LuaVar& desc)
{
    {
        // Lives just for the Sprite setup in this block, which must not handle the panel's own
        // keys; they are read below, where sizes go through the panel's setters and components
        // into the scroll area.
        const OwnSetupKeys own(*this, PanelKeys);
        Sprite::setup(desc);
    }
    iInputListener::readInputSetup(desc);
    if (!desc.isTable())
        return;
    float size = 0.0f;
    if (desc.readFloat("width", size))
        setWidth(size);
    if (desc.readFloat("height", size))
        setHeight(size);
    const LuaVar components = desc.getFirstOf("components");
    if (components.isTable()) {
        // Without a factory the components are skipped, and an entry that does not become a node
        // is passed over.
        if (ObjectFactory* factory = hostObjectFactory())
            for (const LuaVarIterator& entry : components)
                if (const SmartPtr<GameNode> node = factory->createAs<GameNode>(entry.value()))
                    addComponent(node);
    }
    const LuaVar horizontal = desc.getFirstOf("scrollbar_horizontal|scrollbarHorizontal");
    if (horizontal.isTable())
        readBar(horizontal, true);
    const LuaVar vertical = desc.getFirstOf("scrollbar_vertical|scrollbarVertical");
    if (vertical.isTable())
        readBar(vertical, false);
    // A furthest position of 0 is taken as a bar whose range was not given, so the range is
    // derived from its size.
    if (m_verticalBar && m_verticalBar->getMaxPos().y == 0.0f)
        m_verticalBar->fitPositionsToSize();
    if (m_horizontalBar && m_horizontalBar->getMaxPos().x == 0.0f)
        m_horizontalBar->fitPositionsToSize();
    // The size was set before the bars existed. Setting it again applies their minimum sizes,
    // moves them to the right and bottom edges and takes their thickness off the clip.
    setWidth(quadWidth(this));
    setHeight(quadHeight(this));
}

void ScrollPanel::readBar(const LuaVar& desc, bool horizontal)
{
    // A reference to the member, so the same code replaces either bar.
    SmartPtr<Slider>& bar = horizontal ? m_horizontalBar : m_verticalBar;
    // The old bar goes before the new one is attempted: if the factory or the Lua state is
    // missing, or no slider comes back, the panel is left without this bar.
    if (bar) {
        bar->setObsolete(true);
        bar.reset();
    }
    ObjectFactory* factory = hostObjectFactory();
    LuaState* state = desc.getState();
    if (!factory || !state)
        return;
    bar = factory->createAs<Slider>(desc);
    if (!bar)
        return;
    adoptChild(bar.get());
    // The bar places its decrease button before its start: moved by the button's size, the
    // button lies inside the panel. The button keeps its own step; the bar's "valueChanged"
    // below scrolls the content after it.
    if (const Button* decrease = bar->getDecreaseButton()) {
        if (horizontal)
            bar->setX(bar->getX() + quadWidth(decrease));
        else
            bar->setY(bar->getY() + quadHeight(decrease));
    }
    // The bar lives under the panel: weak references keep them from holding each other.
    const WeakRef<ScrollPanel> weakPanel(this);
    const WeakRef<Slider> weakBar(bar.get());
    pushFunction(state, std::function<void()>([weakPanel, weakBar, horizontal] {
                     // Both are locked at each call, so a change that arrives after the panel or
                     // the bar is gone does nothing.
                     SmartPtr<ScrollPanel> panel = weakPanel.lock();
                     SmartPtr<Slider> slider = weakBar.lock();
                     if (!panel || !slider)
                         return;
                     if (horizontal)
                         panel->onHorizontalBarChanged(slider.get());
                     else
                         panel->onVerticalBarChanged(slider.get());
                 }));
    // Takes the function just pushed off the Lua stack, which leaves the stack as it was.
    LuaVar handler(state);
    handler.popFromStack();
    // The handler is stored in the bar's own Lua table and replaces any "valueChanged" already
    // there.
    LuaVar& table = bar->getLuaObject();
    if (table.isTable())
        table.rawSet("valueChanged", handler);
}

void ScrollPanel::addComponent(const SmartPtr<GameNode>& node)
{
    if (!node)
        return;
    // Every node is adopted, but only a sprite has a size that can widen the area.
    m_scrollArea->adoptChild(node.get());
    const auto* sprite = dynamic_cast<const Sprite*>(node.get());
    if (!sprite)
        return;
    // The right edge inside the area: a sprite 100 wide at x 50 with anchor x 10 ends at 140. The
    // area grows to that edge and never shrinks here. The edge is measured once, so moving or
    // resizing the component later does not grow the area.
    const float right = quadWidth(sprite) + (sprite->getX() - sprite->getAnchor().x);
    if (right > quadWidth(m_scrollArea.get()))
        m_scrollArea->setWidth(right);
    const float bottom = quadHeight(sprite) + (sprite->getY() - sprite->getAnchor().y);
    if (bottom > quadHeight(m_scrollArea.get()))
        m_scrollArea->setHeight(bottom);
}

float ScrollPanel::visibleWidth() const
{
    // The bars take space across their direction: the vertical one costs width, the horizontal one
    // height.
    return quadWidth(this) - quadWidth(m_verticalBar.get());
}

float ScrollPanel::visibleHeight() const
{
    return quadHeight(this) - quadHeight(m_horizontalBar.get());
}

void ScrollPanel::setWidth(float width)
{
    // The panel is never narrower than the horizontal bar's whole width, nor than the vertical
    // bar's thickness below.
    if (m_horizontalBar && width < m_horizontalBar->totalWidth())
        width = m_horizontalBar->totalWidth();
    if (m_verticalBar) {
        const float barWidth = quadWidth(m_verticalBar.get());
        if (width < barWidth)
            width = barWidth;
        // Keeps the bar at the right edge: a width of 300 and a bar 20 wide give x 280. Its y,
        // which readBar may have moved for the decrease button, is left alone.
        m_verticalBar->setX(width - barWidth);
    }
    Sprite::setWidth(width);
    // Has to follow Sprite::setWidth, because visibleWidth() reads the new size. The area is only
    // ever widened, so making the panel smaller leaves more to scroll.
    if (visibleWidth() > quadWidth(m_scrollArea.get()))
        m_scrollArea->setWidth(visibleWidth());
    // Set by both setWidth and setHeight, as either can change the visible part.
    m_scrollArea->setClipRect({0.0f, 0.0f, visibleWidth(), visibleHeight()});
}

void ScrollPanel::setHeight(float height)
{
    // The same rules as in setWidth with the axes swapped: the vertical bar's whole height is the
    // minimum, and the horizontal bar is kept at the bottom edge.
    if (m_verticalBar && height < m_verticalBar->totalHeight())
        height = m_verticalBar->totalHeight();
    if (m_horizontalBar) {
        const float barHeight = quadHeight(m_horizontalBar.get());
        if (height < barHeight)
            height = barHeight;
        m_horizontalBar->setY(height - barHeight);
    }
    Sprite::setHeight(height);
    if (visibleHeight() > quadHeight(m_scrollArea.get()))
        m_scrollArea->setHeight(visibleHeight());
    m_scrollArea->setClipRect({0.0f, 0.0f, visibleWidth(), visibleHeight()});
}

void ScrollPanel::scrollHorizontally(float fraction)
{
    // Only the part that does not fit can be scrolled: an area of 500 with 300 visible overflows
    // by 200, so a fraction of 0.25 moves it to -50. Content that fits stays at 0.
    const float overflow = quadWidth(m_scrollArea.get()) - visibleWidth();
    m_scrollArea->setX(overflow > 0.0f ? -(overflow * fraction) : 0.0f);
    // Brings the bar in line when the scrolling was started by other code; coming from the bar, it
    // is the value the bar already has.
    if (m_horizontalBar)
        m_horizontalBar->setValue(fraction);
}

void ScrollPanel::scrollVertically(float fraction)
{
    const float overflow = quadHeight(m_scrollArea.get()) - visibleHeight();
    m_scrollArea->setY(overflow > 0.0f ? -(overflow * fraction) : 0.0f);
    if (m_verticalBar)
        m_verticalBar->setValue(fraction);
}

void ScrollPanel::onHorizontalBarChanged(Slider* bar)
{
    if (bar)
        scrollHorizontally(bar->getValue());
}

void ScrollPanel::onVerticalBarChanged(Slider* bar)
{
    if (bar)
        scrollVertically(bar->getValue());
}

bool ScrollPanel::onScroll(const ScrollMessageData* scroll)
{
    if (!scroll)
        return false;
    // A delta of 0 counts as up.
    const bool up = scroll->delta >= 0;
    Button* button = nullptr;
    // The horizontal bar is asked first, and the vertical one only if that gives no button, so one
    // message reaches a single bar.
    for (const Slider* bar : {m_horizontalBar.get(), m_verticalBar.get()}) {
        if (bar)
            button = up ? bar->getDecreaseButton() : bar->getIncreaseButton();
        if (button)
            break;
    }
    if (!button)
        return false;
    // Holds the button while the event runs, since a handler could remove it from its bar.
    const SmartPtr<Button> keep(button);
    button->fireEvent("onScroll");
    return true;
}

void ScrollPanel::registerLuaClass(LuaState* state)
{
    // The parent class has to exist before "ScrollPanel" is created on top of it.
    if (!hasLuaClass("Sprite", state))
        Sprite::registerLuaClass(state);
    LuaVar cls = createLuaClass("ScrollPanel", state, "Sprite");
    if (cls.isNil())
        return;
    iInputListener::bindLuaMembers(cls);
}

} // namespace Ovra
