/*
 * Mixes one block of one voice: the loop turns a fractional source position into two neighbouring
 * frames, blends them, applies the ramped gain and adds to the output. Position and gain are read
 * from the state at entry and written back at exit, so consecutive blocks join up.
 */
#include "engine/audio/Resampler.h"

#include <cmath>

namespace eng {

int ResampleAdd(const ResampleInput& input, double step, bool loop, float targetGain, int rampFrames,
                ResampleState& state, float* outStereo, int outFrames) {
    const std::size_t frames = input.frames;
    // The negated test also rejects a NaN step; the state stays untouched.
    if (!input.samples || frames == 0 || input.channels < 1 || !(step > 0.0)) return 0;
    const auto length = static_cast<double>(frames);
    const int channels = input.channels;
    const std::int16_t* s = input.samples;
    constexpr float kScale = 1.0f / 32768.0f;

    double pos = state.position;
    float gain = state.gain;
    const float gainStep = rampFrames > 0 ? (targetGain - gain) / static_cast<float>(rampFrames) : 0.0f;
    int ramp = rampFrames > 0 ? rampFrames : 0;
    if (ramp == 0) gain = targetGain;

    int written = 0;
    for (; written < outFrames; ++written) {
        if (pos >= length) {
            if (!loop) break;
            // A step can exceed the whole clip, so one subtraction may not do: length 3, position
            // 7.5 gives 1.5.
            pos = std::fmod(pos, length);
        }
        const auto i0 = static_cast<std::size_t>(pos);
        const auto frac = static_cast<float>(pos - static_cast<double>(i0));
        std::size_t i1 = i0 + 1;
        const bool hasNext = i1 < frames || loop;
        if (i1 >= frames) i1 = 0;

        if (ramp > 0) {
            gain += gainStep;
            // Drops the rounding error of the repeated additions.
            if (--ramp == 0) gain = targetGain;
        }
        const float g = gain * kScale;
        const std::int16_t* a = s + i0 * static_cast<std::size_t>(channels);
        const std::int16_t* b = s + i1 * static_cast<std::size_t>(channels);
        // A non-looping clip fades into silence over its last frame.
        const float left0 = a[0];
        const float left1 = hasNext ? b[0] : 0.0f;
        // Position 2.25 between samples 100 and 200 gives 125.
        const float left = left0 + (left1 - left0) * frac;
        float right = left;
        if (channels >= 2) {
            const float right0 = a[1];
            const float right1 = hasNext ? b[1] : 0.0f;
            right = right0 + (right1 - right0) * frac;
        }
        outStereo[2 * written] += left * g;
        outStereo[2 * written + 1] += right * g;
        pos += step;
    }
    // If the loop flag is cleared before the next call, an unwrapped position would end the clip
    // at once.
    if (loop && pos >= length) pos = std::fmod(pos, length);
    state.position = pos;
    // Partway through a ramp the next call goes on from here towards its own target.
    state.gain = ramp > 0 ? gain : targetGain;
    return written;
}

}  // namespace eng
