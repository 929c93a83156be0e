// Fans_t: a shape given as a shape record R (a rectangle, or a quad for clipped geometry)
// and/or a list of triangle fans of points P. Fan p0..p(n-1) stands for the triangles
// (p0, pk, pk+1); fans of fewer than 3 points stand for nothing, and so does an empty shape.
#pragma once

#include "core/Geometry.h"
#include "core/Matrix3x3.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/Rectangle.h"

#include <array>
#include <memory>

namespace Ovra {

template <typename P, typename R>
class Fans_t
{
public:
    using Fan = OvVector<P>;

    Fans_t() = default;
    Fans_t(const Fans_t& other) : m_fans(other.m_fans)
    {
        if (other.m_shape)
            m_shape = std::make_unique<R>(*other.m_shape);
    }
    Fans_t& operator=(const Fans_t& other)
    {
        if (this != &other) {
            m_shape = other.m_shape ? std::make_unique<R>(*other.m_shape) : nullptr;
            m_fans = other.m_fans;
        }
        return *this;
    }
    Fans_t(Fans_t&&) noexcept = default;
    Fans_t& operator=(Fans_t&&) noexcept = default;

    R* shape() { return m_shape.get(); }
    const R* shape() const { return m_shape.get(); }
    bool hasShape() const { return m_shape != nullptr; }
    void setShape(const R& shape)
    {
        if (m_shape)
            *m_shape = shape;
        else
            m_shape = std::make_unique<R>(shape);
    }
    void dropShape() { m_shape.reset(); }

    OvVector<Fan>& fans() { return m_fans; }
    const OvVector<Fan>& fans() const { return m_fans; }
    bool hasFans() const { return !m_fans.empty(); }

    // No shape and no fans: nothing visible.
    bool isEmpty() const { return !m_shape && m_fans.empty(); }
    void clear()
    {
        m_shape.reset();
        m_fans.clear();
    }

    // The last fan when it is still empty, else a new empty one at the end.
    Fan& nextEmptyFan()
    {
        if (m_fans.empty() || !m_fans.back().empty())
            m_fans.pushBack(Fan());
        return m_fans.back();
    }
    void dropTrailingEmptyFan()
    {
        if (!m_fans.empty() && m_fans.back().empty())
            m_fans.popBack();
    }

    // The rectangle, and the same rectangle as one fan for code that only knows fans.
    void setRect(const R& rect)
    {
        setShape(rect);
        m_fans.clear();
        Fan& fan = m_fans.pushBack(Fan());
        fan.reserve(4);
        fan.pushBack(makePoint(rect.minX(), rect.minY()));
        fan.pushBack(makePoint(rect.maxX(), rect.minY()));
        fan.pushBack(makePoint(rect.maxX(), rect.maxY()));
        fan.pushBack(makePoint(rect.minX(), rect.maxY()));
    }

    // The rectangle survives only a matrix without rotation or skew; the fans always follow.
    void transform(const Matrix3x3& m)
    {
        if (m_shape) {
            if (m.m1 == 0.0f && m.m3 == 0.0f) {
                R& r = *m_shape;
                r = R{r.x * m.m0 + m.m2, r.y * m.m4 + m.m5, r.width * m.m0, r.height * m.m4};
            } else {
                m_shape.reset();
            }
        }
        for (Fan& fan : m_fans)
            for (P& point : fan)
                m.transformPoint(point.x, point.y);
    }

    // The part of top that added also covers, as a new shape.
    static std::shared_ptr<Fans_t> intersect(const Fans_t& top, const Fans_t& added)
    {
        auto result = std::make_shared<Fans_t>();
        if (top.m_fans.empty() || added.m_fans.empty())
            return result;
        if (top.m_shape && added.m_shape) {
            result->setRect(R::intersection(*top.m_shape, *added.m_shape));
            // Disjoint rectangles leave a negative size. Its fan would span the gap between
            // them, and a later intersection would read the rectangle as that gap: keep the
            // rectangle but no fans, so the shape shows nothing and stays empty when nested.
            if (result->m_shape->width < 0 || result->m_shape->height < 0)
                result->m_fans.clear();
            return result;
        }
        for (const Fan& addedFan : added.m_fans) {
            for (int i = 1; i + 1 < addedFan.size(); ++i) {
                const std::array<P, 3> pTri{addedFan[0], addedFan[i], addedFan[i + 1]};
                for (const Fan& topFan : top.m_fans) {
                    for (int j = 1; j + 1 < topFan.size(); ++j) {
                        const std::array<P, 3> qTri{topFan[0], topFan[j], topFan[j + 1]};
                        intersectTriangles(std::span<const P, 3>(pTri), std::span<const P, 3>(qTri),
                                           result->nextEmptyFan());
                    }
                }
            }
        }
        result->dropTrailingEmptyFan();
        return result;
    }

private:
    static P makePoint(float x, float y)
    {
        P p;
        p.x = x;
        p.y = y;
        return p;
    }

    std::unique_ptr<R> m_shape;
    OvVector<Fan> m_fans;
};

using ClipShape = Fans_t<PointF, RectF>;

} // namespace Ovra
