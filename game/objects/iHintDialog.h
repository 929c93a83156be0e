// iHintDialog: a dialog that shows one hint (the front end's DialogHint). The hint manager and
// the game level make it from a scene blueprint and fill it in through this, and the level's
// event objects tell an open hint by it, so none of them needs the front end.
#pragma once

#include "core/utf8string.h"

namespace Ovra {
class Label;
class Sprite;
} // namespace Ovra

namespace Cuv {

class iHintDialog
{
public:
    virtual ~iHintDialog() = default;

    // Where the arrow corner goes: a fixed corner, a side with the other half chosen from the
    // point's place on the screen, both chosen so ("auto"), or none (centred).
    enum eHintTip
    {
        TipTopLeft = 0,
        TipTopRight = 1,
        TipBottomLeft = 2,
        TipBottomRight = 3,
        TipLeft = 4,
        TipRight = 5,
        TipTop = 6,
        TipBottom = 7,
        TipAuto = 8,
        TipNone = 9,
    };

    // The id the hint is recorded as seen under.
    virtual void setHintId(const Ovra::utf8string& id) = 0;
    // The sprite the hint is about; the flags say whether clicks on it count.
    virtual void setSubject(Ovra::Sprite* subject) = 0;
    // The sprite the box stands by and its tail points at, when not the subject (the guest a
    // tip on a machine speaks of); null: the subject.
    virtual void setPlacedBy(Ovra::Sprite* sprite) = 0;
    // The hint manager's option bits (HintManager::Flags).
    virtual void setFlags(unsigned flags) = 0;
    // Null when the blueprint has no header.
    virtual Ovra::Label* getHeaderLabel() const = 0;
    virtual void setHintText(const Ovra::utf8string& text) = 0;
    // The arrow corner at (x, y) in scene coordinates, as the tip says.
    virtual void placeAt(float x, float y, int tip) = 0;
};

} // namespace Cuv
