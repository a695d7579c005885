#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioClipData.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace eng {
namespace {

struct Cached {
    AudioClipRef clip;
    bool samplesSkipped = false;  // loaded while nothing was mixed: decoded once something is
};

std::unordered_map<std::string, Cached>& Cache() {
    static std::unordered_map<std::string, Cached> cache;
    return cache;
}

// SDL reads WAV without a device, so headless runs get the same samples as a real one.
std::shared_ptr<AudioClipData> DecodeWav(const std::filesystem::path& file, std::string& why) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length)) {
        why = SDL_GetError();
        return nullptr;
    }
    const int channels = spec.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                          spec.freq) < 0) {
        why = SDL_GetError();
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    auto data = std::make_shared<AudioClipData>();
    data->channels = channels;
    data->sampleRate = spec.freq;
    // A WAV of no samples is a valid, silent clip; memcpy must not see its null buffer.
    if (!cvt.needed || length == 0) {
        data->samples.resize(length / sizeof(std::int16_t));
        if (!data->samples.empty()) std::memcpy(data->samples.data(), buffer, data->samples.size() * sizeof(std::int16_t));
        SDL_FreeWAV(buffer);
        return data;
    }
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    data->samples.resize(static_cast<std::size_t>(cvt.len_cvt) / sizeof(std::int16_t));
    std::memcpy(data->samples.data(), work.data(), data->samples.size() * sizeof(std::int16_t));
    return data;
}

// SDL_mixer decodes Ogg only once a device is open, and then in the device's own format.
std::shared_ptr<AudioClipData> DecodeWithMixer(const std::filesystem::path& file, int deviceRate, std::string& why) {
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (!chunk) {
        why = Mix_GetError();
        return nullptr;
    }
    auto data = std::make_shared<AudioClipData>();
    data->channels = 2;
    data->sampleRate = deviceRate;
    data->samples.resize(chunk->alen / sizeof(std::int16_t));
    if (!data->samples.empty()) std::memcpy(data->samples.data(), chunk->abuf, data->samples.size() * sizeof(std::int16_t));
    Mix_FreeChunk(chunk);
    return data;
}

std::uint64_t ReadLE(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Where the samples of a plain 16-bit mono or stereo WAV are, from its chunk headers.
struct PcmData {
    int channels = 0;
    std::uint64_t rate = 0;
    std::uint64_t offset = 0;  // of the first sample in the file
    std::uint64_t bytes = 0;   // the data there is, in whole frames (the chunk may claim more)
    bool whole = false;        // the chunk holds exactly these bytes
    std::uint64_t Frames() const { return bytes / (2 * static_cast<std::uint64_t>(channels)); }
};

// nullopt for anything but plain 16-bit PCM in one or two channels, which SDL decodes.
std::optional<PcmData> FindPcm16(std::ifstream& in, const std::filesystem::path& file) {
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::error_code error;
    const std::uint64_t fileSize = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    PcmData pcm;
    for (std::uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char head[16];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(head), 8)) return std::nullopt;
        const std::uint64_t size = ReadLE(head + 4, 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || !in.read(reinterpret_cast<char*>(head), 16)) return std::nullopt;
            const std::uint64_t channels = ReadLE(head + 2, 2);
            pcm.rate = ReadLE(head + 4, 4);
            const bool plain = ReadLE(head, 2) == 1 && ReadLE(head + 14, 2) == 16 && ReadLE(head + 12, 2) == 2 * channels;
            if (!plain || channels < 1 || channels > 2 || pcm.rate == 0) return std::nullopt;
            pcm.channels = static_cast<int>(channels);
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (pcm.channels == 0) return std::nullopt;
            const std::uint64_t bytes = std::min(size, fileSize - at - 8);
            pcm.offset = at + 8;
            pcm.bytes = bytes - bytes % (2 * static_cast<std::uint64_t>(pcm.channels));
            pcm.whole = pcm.bytes == size;
            return pcm;
        }
        at += 8 + size + (size & 1);  // chunks are padded to an even size
    }
    return std::nullopt;
}

// The length of a plain 16-bit WAV as SDL's decoding would give it.
std::optional<float> Pcm16WavLengthSec(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::optional<PcmData> pcm = FindPcm16(in, file);
    if (!pcm) return std::nullopt;
    return static_cast<float>(static_cast<double>(pcm->Frames()) / static_cast<double>(pcm->rate));
}

