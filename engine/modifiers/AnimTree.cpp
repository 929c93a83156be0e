// The animation tree.
#include "modifiers/AnimTree.h"

namespace Ovra {

AnimTree::AnimTree() : ModifierRoot("Animation Tree")
{}

} // namespace Ovra
