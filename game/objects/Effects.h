// Effects: the game's stock effect recipes. Each builds a chain of modifiers in an animation
// group of the current scene and returns at once; the scene's tree runs the chain, and a
// chain that made sprites ends by removing them.
#pragma once

#include "core/Point.h"

#include <memory>

namespace Ovra {
class GameNode;
class ModifierGroup;
class Sprite;
} // namespace Ovra

namespace Cuv {

class Effects
{
public:
    // A squash-and-stretch bounce of 430 ms around the node's base scale (its x scale, 1 when
    // that is 0), in a group named "Pop " and the node's name. popIn shows the node and starts
    // the bounce from 0; remove and popOut end it at 0, remove then hides the node and marks
    // it obsolete; hide (without remove) sets the alpha to 0 at the end. During delayBefore
    // the node keeps its visibility and scale. Null without a node.
    static std::shared_ptr<Ovra::ModifierGroup> pop(Ovra::Sprite* node, int delayBefore, int delayAfter,
                                                    bool remove, bool popIn, bool hide, bool popOut);
    // The dialog starts at alpha 0 and 0.8 of its base scale, and grows and fades in over
    // 180 ms (easing out).
    static std::shared_ptr<Ovra::ModifierGroup> popDialogIn(Ovra::Sprite* dialog);
    // After the delay the dialog shrinks to 0.8 of its base scale and fades out over 300 ms
    // (easing in), then is hidden and marked obsolete.
    static std::shared_ptr<Ovra::ModifierGroup> popDialogOut(Ovra::Sprite* dialog, int delayMs);
    // count sparkles (40 when negative) flying out from the centre, into the group or into a
    // new unnamed one: all at once to the radius (or two thirds of it) with useRadius, else
    // one after another, 20 ms apart, to 10 to 44 units.
    static void sparkles(Ovra::GameNode* parent, Ovra::PointF centre, bool useRadius, float radius, int count,
                         std::shared_ptr<Ovra::ModifierGroup> group);
    // One "sparkle" under the parent that flies from the centre to the target while it plays
    // its frames once (forward or backward at random) and fades out, then is removed.
    static void sparkle(Ovra::PointF centre, Ovra::GameNode* parent, Ovra::PointF target, int delayMs,
                        int frameTimeMs, const std::shared_ptr<Ovra::ModifierGroup>& group);
    // A "big_heart:icons" that pops up at (x, y), rises 80 units swaying to one side, and fades
    // out after 700 to 999 ms; gone 1500 to 1799 ms after the call.
    static void bigHearts(Ovra::GameNode* parent, float x, float y);
};

} // namespace Cuv
