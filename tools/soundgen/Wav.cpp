/*
 * Builds the whole WAV image in memory, header first and then the samples, and writes it to disk
 * in one call. Success is an empty optional; a failed step returns a message that starts with the
 * path. WavFileBytes computes the size from the same header constant, so a caller can check the
 * finished file against it.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace soundgen {

namespace {

// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header; it must match what
// WriteWav emits.
constexpr std::uint32_t kHeaderBytes = 44;

// WAV is little-endian whatever the host is, so bytes are written one by one.
void PutU16(std::vector<char>& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::vector<char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
}

// The array type admits only four-character literals, and the terminating null is not copied.
void PutTag(std::vector<char>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

}  // namespace

std::uintmax_t WavFileBytes(const Clip& clip) {
    return kHeaderBytes + 2u * clip.samples.size();
}

std::optional<std::string> WriteWav(const std::filesystem::path& path, const Clip& clip) {
    const auto dataBytes = static_cast<std::uint32_t>(2u * clip.samples.size());
    const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
    std::vector<char> bytes;
    bytes.reserve(kHeaderBytes + dataBytes);
    PutTag(bytes, "RIFF");
    // The RIFF size excludes its own tag and size field: 1000 samples give 36 + 2000 = 2036.
    PutU32(bytes, kHeaderBytes - 8 + dataBytes);
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    PutU32(bytes, 16);
    PutU16(bytes, 1);  // PCM
    PutU16(bytes, 1);  // mono
    PutU32(bytes, rate);
    PutU32(bytes, rate * 2);  // bytes per second
    PutU16(bytes, 2);         // block align
    PutU16(bytes, 16);        // bits per sample
    PutTag(bytes, "data");
    PutU32(bytes, dataBytes);
    for (float v : clip.samples) {
        // Clamping first keeps the result within 16 bits. The scale is symmetric, so -1.0 becomes
        // -32767.
        const long q = std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        PutU16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }

    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        return path.string() + ": cannot create folder: " + ec.message();
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return path.string() + ": cannot open for writing";
    }
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        return path.string() + ": write failed";
    }
    return std::nullopt;
}

}  // namespace soundgen