// A plain 16-bit WAV whose data chunk is whole is its samples as they lie in the file (on a
// little-endian machine): read straight in, which is several times quicker than SDL's reading
// and copying (the menu music is 3 MB, decoded before the first frame). nullptr for anything
// else, which SDL decodes.
std::shared_ptr<AudioClipData> ReadPlainWav(const std::filesystem::path& file) {
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    std::ifstream in(file, std::ios::binary);
    const std::optional<PcmData> pcm = FindPcm16(in, file);
    if (!pcm || !pcm->whole) return nullptr;
    auto data = std::make_shared<AudioClipData>();
    data->channels = pcm->channels;
    data->sampleRate = static_cast<int>(pcm->rate);
    data->samples.resize(static_cast<std::size_t>(pcm->bytes / sizeof(std::int16_t)));
    in.clear();
    in.seekg(static_cast<std::streamoff>(pcm->offset));
    if (!in.read(reinterpret_cast<char*>(data->samples.data()), static_cast<std::streamsize>(pcm->bytes))) return nullptr;
    return data;
}

// Without a device an Ogg Vorbis file still tells its length: the rate is in the first page's
// identification header, the length in samples is the granule position of the last page.
float OggVorbisLengthSec(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 58 || std::memcmp(bytes.data(), "OggS", 4) != 0) return 0.0f;
    const std::size_t packet = 27 + bytes[26];
    if (packet + 16 > bytes.size() || bytes[packet] != 1 || std::memcmp(&bytes[packet + 1], "vorbis", 6) != 0)
        return 0.0f;
    const auto rate = static_cast<double>(ReadLE(&bytes[packet + 12], 4));
    if (rate <= 0) return 0.0f;
    for (std::size_t at = bytes.size() - 27 + 1; at-- > 0;) {
        if (std::memcmp(&bytes[at], "OggS", 4) != 0) continue;
        const std::uint64_t granule = ReadLE(&bytes[at + 6], 8);
        if (granule == ~std::uint64_t{0}) continue;  // a page on which no packet ends
        return static_cast<float>(static_cast<double>(granule) / rate);
    }
    return 0.0f;
}

}  // namespace

namespace AudioClips {

AudioClipRef Load(std::string_view resourcePath) {
    auto& cache = Cache();
    const std::string key(resourcePath);
    AudioSystem* system = AudioSystem::Current();
    const bool mixes = system && system->MixesVoices();
    if (auto it = cache.find(key); it != cache.end() && !(mixes && it->second.samplesSkipped)) return it->second.clip;

    AudioClipRef result;
    bool samplesSkipped = false;
    if (const auto file = Resources::Resolve(resourcePath, {".wav", ".ogg"})) {
        auto clip = std::make_shared<AudioClip>();
        clip->path = key;
        std::string why;
        const bool isWav = file->extension() == ".wav";
        std::shared_ptr<AudioClipData> data;
        // Nothing plays samples without a mixer: a headless run reads the length and skips the
        // megabytes of music.
        const std::optional<float> lengthOnly = isWav && !mixes ? Pcm16WavLengthSec(*file) : std::nullopt;
        if (isWav && !lengthOnly && !(data = ReadPlainWav(*file)))
            data = DecodeWav(*file, why);
        else if (!isWav && system && system->HasDevice())
            data = DecodeWithMixer(*file, system->SampleRate(), why);

        if (lengthOnly) {
            clip->lengthSec = *lengthOnly;
            samplesSkipped = true;
            result = std::move(clip);
        } else if (data) {
            clip->lengthSec = static_cast<float>(static_cast<double>(data->Frames()) / data->sampleRate);
            clip->data = std::move(data);
            result = std::move(clip);
        } else if (!isWav && why.empty()) {
            clip->lengthSec = OggVorbisLengthSec(*file);
            result = std::move(clip);
        } else {
            Log::Error(file->string() + ": cannot decode: " + why);
        }
    }
    // Misses are cached too: the game asks for the same missing sound again and again.
    cache[key] = {result, samplesSkipped};
    return result;
}

void Forget(std::string_view resourcePath) { Cache().erase(std::string(resourcePath)); }

void ClearCache() { Cache().clear(); }

}  // namespace AudioClips
}  // namespace eng
