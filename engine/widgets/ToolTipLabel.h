// ToolTipLabel: the label a tooltip shows its text with, drawn on an opaque box with a border
// and padding; long texts wrap at its own maxWidth and the box narrows to the widest line.
#pragma once

#include "core/Color.h"
#include "widgets/Label.h"

namespace Ovra {

class ToolTipLabel : public Label
{
public:
    using _Factory = NodeFactory<ToolTipLabel>;

    // At (0, 0) with no size, wrap style auto, no pad offset: the box is the text's own.
    ToolTipLabel();

    // The label's keys ("maxWidth" is its wrapping width too), then "backgroundColor" and
    // "borderColor" (red, green and blue only: the background stays opaque), "padding" and
    // "maxWidth". With a wrapping width and a maxWidth, texts wrap by words.
    void setup(const LuaVar& desc) override;
    // The border's outline, the background one pixel inside it, then the text.
    void draw(Graphics* graphics) override;
    // How the tooltip hands over its text: wrapped at maxWidth (when above 0), then the
    // wrapping width shrinks to the widest line so the box is no wider than the text. The
    // label itself gets no tooltip.
    void setTooltip(const utf8string& text) override;

    const Color& getBackgroundColor() const { return m_backgroundColor; }
    const Color& getBorderColor() const { return m_borderColor; }
    float getPadding() const { return m_padding; }
    float getTooltipMaxWidth() const { return m_tooltipMaxWidth; }

    static void registerLuaClass(LuaState* state);

private:
    Color m_backgroundColor;
    Color m_borderColor;
    float m_padding = 3.0f;
    // Where tooltip texts wrap; the label's own wrapping width follows each text.
    float m_tooltipMaxWidth = 0.0f;
};

} // namespace Ovra
