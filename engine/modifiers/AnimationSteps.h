// Animation steps: how one step table of a script becomes modifiers on the animation tree's
// current sequence. connectAnimTree installs these as the scene host's step builder, which
// GameNode::addAnimationStep, Sprite::addAnimationStep and the script method
// addSequentialAnimation reach from below.
#pragma once

#include "lua/LuaVar.h"
#include "modifiers/ModifierList.h"

namespace Ovra {

class AnimTree;
class GameNode;
class Sprite;
class StepFields;

// The script method's work once the node is known: reads "duration" (0 without one), has the
// node turn the step into modifiers and makes the last of them the tree's sequence tail, so
// the next step starts when that one has ended (not when every modifier of the step has).
// A step that attached nothing leaves the sequence where it was and writes the
// describeIgnoredStep text to the debug log. Nothing without an application's tree.
void addSequentialAnimationStep(GameNode& node, int index, const LuaVar& step);

// "Animation sequence <index> may be invalid or have only nil values:" and a line per entry
// of the step: two tabs, the key, " = (", the value's type name, ") ", the value as text.
utf8string describeIgnoredStep(int index, const LuaVar& step);

// The keys every node reads, in this order, each attached with addStep as it is built: the
// straight move ("x", "y", "dX", "dY"), the path ("path" with "closed", "pathStart",
// "pathEnd", "smooth", "sharp", "pathLoops", which stretches the step's time for this and
// the later keys), "remove"/"obsolete", "visible", "play" (a sound), "target" (the node
// "particle" and "command" work on), "particle" (attached with 0 ms), "newChild", "call",
// "command", "delay" and "follow". Answers the last modifier attached; empty when none was.
// A path without a point builds nothing, and neither do "play" and "particle" while the
// media layer has not filled in the modifier host.
ModifierPtr addNodeAnimationStep(GameNode& node, AnimTree& animation, const LuaVar& step, int durationMs);
// The same over a step already read.
ModifierPtr addNodeStepKeys(GameNode& node, AnimTree& animation, const StepFields& step, int durationMs);

// The node's keys as above, then the drawing keys of a sprite, in this order: "alpha", "color", "rotation"
// (degrees, or a spin direction), "dRotation", "scale", "rScale", "skew" (each with per-axis keys; an axis
// not named is not written), "frame", the frame run of "startFrame" (else an endless one of "frameTime"),
// "blink", "blinkColor" and "wave" (a blink with loops stretches the step's time for itself and the keys
// after it). Eased by "style" where a timed modifier reads it. Setters that take no time are function
// modifiers. Answers the last drawing modifier attached, else what the node's keys answered. The step is read
// once for both.
ModifierPtr addSpriteAnimationStep(Sprite& sprite, AnimTree& animation, const LuaVar& step, int durationMs);

} // namespace Ovra
