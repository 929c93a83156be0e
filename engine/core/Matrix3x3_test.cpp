// Matrix products and the transform builders.
#include "core/Matrix3x3.h"

#include <gtest/gtest.h>
#include <cmath>
#include <random>

using namespace Ovra;

namespace {

// Checks matrix products and both transform builders on points worked out by hand, on random
// parameters and on degenerate ones. TransformArgs bundles one parameter set, so that the forward
// and the inverse builder receive the same values. The random test multiplies the two results in
// both orders and expects the identity. The zero-scale test expects the inverse to saturate at the
// largest float and stay finite.
struct TransformArgs
{
    PointF pivot;
    float x, y, rotation, scaleX, scaleY, skewX, skewY;
};

Matrix3x3 forward(const TransformArgs& a)
{
    Matrix3x3 m;
    m.setTransform(a.pivot, a.x, a.y, a.rotation, a.scaleX, a.scaleY, a.skewX, a.skewY);
    return m;
}

Matrix3x3 inverse(const TransformArgs& a)
{
    Matrix3x3 m;
    m.setInverseTransform(a.pivot, a.x, a.y, a.rotation, a.scaleX, a.scaleY, a.skewX, a.skewY);
    return m;
}

bool allFinite(const Matrix3x3& m)
{
    const float e[] = {m.m0, m.m1, m.m2, m.m3, m.m4, m.m5, m.m6, m.m7, m.m8};
    for (float v : e)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

TEST(Matrix3x3, FreshMatrixIsIdentityAndDiagonalBuilds)
{
    EXPECT_EQ(Matrix3x3(), Matrix3x3::Identity);
    const Matrix3x3 d(2, 3, 1);
    EXPECT_EQ(d.m0, 2.0f);
    EXPECT_EQ(d.m4, 3.0f);
    EXPECT_EQ(d.m8, 1.0f);
    EXPECT_EQ(d.m1 + d.m2 + d.m3 + d.m5 + d.m6 + d.m7, 0.0f);
    Matrix3x3 m = d;
    m.setIdentity();
    EXPECT_EQ(m, Matrix3x3::Identity);
}

TEST(Matrix3x3, ProductAppliesTheRightFactorFirst)
{
    Matrix3x3 translate;
    translate.m2 = 10;
    const Matrix3x3 scale(2, 2, 1);
    // (1, 1) scales to (2, 2) and moves by 10 to (12, 2). In the other order it moves to (11, 1)
    // and scales to (22, 2).
    const PointF p = (translate * scale).transformPoint({1, 1});
    EXPECT_EQ(p, (PointF{12, 2})) << "scaled, then moved";
    Matrix3x3 m = scale;
    m *= translate;
    EXPECT_EQ(m.transformPoint({1, 1}), (PointF{22, 2})) << "moved, then scaled";
    m = translate;
    m *= m;
    EXPECT_EQ(m.m2, 20.0f) << "squaring in place reads the old rows";
}

TEST(Matrix3x3, IdentityParametersGiveTranslationWhateverThePivot)
{
    // Exact equality can be asked for because these parameters take the shortcut in both builders,
    // where the pivot never enters the arithmetic.
    const Matrix3x3 m = forward({{123, -45}, 7, 9, 0, 1, 1, 0, 0});
    Matrix3x3 expected;
    expected.m2 = 7;
    expected.m5 = 9;
    EXPECT_EQ(m, expected);
    Matrix3x3 inv = inverse({{123, -45}, 7, 9, 0, 1, 1, 0, 0});
    expected.m2 = -7;
    expected.m5 = -9;
    EXPECT_EQ(inv, expected);
}

TEST(Matrix3x3, ScaleKeepsThePivotInPlace)
{
    const TransformArgs args{{20, 10}, 5, 6, 0, 2, 2, 0, 0};
    // The pivot moves just by the position (5, 6), to (25, 16). The next point lies 1 to its right
    // and, at scale 2, lands 2 to the right of it.
    const PointF p = forward(args).transformPoint(args.pivot);
    EXPECT_EQ(p, (PointF{25, 16}));
    EXPECT_EQ(forward(args).transformPoint({21, 10}), (PointF{27, 16}));
}

TEST(Matrix3x3, SkewsAreShearFactors)
{
    // skewX adds 0.5 * 10 = 5 to x in proportion to y; skewY does the same to y in proportion to
    // x.
    EXPECT_EQ(forward({{}, 0, 0, 0, 1, 1, 0.5f, 0}).transformPoint({0, 10}), (PointF{5, 10}));
    EXPECT_EQ(forward({{}, 0, 0, 0, 1, 1, 0, 0.5f}).transformPoint({10, 0}), (PointF{10, 5}));
}

TEST(Matrix3x3, RotationTurnsTowardsYDown)
{
    // A positive quarter turn takes the x axis to the y axis. The angle is rounded to float, so
    // its cosine is not exactly 0 and the checks need a tolerance.
    const PointF p = forward({{}, 0, 0, static_cast<float>(M_PI / 2), 1, 1, 0, 0}).transformPoint({1, 0});
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    // Scale, then skew order: R * S * K.
    const PointF q = forward({{}, 0, 0, static_cast<float>(M_PI), 2, 3, 0.5f, 0}).transformPoint({0, 2});
    // The skew makes (0, 2) into (1, 2), the scale (2, 6) and the half turn (-2, -6). Scaling
    // before skewing would give an x of -3.
    EXPECT_NEAR(q.x, -2.0f, 1e-5f);
    EXPECT_NEAR(q.y, -6.0f, 1e-5f);
}

TEST(Matrix3x3, InverseUndoesTheTransformOverRandomParameters)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Magnitudes run from 0.1 to 5 with a random sign, so mirrored axes are covered, while scales
    // near zero, whose inverse grows too large for the tolerances below, stay out.
    auto nonZeroScale = [&] {
        const float s = 0.1f + 4.9f * std::fabs(unit(rng));
        return unit(rng) < 0 ? -s : s;
    };
    for (int i = 0; i < 2000; ++i) {
        // Every branch of the inverse builder: rotation or not, skew or not, unit scale or not.
        const int shape = i % 4;
        // Shapes 1 and 3 skew, shapes 2 and 3 rotate, and shape 0 does neither, with unit scale
        // when i is a multiple of 8. Skews within 0.9 keep the determinant 1 - skewX * skewY at
        // about 0.19 or more, away from singular.
        TransformArgs a{{500 * unit(rng), 500 * unit(rng)},
                        1000 * unit(rng),
                        1000 * unit(rng),
                        shape >= 2 ? 10 * unit(rng) : 0.0f,
                        shape == 0 && i % 8 == 0 ? 1.0f : nonZeroScale(),
                        shape == 0 && i % 8 == 0 ? 1.0f : nonZeroScale(),
                        shape == 1 || shape == 3 ? 0.9f * unit(rng) : 0.0f,
                        shape == 1 || shape == 3 ? 0.9f * unit(rng) : 0.0f};
        const Matrix3x3 both[] = {forward(a) * inverse(a), inverse(a) * forward(a)};
        for (const Matrix3x3& m : both) {
            ASSERT_NEAR(m.m0, 1.0f, 1e-4f) << i;
            ASSERT_NEAR(m.m1, 0.0f, 1e-4f) << i;
            ASSERT_NEAR(m.m3, 0.0f, 1e-4f) << i;
            ASSERT_NEAR(m.m4, 1.0f, 1e-4f) << i;
            // Translations are differences of values up to about 1e4: float keeps ~1e-3 of them.
            ASSERT_NEAR(m.m2, 0.0f, 0.05f) << i;
            ASSERT_NEAR(m.m5, 0.0f, 0.05f) << i;
            ASSERT_EQ(m.m6, 0.0f);
            ASSERT_EQ(m.m7, 0.0f);
            ASSERT_EQ(m.m8, 1.0f);
        }
    }
}

TEST(Matrix3x3, ZeroScaleGivesTheLargestFloatNeverInfinity)
{
    // Scale 0 turns 1 / scale into kLargest, and 3 - kLargest * 3 overflows float, so this case
    // goes through the second pass in double.
    const Matrix3x3 m = inverse({{3, 4}, 0, 0, 0, 0, 2, 0, 0});
    EXPECT_EQ(m.m0, Matrix3x3::kLargest);
    EXPECT_EQ(m.m4, 0.5f);
    EXPECT_TRUE(allFinite(m));

    const Matrix3x3 moved = inverse({{3, 4}, 100, -50, 0, 0, 0, 0, 0});
    EXPECT_EQ(moved.m0, Matrix3x3::kLargest);
    EXPECT_EQ(moved.m4, Matrix3x3::kLargest);
    EXPECT_TRUE(allFinite(moved)) << "huge products saturate";
    // The signs follow the offsets: 3 - kLargest * 103 saturates downwards, while 4 - kLargest *
    // (4 - 50) saturates upwards.
    EXPECT_EQ(moved.m2, -Matrix3x3::kLargest);
    EXPECT_EQ(moved.m5, Matrix3x3::kLargest);

    // Rotated, skewed, singular skew, denormal scale: always finite and NaN-free.
    const TransformArgs degenerate[] = {{{3, 4}, 10, 20, 0.7f, 0, 1, 0, 0},
                                        {{3, 4}, 10, 20, 0.7f, 0, 0, 0.3f, 0.2f},
                                        {{3, 4}, 10, 20, 0, 1, 1, 2, 0.5f},
                                        {{3, 4}, 10, 20, 1.2f, 1, 1, 2, 0.5f},
                                        {{3, 4}, 10, 20, 0, 1e-39f, 1, 0, 0},
                                        {{3, 4}, 10, 20, 0.3f, 1e-39f, 1, 0.1f, 0}};
    // A scale need not be zero to overflow: 1 / 1e-39 is about 1e39, above the largest float of
    // about 3.4e38.
    for (const auto& a : degenerate)
        EXPECT_TRUE(allFinite(inverse(a))) << a.rotation << " " << a.scaleX << " " << a.skewX;

    const Matrix3x3 rotated = inverse({{0, 0}, 0, 0, 0.5f, 0, 1, 0, 0});
    EXPECT_EQ(rotated.m0, Matrix3x3::kLargest) << "positive, whatever the numerator's sign";
    EXPECT_EQ(rotated.m1, Matrix3x3::kLargest);
}
