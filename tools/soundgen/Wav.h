#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Dsp.h"

namespace soundgen {

// Writes the clip as a 16-bit PCM mono WAV file, creating missing folders. Samples outside
// [-1, 1] are clamped. Returns an error message on failure.
[[nodiscard]] std::optional<std::string> WriteWav(const std::filesystem::path& path, const Clip& clip);

// Size in bytes of the file WriteWav makes for this clip.
std::uintmax_t WavFileBytes(const Clip& clip);

}  // namespace soundgen
