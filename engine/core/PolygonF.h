// PolygonF: a vertex list with a closed flag; the path of path animations, with its length,
// its segment count and its smoothing into a curve.
#pragma once

#include "core/OvVector.h"
#include "core/Vertex.h"

namespace Ovra {

class PolygonF
{
public:
    PolygonF() { m_vertices.reserve(8); }

    OvVector<Vertex>& vertices() { return m_vertices; }
    const OvVector<Vertex>& vertices() const { return m_vertices; }
    int size() const { return m_vertices.size(); }
    const Vertex& vertex(int i) const { return m_vertices[i]; }

    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }

    // Appends a white vertex at (x, y) with texture coordinates 0.
    void addVertex(float x, float y);

    // The vertex count when closed, one less when open (never below 0).
    int segmentCount() const;
    // The sum of the segment lengths, in float; 0 without segments.
    float length() const;

    // Replaces target's vertices by a curve through source's vertices first..last (indices
    // taken modulo the count): steps - 1 cubic Hermite points between each two of them, whose
    // tangent at a vertex is its next neighbour minus its previous one; with sharp, the tangents
    // at the two ends are zero. source and target may be the same polygon. A closed source walks
    // round through its first vertex when last is below first, and all the way round when they
    // are equal; an open one then keeps only vertex first.
    static void smooth(const PolygonF& source, PolygonF& target, int first, int last, int steps, bool sharp);

private:
    OvVector<Vertex> m_vertices;
    bool m_closed = true;
};

} // namespace Ovra
