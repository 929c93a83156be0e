// ScrollPanel: shows a region of a larger content node, the scroll area, and moves the content
// when its scroll bars (sliders whose value is the scrolled fraction) change. The wheel goes to
// a step button's "onScroll" script.
#pragma once

#include "core/SmartPtr.h"
#include "input/iInputListener.h"
#include "lua/ObjectFactory.h"
#include "scene/Sprite.h"

namespace Ovra {

class Slider;

class ScrollPanel : public Sprite, public iInputListener
{
public:
    using _Factory = NodeFactory<ScrollPanel>;

    ScrollPanel();
    ~ScrollPanel() override;
    ScrollPanel(const ScrollPanel&) = delete;
    ScrollPanel& operator=(const ScrollPanel&) = delete;

    // The sprite's and input keys, then "width", "height", "components" and the bars; last
    // the size applied again, which lays out the bars and the clip.
    void setup(const LuaVar& desc) override;
    void readSetup(const LuaVar& desc) override { setup(desc); }
    void readInputSetup(const LuaVar& desc) override { setup(desc); }
    bool isInputListener() const override { return true; }
    // The wheel goes to the horizontal bar's step button, else the vertical one's.
    bool onScroll(const ScrollMessageData* scroll) override;

    // Raised to hold the bars; the vertical bar at the right edge, the scroll area at least
    // as wide as what is visible, the clip following.
    void setWidth(float width) override;
    void setHeight(float height) override;
    // Under the scroll area, which grows to contain a sprite and never shrinks.
    virtual void addComponent(const SmartPtr<GameNode>& node);

    // The content moved by the fraction of what does not fit; the bar follows.
    void scrollHorizontally(float fraction);
    void scrollVertically(float fraction);
    void onHorizontalBarChanged(Slider* bar);
    void onVerticalBarChanged(Slider* bar);

    // The panel's size without the bars.
    float visibleWidth() const;
    float visibleHeight() const;

    Sprite* getScrollArea() const { return m_scrollArea.get(); }
    Slider* getHorizontalBar() const { return m_horizontalBar.get(); }
    Slider* getVerticalBar() const { return m_verticalBar.get(); }

    static void registerLuaClass(LuaState* state);

protected:
    // The size is applied by the panel's own setup, after its bars.
    void readSizeSetup(const LuaVar& /*desc*/) override {}

private:
    // Made from the description, put under the panel and tied to its scrolling.
    void readBar(const LuaVar& desc, bool horizontal);

    SmartPtr<Sprite> m_scrollArea;
    SmartPtr<Slider> m_horizontalBar;
    SmartPtr<Slider> m_verticalBar;
};

} // namespace Ovra
