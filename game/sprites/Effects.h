// Effects: the game's stock effect recipes. Each builds a chain of modifiers in an animation
// group of the current scene and returns at once; the scene's tree runs the chain, and a
// chain that made sprites ends by removing them.
#pragma once

#include "core/Point.h"
#include "core/SmartPtr.h"
#include "core/utf8string.h"

#include <memory>

namespace Ovra {
class GameNode;
class Label;
class LabelLetters;
class LuaState;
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

    // Floating labels: a short text that pops up at (x, y) under the parent, lingers and goes.
    // Both keep the text inside the visible screen at its left, right and top (10, 10 and 60
    // units from the edges) and make nothing, answering null, without a parent or when the
    // blueprint is missing or makes another class. A delay above 0 keeps the text hidden
    // that long first.
    //
    // The label of the blueprint with layer 0 white and layer 1 dark teal: it bounces in over
    // 175 ms, rises by rise units (30 unless given) over 2000 ms, fades over the last 250 and is
    // removed then.
    static Ovra::SmartPtr<Ovra::Label> labelFloater(Ovra::GameNode* parent, const Ovra::utf8string& blueprint,
                                                    const Ovra::utf8string& text, float x, float y, int delayMs,
                                                    float rise = kFloaterRise);
    static constexpr float kFloaterRise = 30.0f;
    // labelFloater of the blueprint "label_floater".
    static Ovra::SmartPtr<Ovra::Label> createDefaultFloater(Ovra::GameNode* parent, const Ovra::utf8string& text,
                                                            float x, float y, int delayMs);
    // The letter label of the blueprint "sprite_label_floater", green for an amount of 0 or
    // more and red below: every letter at once spins and grows in over 300 ms, holds 800,
    // then spins, shrinks and fades out (gone at 1250 ms); the node is removed at 3000 ms.
    static Ovra::SmartPtr<Ovra::LabelLetters> spriteLabelFloater(Ovra::GameNode* parent, const Ovra::utf8string& text,
                                                                 float x, float y, int amount, int delayMs);

    // In the Lua global table "effects" (made when it is not a table):
    // createDefaultFloater(parent, text, x, y, delay) and
    // createScoreFloater(parent, { text, x, y, amount, delay }), each answering the
    // floater's table or nil.
    static void registerLuaTable(Ovra::LuaState* state);
};

} // namespace Cuv
