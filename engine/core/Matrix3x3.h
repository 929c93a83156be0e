// Matrix3x3: the engine's 2-D affine transform, stored row by row (m0..m8) and applied to
// column vectors, so in A * B the factor B applies first. y points down; rotations are
// radians, skews shear factors.
#pragma once

#include "core/Point.h"

namespace Ovra {

class Matrix3x3
{
public:
    float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
    float m3 = 0.0f, m4 = 1.0f, m5 = 0.0f;
    float m6 = 0.0f, m7 = 0.0f, m8 = 1.0f;

    // Stands in for 1/0 when a transform's inverse is built from a zero scale or singular skew.
    static constexpr float kLargest = 3.4028235e38f;

    static const Matrix3x3 Identity;

    Matrix3x3() = default;
    // The diagonal matrix diag(a, b, c).
    constexpr Matrix3x3(float a, float b, float c) : m0(a), m4(b), m8(c) {}

    void setIdentity() { *this = Identity; }

    Matrix3x3& operator*=(const Matrix3x3& other);
    Matrix3x3 operator*(const Matrix3x3& other) const;

    // Local-to-parent: a local point q maps to R(rotation) S(scale) K(skew) (q - pivot) + pivot + (x, y).
    void setTransform(const PointF& pivot, float x, float y, float rotation, float scaleX, float scaleY,
                      float skewX, float skewY);
    // Parent-to-local, built from the same values without inverting a matrix. Every division
    // by an exact zero gives kLargest, and no element is ever infinite.
    void setInverseTransform(const PointF& pivot, float x, float y, float rotation, float scaleX,
                             float scaleY, float skewX, float skewY);

    PointF transformPoint(const PointF& p) const { return {m0 * p.x + m1 * p.y + m2, m3 * p.x + m4 * p.y + m5}; }
    void transformPoint(float& x, float& y) const
    {
        const float nx = m0 * x + m1 * y + m2;
        y = m3 * x + m4 * y + m5;
        x = nx;
    }

    bool operator==(const Matrix3x3& o) const
    {
        return m0 == o.m0 && m1 == o.m1 && m2 == o.m2 && m3 == o.m3 && m4 == o.m4 && m5 == o.m5 &&
               m6 == o.m6 && m7 == o.m7 && m8 == o.m8;
    }
    bool operator!=(const Matrix3x3& o) const { return !(*this == o); }
};

inline constexpr Matrix3x3 Matrix3x3::Identity{};

} // namespace Ovra
