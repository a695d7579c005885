#pragma once
// Decoded samples of a clip, as the mixer reads them. Clips keep their own rate and channel count;
// the mixer converts both while it plays.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

struct AudioClipData {
    std::vector<std::int16_t> samples;  // interleaved frames
    int channels = 1;                   // 1 or 2
    int sampleRate = 44100;

    std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

}  // namespace eng
