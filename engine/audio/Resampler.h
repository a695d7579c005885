#pragma once
// The one place where pitch happens. SDL_mixer plays chunks only at their own speed, so every
// sound goes through this resampler: it reads the clip at `step` source frames per output frame
// (pitch times the clip's rate over the device's rate) with linear interpolation and adds the
// result into a float stereo mix. Pure and allocation-free: the audio thread calls it.

#include <cstddef>
#include <cstdint>

namespace eng {

struct ResampleInput {
    const std::int16_t* samples = nullptr;  // interleaved
    std::size_t frames = 0;
    int channels = 1;                       // 1 (played on both sides) or 2
};

// What carries over from one call to the next.
struct ResampleState {
    double position = 0.0;  // in source frames
    float gain = 1.0f;      // the gain reached at the end of the last call
};

// Adds up to outFrames frames into outStereo (interleaved left, right; full scale is 1.0), moving
// the gain linearly from state.gain to targetGain over the first rampFrames frames so volume
// changes do not click. A looping input wraps, and the frame after its last is its first, so a
// loop has no seam. Returns the frames written: outFrames, or fewer when a non-looping input ends.
int ResampleAdd(const ResampleInput& input, double step, bool loop, float targetGain, int rampFrames,
                ResampleState& state, float* outStereo, int outFrames);

}  // namespace eng
