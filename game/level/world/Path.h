// Path: the line a walking character follows, an ordered list of world points. The path
// finder writes the cell centres of a route into it.
#pragma once

#include "core/Interface.h"
#include "core/OvVector.h"
#include "core/Point.h"

namespace Cuv {

class Path : public Ovra::BaseObject, public Ovra::OvVector<Ovra::PointF>
{
public:
    Path() = default;
    Path(std::initializer_list<Ovra::PointF> points) : Ovra::OvVector<Ovra::PointF>(points) {}
    ~Path() override = default;
};

} // namespace Cuv
