// ModifierTextDots: a label shows a fixed text followed by a row of dots that grows by one
// every cycle and starts again after the last (the loading screen's "Loading..."), until it
// is finished from outside, which puts back the text without dots.
#pragma once

#include "core/WeakRef.h"
#include "modifiers/ModifierFraction.h"
#include "widgets/Label.h"

namespace Ovra {

class ModifierTextDots : public ModifierFraction
{
public:
    // 300 ms per dot, without end.
    explicit ModifierTextDots(const utf8string& baseText);
    // Text dots writing into the label; added to no tree.
    static std::shared_ptr<ModifierTextDots> create(const SmartPtr<Label>& label, const utf8string& baseText);

    // Only a label is taken; any other node leaves the modifier without label and client.
    void setClient(const SmartPtr<GameNode>& node) override;
    void clearClient() override;
    // Finished, with the base text back in the label.
    void finish() override;
    // A cycle that is followed by another shows one dot more, or none after the most.
    void onCycleEnd(bool last) override;
    // The label written to, which becomes the client too.
    void setLabel(const SmartPtr<Label>& label);

    const utf8string& getBaseText() const { return m_baseText; }
    int getDotCount() const { return m_dotCount; }
    void setDotText(const utf8string& text) { m_dotText = text; }
    void setMaxDots(int count) { m_maxDots = count; }

private:
    void writeText(const utf8string& text);

    WeakRef<Label> m_label;
    utf8string m_baseText;
    utf8string m_dotText = ".";
    int m_maxDots = 3;
    int m_dotCount = 0;
};

} // namespace Ovra
