// ModifierVisible: an instant that hides, shows or flips the visibility of its client node.
#pragma once

#include "modifiers/Modifier.h"

namespace Ovra {

class ModifierVisible : public Modifier
{
public:
    enum Mode
    {
        Hide = 0,
        Show = 1,
        Flip = 2,
    };

    explicit ModifierVisible(int mode);
    // The mode as given, with the client set; added to no tree.
    static std::shared_ptr<ModifierVisible> create(const SmartPtr<GameNode>& client, int mode);

    int update(int dt) override { return updateInstant(dt); }
    // Acts on the client only the first time: a second flip would undo the first. Without a
    // client it only finishes; another mode changes nothing.
    void finish() override;
    // The modifier's text, then "hide", "show" or "flip", then "; ".
    utf8string toString() const override;

    int getMode() const { return m_mode; }

private:
    int m_mode;
};

// Shows (show true) or hides the client; added to no tree.
std::shared_ptr<ModifierVisible> makeModifierVisible(const SmartPtr<GameNode>& client, bool show);

} // namespace Ovra
