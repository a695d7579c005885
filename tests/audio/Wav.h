#pragma once
// Tiny PCM WAV files for tests, written by hand so the loader is checked against the format itself.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace crest_test {

inline void PutLE(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Interleaved 16-bit samples.
inline std::string WavBytes(const std::vector<std::int16_t>& samples, int channels, int rate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    PutLE(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, static_cast<std::uint32_t>(channels), 2);
    PutLE(out, static_cast<std::uint32_t>(rate), 4);
    PutLE(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    PutLE(out, static_cast<std::uint32_t>(channels * 2), 2);
    PutLE(out, 16, 2);
    out += "data";
    PutLE(out, dataBytes, 4);
    for (std::int16_t s : samples) PutLE(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// A mono sine with a whole number of periods, so it loops without a seam.
inline std::vector<std::int16_t> Sine(int periodFrames, int periods, double amplitude = 0.5) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(periodFrames * periods));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(std::lrint(amplitude * 32767.0 * std::sin(2.0 * M_PI * static_cast<double>(i) / periodFrames)));
    return s;
}

// Mean distance in frames between upward zero crossings of the left channel.
inline double MeasuredPeriod(const float* stereo, int frames) {
    int first = -1, last = -1, crossings = 0;
    for (int i = 1; i < frames; ++i) {
        if (stereo[2 * (i - 1)] < 0.0f && stereo[2 * i] >= 0.0f) {
            if (first < 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings > 1 ? static_cast<double>(last - first) / (crossings - 1) : 0.0;
}

}  // namespace crest_test
