// The easing curves and styles.
#include "modifiers/EasingStyle.h"

#include "lua/LuaVar.h"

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
