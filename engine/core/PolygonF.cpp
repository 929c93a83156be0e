// PolygonF length and smoothing.
#include "core/PolygonF.h"

#include <cmath>

namespace Ovra {

// Builds a vertex path, measures it and turns it into a curve. segmentCount decides whether the
// last vertex joins the first, and length follows it. smooth gathers its points in a local vector
// and stores them at the end, since source and target may share their vertices.
void PolygonF::addVertex(float x, float y)
{
    Vertex& v = m_vertices.pushBack(Vertex());
    v.x = x;
    v.y = y;
}

int PolygonF::segmentCount() const
{
    const int n = m_vertices.size();
    if (m_closed)
        return n;
    return n > 0 ? n - 1 : 0;
}

float PolygonF::length() const
{
    const int n = m_vertices.size();
    float total = 0.0f;
    for (int i = 0, segments = segmentCount(); i < segments; ++i) {
        const Vertex& a = m_vertices[i];
        // The modulo matters only for the closing segment; with n = 0 the loop never runs, so
        // nothing divides by zero.
        const Vertex& b = m_vertices[(i + 1) % n];
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        total += std::sqrt(dx * dx + dy * dy);
    }
    return total;
}

namespace {

// Gives p0 at f = 0 and p1 at f = 1, with slopes m0 and m1 there.
double hermite(double p0, double p1, double m0, double m1, double f)
{
    return (2 * p0 - 2 * p1 + m0 + m1) * f * f * f + (3 * p1 - 3 * p0 - 2 * m0 - m1) * f * f + m0 * f + p0;
}

} // namespace

void PolygonF::smooth(const PolygonF& source, PolygonF& target, int first, int last, int steps, bool sharp)
{
    const OvVector<Vertex>& s = source.m_vertices;
    const int n = s.size();
    OvVector<Vertex> curve;
    if (n > 0) {
        const int a = first < 0 ? 0 : first;
        const int b = last > n - 1 ? n - 1 : last;
        // A remainder can be negative in C++, hence the added n: with n = 4, index -1 becomes 3.
        auto at = [&](int i) -> const Vertex& { return s[((i % n) + n) % n]; };
        int segments = 0;
        // With n = 4, going from 3 to 1 gives 2 segments, and a equal to b gives 4.
        if (source.m_closed)
            segments = ((b - a - 1) % n + n) % n + 1;
        else if (b > a)
            segments = b - a;

        curve.reserve(segments * (steps > 1 ? steps : 1) + 1);
        curve.pushBack(at(a));
        for (int i = 0; i < segments; ++i) {
            const int o = a + i;
            const int e = o + 1;
            const Vertex& p0 = at(o);
            const Vertex& p1 = at(e);
            double m0x = 0, m0y = 0, m1x = 0, m1y = 0;
            if (!(sharp && i == 0)) {
                m0x = static_cast<double>(p1.x) - at(o - 1).x;
                m0y = static_cast<double>(p1.y) - at(o - 1).y;
            }
            if (!(sharp && i == segments - 1)) {
                m1x = static_cast<double>(at(e + 1).x) - p0.x;
                m1y = static_cast<double>(at(e + 1).y) - p0.y;
            }
            for (int k = 1; k < steps; ++k) {
                const double f = static_cast<double>(k) / steps;
                Vertex& v = curve.pushBack(Vertex());
                v.x = static_cast<float>(hermite(p0.x, p1.x, m0x, m1x, f));
                v.y = static_cast<float>(hermite(p0.y, p1.y, m0y, m1y, f));
            }
            // Pushing the source vertex itself keeps its exact position and its other fields.
            curve.pushBack(p1);
        }
    }
    target.m_vertices = std::move(curve);
    target.m_closed = source.m_closed;
}

} // namespace Ovra
