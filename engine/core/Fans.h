// Fans_t: a shape given as a shape record R (a rectangle, or a quad for clipped geometry)
// and/or a list of triangle fans of points P. Fan p0..p(n-1) stands for the triangles
// (p0, pk, pk+1); fans of fewer than 3 points stand for nothing, and so does an empty shape.
// A shape that is cleared, set or assigned again keeps its storage, so a clip stack or a clip
// result reused every frame stops allocating once it has seen its largest shape.
#pragma once

#include "core/Geometry.h"
#include "core/Matrix3x3.h"
#include "core/OvVector.h"
#include "core/Point.h"
#include "core/PoolPoisoning.h"
#include "core/Rectangle.h"

#include <array>
#include <memory>
#include <optional>

namespace Ovra {

template <typename P, typename R> class Fans_t
{
public:
    using Fan = OvVector<P>;

    Fans_t() = default;
    Fans_t(const Fans_t& other) : m_shape(other.m_shape), m_fans(other.m_fans) {}
    // Reuses this shape's storage: assigning shapes of the same make allocates nothing.
    Fans_t& operator=(const Fans_t& other)
    {
        if (this != &other) {
            m_shape = other.m_shape;
            recycleFans();
            for (const Fan& fan : other.m_fans) {
                Fan& copy = appendFan();
                for (const P& point : fan)
                    copy.pushBack(point);
            }
        }
        return *this;
    }
    Fans_t(Fans_t&&) noexcept = default;
    Fans_t& operator=(Fans_t&&) noexcept = default;

    R* shape() { return m_shape ? &*m_shape : nullptr; }
    const R* shape() const { return m_shape ? &*m_shape : nullptr; }
    bool hasShape() const { return m_shape.has_value(); }
    void setShape(const R& shape) { m_shape = shape; }
    void dropShape() { m_shape.reset(); }

    OvVector<Fan>& fans() { return m_fans; }
    const OvVector<Fan>& fans() const { return m_fans; }
    bool hasFans() const { return !m_fans.empty(); }

    // No shape and no fans: nothing visible.
    bool isEmpty() const { return !m_shape && m_fans.empty(); }
    // Fans dropped here, by setRect or by an assignment keep their storage for the next ones.
    void clear()
    {
        m_shape.reset();
        recycleFans();
    }

    // The last fan when it is still empty, else a new empty one at the end.
    Fan& nextEmptyFan()
    {
        if (m_fans.empty() || !m_fans.back().empty())
            return appendFan();
        return m_fans.back();
    }
    void dropTrailingEmptyFan()
    {
        if (!m_fans.empty() && m_fans.back().empty()) {
            poisonSpare(m_fans.back());
            m_spareFans.pushBack(std::move(m_fans.back()));
            m_fans.popBack();
        }
    }

    // The rectangle, and the same rectangle as one fan for code that only knows fans.
    void setRect(const R& rect)
    {
        setShape(rect);
        recycleFans();
        Fan& fan = appendFan();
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

    // The part of top that added also covers, written into result (neither of the two), whose
    // storage is reused.
    static void intersect(const Fans_t& top, const Fans_t& added, Fans_t& result)
    {
        result.clear();
        if (top.m_fans.empty() || added.m_fans.empty())
            return;
        if (top.m_shape && added.m_shape) {
            result.setRect(R::intersection(*top.m_shape, *added.m_shape));
            // Disjoint rectangles leave a negative size. Its fan would span the gap between
            // them, and a later intersection would read the rectangle as that gap: keep the
            // rectangle but no fans, so the shape shows nothing and stays empty when nested.
            if (result.m_shape->width < 0 || result.m_shape->height < 0)
                result.recycleFans();
            return;
        }
        for (const Fan& addedFan : added.m_fans) {
            for (int i = 1; i + 1 < addedFan.size(); ++i) {
                const std::array<P, 3> pTri{addedFan[0], addedFan[i], addedFan[i + 1]};
                for (const Fan& topFan : top.m_fans) {
                    for (int j = 1; j + 1 < topFan.size(); ++j) {
                        const std::array<P, 3> qTri{topFan[0], topFan[j], topFan[j + 1]};
                        intersectTriangles(std::span<const P, 3>(pTri), std::span<const P, 3>(qTri),
                                           result.nextEmptyFan());
                    }
                }
            }
        }
        result.dropTrailingEmptyFan();
    }
    // The same as a new shape.
    static std::shared_ptr<Fans_t> intersect(const Fans_t& top, const Fans_t& added)
    {
        auto result = std::make_shared<Fans_t>();
        intersect(top, added, *result);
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

    // Moves every fan, emptied, to the spares; appendFan hands them out in the same order.
    void recycleFans()
    {
        for (int i = m_fans.size() - 1; i >= 0; --i) {
            m_fans[i].clear();
            poisonSpare(m_fans[i]);
            m_spareFans.pushBack(std::move(m_fans[i]));
        }
        m_fans.clear();
    }
    // An empty fan at the end, with a spare's storage when there is one. Room for every fan
    // among the spares is made when a fan is new, so recycling itself never allocates.
    Fan& appendFan()
    {
        if (m_spareFans.empty()) {
            Fan& fan = m_fans.pushBack(Fan());
            m_spareFans.reserve(m_fans.capacity());
            return fan;
        }
        Fan& fan = m_fans.pushBack(std::move(m_spareFans.back()));
        m_spareFans.popBack();
        unpoisonPooledMemory(fan.data(), static_cast<std::size_t>(fan.capacity()) * sizeof(P));
        return fan;
    }
    // A spare's storage holds nothing until it is handed out: a point of a fan kept past a
    // clear or an assignment is caught when used (under the address sanitizer).
    static void poisonSpare(const Fan& fan)
    {
        poisonPooledMemory(fan.data(), static_cast<std::size_t>(fan.capacity()) * sizeof(P));
    }

    std::optional<R> m_shape;
    OvVector<Fan> m_fans;
    // Emptied fans whose storage the next fans take.
    OvVector<Fan> m_spareFans;
};

using ClipShape = Fans_t<PointF, RectF>;

} // namespace Ovra
