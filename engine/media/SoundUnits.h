// The sound classes' floats turned into the audio kit's integers, and clamps that hold for any
// float a script or description may give (NaN included).
#pragma once

namespace Ovra {

// The frequency range every channel is held to, Hz.
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 705600;

// value held to low..high; NaN gives low, and high wins when the bounds cross.
inline float clampSoundValue(float value, float low, float high)
{
    if (!(value >= low))
        value = low;
    if (value > high)
        value = high;
    return value;
}

// A volume or pan value for the kit: truncated and held to 0..255 (NaN gives 0).
inline int toKitLevel(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<int>(value);
}

// A frequency for the kit: truncated, then 100 Hz at most down and 705600 Hz at most up (NaN
// gives the lowest).
inline int toKitFrequency(double hz)
{
    if (!(hz > kMinFrequency))
        return kMinFrequency;
    if (hz > kMaxFrequency)
        return kMaxFrequency;
    return static_cast<int>(hz);
}

} // namespace Ovra
