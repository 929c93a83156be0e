// Character: construction and copying.
#include "actors/Character.h"

namespace Cuv {

Character::Character() = default;

Character::Character(const Character& other) : Object(other)
{}

Character::~Character() = default;

} // namespace Cuv
