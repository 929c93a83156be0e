// The easing curves and styles.
#include "modifiers/EasingStyle.h"

#include "lua/LuaVar.h"

#include <array>
#include <cstddef>

namespace Ovra {

float easeLinear(float x)
{
    return x;
}

float easeSquare(float x)
{
    return x * x;
}

float easeFlat(float)
{
    return 0;
}

float easeBack(float x)
{
    return 3 * x * x - x * x * x - x;
}

namespace {

// A polynomial of degree 4 at most, coefficients from x^0 up.
using Polynomial = std::array<double, 5>;

bool curvePolynomial(EasingCurve curve, Polynomial& p)
{
    p = {};
    if (curve == &easeLinear)
        p[1] = 1;
    else if (curve == &easeSquare)
        p[2] = 1;
    else if (curve == &easeBack)
        p = {0, -1, 3, -1, 0};
    else if (curve != &easeFlat)
        return false;
    return true;
}

Polynomial timesOneMinusX(const Polynomial& p)
{
    Polynomial r{};
    for (std::size_t k = 0; k < r.size(); ++k)
        r[k] = p[k] - (k > 0 ? p[k - 1] : 0);
    return r;
}

// p(1 - x), by Horner's rule on the polynomial 1 - x.
Polynomial ofOneMinusX(const Polynomial& p)
{
    Polynomial r{};
    for (std::size_t k = p.size(); k-- > 0;) {
        r = timesOneMinusX(r);
        r[0] += p[k];
    }
    return r;
}

} // namespace

bool EasingStyle::asPolynomial(float (&c)[4]) const
{
    Polynomial in;
    Polynomial out;
    if (!curvePolynomial(inCurve, in) || !curvePolynomial(outCurve, out))
        return false;
    // in(f) (1 - f) + f (1 - out(1 - f)): the curves are at most cubic, the sum quartic.
    const Polynomial first = timesOneMinusX(in);
    Polynomial second = ofOneMinusX(out);
    for (double& k : second)
        k = -k;
    second[0] += 1;
    if (first[0] != 0 || second[4] != 0)
        return false;
    // The whole sum has no constant term; coefficient k + 1 goes to c[k].
    for (int k = 0; k < 4; ++k)
        c[k] = static_cast<float>(first[k + 1] + second[k]);
    return true;
}

EasingStyle readEasingStyle(const LuaVar& desc)
{
    utf8string style;
    return desc.readString("style", style) ? easingStyleNamed(style.bytes()) : EasingStyle();
}

EasingStyle easingStyleNamed(std::string_view name)
{
    struct Named
    {
        std::string_view name;
        int style;
    };
    static const Named names[] = {{"easeInOut", 1}, {"easeinout", 1}, {"easeIn", 2},
                                  {"easein", 2},    {"easeOut", 3},   {"easeout", 3}};
    for (const Named& entry : names) {
        if (name == entry.name)
            return makeEasingStyle(entry.style);
    }
    return EasingStyle();
}

EasingStyle makeEasingStyle(int style)
{
    static const EasingStyle styles[] = {
        {&easeSquare, &easeSquare}, {&easeFlat, &easeLinear}, {&easeLinear, &easeFlat},
        {&easeBack, &easeLinear},   {&easeLinear, &easeBack}, {&easeBack, &easeBack},
        {&easeBack, &easeFlat},     {&easeFlat, &easeBack},
    };
    if (style < 1 || style > 8)
        return EasingStyle();
    return styles[style - 1];
}

} // namespace Ovra
