// Layer: construction.
#include "level/Layer.h"

namespace Cuv {

Layer::Layer() = default;

Layer::~Layer() = default;

} // namespace Cuv
