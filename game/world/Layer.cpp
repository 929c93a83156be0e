// Layer: construction.
#include "world/Layer.h"

namespace Cuv {

Layer::Layer() = default;

Layer::~Layer() = default;

} // namespace Cuv
