// Sound files made by tests: a tone of a known level and length, written in memory as WAV,
// Ogg Vorbis or FLAC by libsndfile; and the levels of rendered stereo.
#pragma once

#include <string>
#include <vector>

namespace Ovra::Testing {

enum class SoundFormat
{
    Wav,
    Ogg,
    Flac,
};

struct ToneSpec
{
    SoundFormat format = SoundFormat::Wav;
    int rate = 44100;
    int channels = 1;
    int frames = 22050;
    // Peak of the 441 Hz sine, 0..1, per channel (the second for a stereo file).
    float level = 0.5f;
    float secondLevel = 0.0f;
};

// The file's bytes; empty when libsndfile could not write it.
std::string makeToneFile(const ToneSpec& spec);

// Interleaved 16-bit frames as a stream's fill would hand them: a 441 Hz sine of that peak.
std::vector<short> makeTone(int rate, int frames, float level);

// Root mean square of the left and the right channel of interleaved stereo floats, from
// frame from on.
struct StereoLevels
{
    double left = 0;
    double right = 0;
    double both() const { return left + right; }
};
StereoLevels measureLevels(const std::vector<float>& stereo, int from = 0);

} // namespace Ovra::Testing
