// Matrix3x3 products and the transform builders.
#include "core/Matrix3x3.h"

#include <algorithm>
#include <cmath>

namespace Ovra {

// Multiplies 3x3 matrices and builds a 2-D transform or its inverse from pivot, position,
// rotation, scale and skew. The forward builder multiplies rotation, scale and skew out by hand,
// then sets the translation so that the pivot lands at pivot plus position. The inverse builder
// derives its six elements from the same parameters, first in float and again in double when a
// float result is not finite. Both leave the last row at 0, 0, 1.
Matrix3x3 Matrix3x3::operator*(const Matrix3x3& o) const
{
    Matrix3x3 r;
    r.m0 = m0 * o.m0 + m1 * o.m3 + m2 * o.m6;
    r.m1 = m0 * o.m1 + m1 * o.m4 + m2 * o.m7;
    r.m2 = m0 * o.m2 + m1 * o.m5 + m2 * o.m8;
    r.m3 = m3 * o.m0 + m4 * o.m3 + m5 * o.m6;
    r.m4 = m3 * o.m1 + m4 * o.m4 + m5 * o.m7;
    r.m5 = m3 * o.m2 + m4 * o.m5 + m5 * o.m8;
    r.m6 = m6 * o.m0 + m7 * o.m3 + m8 * o.m6;
    r.m7 = m6 * o.m1 + m7 * o.m4 + m8 * o.m7;
    r.m8 = m6 * o.m2 + m7 * o.m5 + m8 * o.m8;
    return r;
}

Matrix3x3& Matrix3x3::operator*=(const Matrix3x3& other)
{
    // Through a temporary, so that m *= m reads the old rows.
    *this = *this * other;
    return *this;
}

void Matrix3x3::setTransform(const PointF& pivot, float x, float y, float rotation, float scaleX,
                             float scaleY, float skewX, float skewY)
{
    float s = 0.0f;
    float c = 1.0f;
    if (rotation != 0.0f) {
        s = static_cast<float>(std::sin(static_cast<double>(rotation)));
        c = static_cast<float>(std::cos(static_cast<double>(rotation)));
    } else if (skewX == 0.0f && skewY == 0.0f && scaleX == 1.0f && scaleY == 1.0f) {
        *this = Identity;
        // Without rotation, skew or scale the pivot cancels out; leaving it out also avoids the
        // rounding of adding and subtracting it.
        m2 = x;
        m5 = y;
        return;
    }
    const float cSx = c * scaleX;
    const float minusSSy = -s * scaleY;
    const float cSy = c * scaleY;
    const float sSx = s * scaleX;
    m0 = cSx + minusSSy * skewY;
    m1 = cSx * skewX + minusSSy;
    m3 = sSx + cSy * skewY;
    m4 = sSx * skewX + cSy;
    // Solved from the condition that the pivot maps to pivot + (x, y). With scale 2, pivot.x 20
    // and x 5, m2 is 5 + 20 - 40 = -15, and 2 * 20 - 15 = 25.
    m2 = x + pivot.x - (m0 * pivot.x + m1 * pivot.y);
    m5 = y + pivot.y - (m3 * pivot.x + m4 * pivot.y);
    m6 = 0.0f;
    m7 = 0.0f;
    m8 = 1.0f;
}

namespace {

// Filled by position in setInverseTransform, so the order of the fields matters.
struct InverseArgs
{
    float px, py, x, y, rotation, sx, sy, kx, ky;
};

// The inverse in arithmetic type T. In float it follows the float rounding the transform
// builder uses; in double it is the fallback when a huge factor overflowed float.
template <typename T>
void buildInverse(const InverseArgs& a, T out[6])
{
    const T largest = static_cast<T>(Matrix3x3::kLargest);
    // A zero divisor gives the largest float, positive whatever the numerator's sign, so 0 / 0
    // makes no NaN here.
    auto quotient = [largest](T num, T den) { return den == 0 ? largest : static_cast<T>(num / den); };
    const T px = a.px, py = a.py, x = a.x, y = a.y, sx = a.sx, sy = a.sy, kx = a.kx, ky = a.ky;

    if (a.rotation == 0.0f && a.kx == 0.0f && a.ky == 0.0f) {
        if (a.sx == 1.0f && a.sy == 1.0f) {
            out[0] = 1, out[1] = 0, out[2] = -x;
            out[3] = 0, out[4] = 1, out[5] = -y;
            return;
        }
        // With scale 2, px 20 and x 5, u is 0.5 and the offset 20 - 0.5 * 25 = 7.5, which takes 25
        // back to 20.
        const T u = quotient(1, sx);
        const T v = quotient(1, sy);
        out[0] = u, out[1] = 0, out[2] = px - u * (px + x);
        out[3] = 0, out[4] = v, out[5] = py - v * (py + y);
        return;
    }

    // Determinant of the skew matrix. Skews of 2 and 0.5 make it 0, and cFactor then becomes the
    // largest float.
    const T det = static_cast<float>(1.0f - a.kx * a.ky);
    const T cFactor = quotient(1, det);
    if (a.rotation == 0.0f) {
        const T u = quotient(1, sx);
        const T v = quotient(1, sy);
        out[0] = cFactor * u;
        out[1] = -cFactor * kx * v;
        out[3] = -cFactor * ky * u;
        out[4] = cFactor * v;
        out[2] = px - (out[0] * (px + x) + out[1] * (py + y));
        out[5] = py - (out[3] * (px + x) + out[4] * (py + y));
        return;
    }

    // The negated angle turns back. Sine and cosine are rounded to float even when T is double, so
    // both passes work from the same values.
    const T s = static_cast<float>(std::sin(-static_cast<double>(a.rotation)));
    const T c = static_cast<float>(std::cos(-static_cast<double>(a.rotation)));
    const T sC = static_cast<T>(s * cFactor);
    const T qC = static_cast<T>(c * cFactor);
    const T e00 = quotient(qC, sx);
    const T e01 = quotient(-sC, sx);
    const T e10 = quotient(sC, sy);
    const T e11 = quotient(qC, sy);
    // Undoes the transform in reverse order: move back, rotate back, divide by the scale, then
    // unskew with -kx and -ky. The e terms already carry cFactor.
    const T tx = -(px + x);
    const T ty = -(py + y);
    const T u = e00 * tx + e01 * ty;
    const T v = e10 * tx + e11 * ty;
    out[0] = e00 - kx * e10;
    out[1] = e01 - kx * e11;
    out[3] = e10 - ky * e00;
    out[4] = e11 - ky * e01;
    out[2] = px + u - kx * v;
    out[5] = py + v - ky * u;
}

} // namespace

void Matrix3x3::setInverseTransform(const PointF& pivot, float x, float y, float rotation, float scaleX,
                                    float scaleY, float skewX, float skewY)
{
    const InverseArgs args{pivot.x, pivot.y, x, y, rotation, scaleX, scaleY, skewX, skewY};
    float f[6];
    buildInverse<float>(args, f);
    const bool finite = std::all_of(f, f + 6, [](float v) { return std::isfinite(v); });
    if (!finite) {
        // A zero or tiny scale overflowed float: redo it in double and saturate, so that later
        // products see the largest float instead of an infinity (and 0 * inf never makes NaN).
        double d[6];
        buildInverse<double>(args, d);
        // Clamped before the cast, because converting a double beyond float's range is undefined.
        for (int i = 0; i < 6; ++i)
            f[i] = std::isnan(d[i]) ? f[i] : static_cast<float>(std::clamp<double>(d[i], -kLargest, kLargest));
    }
    m0 = f[0], m1 = f[1], m2 = f[2];
    m3 = f[3], m4 = f[4], m5 = f[5];
    m6 = 0.0f, m7 = 0.0f, m8 = 1.0f;
}

} // namespace Ovra
