// IconBalloon: the maker the order balloon fills in.
#include "kitchen/IconBalloon.h"

namespace Cuv {

std::function<Ovra::SmartPtr<IconBalloon>(int, int)> IconBalloon::maker;

} // namespace Cuv
