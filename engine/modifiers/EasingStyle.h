// EasingStyle: the pair of curves a timed modifier blends over its progress, chosen by name
// from a description's "style" or by number from native code.
#pragma once

#include <string_view>

namespace Ovra {

class LuaVar;

using EasingCurve = float (*)(float x);

float easeLinear(float x);
float easeSquare(float x);
float easeFlat(float x);
// Starts at 0, dips to about -0.089 near 0.18 and reaches 1 at 1.
float easeBack(float x);

struct EasingStyle
{
    EasingCurve inCurve = &easeLinear;
    EasingCurve outCurve = &easeLinear;

    // The eased progress of a raw progress f (0 to 1): the in-curve fades out as the
    // mirrored out-curve fades in.
    float apply(float f) const { return eval(inCurve, f) * (1 - f) + f * (1 - eval(outCurve, 1 - f)); }
    // The same as f * (c[0] + f * (c[1] + f * (c[2] + f * c[3]))) when both curves are the
    // library's (linear, square, flat, back: polynomials all): true and c filled. False for any
    // other curve.
    bool asPolynomial(float (&c)[4]) const;

private:
    // The common curves are worked out here rather than called: timed modifiers ease every
    // frame.
    static float eval(EasingCurve curve, float x)
    {
        if (curve == &easeLinear)
            return x;
        if (curve == &easeSquare)
            return x * x;
        if (curve == &easeFlat)
            return 0;
        return curve(x);
    }
};

// By the description key "style": "easeInOut", "easeIn", "easeOut" or their all-lower-case
// forms, compared exactly; anything else is linear.
EasingStyle readEasingStyle(const LuaVar& desc);
// The same for a style name already read.
EasingStyle easingStyleNamed(std::string_view name);
// By number: 1 in-out, 2 in, 3 out, 4 to 8 the back curves; any other number is linear.
EasingStyle makeEasingStyle(int style);

} // namespace Ovra
