#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "engine/audio/AudioClipData.h"
#include "engine/core/Log.h"

namespace eng {
namespace {

AudioSystem* g_Current = nullptr;
// Generations are unique across systems, so an id from an old system never matches a new voice.
std::uint32_t g_NextGeneration = 1;

constexpr int kBlockFrames = 1024;
// About 3 ms: short enough to feel immediate, long enough not to click.
constexpr int kRampFrames = 128;
constexpr int kDeviceBufferFrames = 1024;

}  // namespace

AudioSystem::AudioSystem(Backend backend) : m_Backend(backend) {
    assert(!g_Current && "one AudioSystem at a time");
    g_Current = this;
    m_Scratch.assign(2 * kBlockFrames, 0.0f);
    if (backend != Backend::Device) return;
    m_State = DeviceState::Opening;
    m_Settled = false;
}

void AudioSystem::StartDevice() {
    if (m_Backend != Backend::Device || m_OpenStarted) return;
    m_OpenStarted = true;
    m_Opener = std::thread([this] {
        OpenDevice();
        // SDL keeps its error text in thread-local storage that it frees only for its own
        // threads; this one is ours.
        SDL_TLSCleanup();
    });
}

void AudioSystem::OpenDevice() {
    // SDL keeps per-thread data (its error text) for every thread that calls it and frees it only
    // for its own threads; this one is ours, so it lets go itself.
    struct ThreadDataRelease {
        ~ThreadDataRelease() { SDL_TLSCleanup(); }
    } release;
    auto fail = [this](const std::string& why) {
        m_OpenError = "audio: no device (" + why + "); running silent";
        m_State = DeviceState::Failed;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
    // No format changes allowed: SDL converts for the card, and the post-mix hook can rely on
    // 16-bit stereo at our rate.
    if (Mix_OpenAudioDevice(kDeviceRate, AUDIO_S16SYS, 2, kDeviceBufferFrames, nullptr, 0) != 0) {
        const std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(why);
    }
    Mix_Init(MIX_INIT_OGG);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels != 2) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("unexpected output format");
    }
    {
        std::lock_guard lock(m_Mutex);
        m_Rate = rate;
    }
    Mix_SetPostMix(&AudioSystem::PostMix, this);
    m_State = DeviceState::Open;
}

void AudioSystem::Settle(bool block) {
    if (m_Settled) return;
    if (m_State == DeviceState::Opening && !block) return;
    StartDevice();
    if (m_Opener.joinable()) m_Opener.join();
    m_Settled = true;
    if (m_State == DeviceState::Failed) {
        Log::Error(m_OpenError);
        std::lock_guard lock(m_Mutex);
        for (Voice& v : m_Voices) v.active = false;
        return;
    }
    // Clips decoded before the device opened may lack samples (Ogg files); decode them again.
    AudioClips::ClearCache();
}

bool AudioSystem::HasDevice() {
    Settle(true);
    return m_State == DeviceState::Open;
}

bool AudioSystem::MixesVoices() {
    Settle(false);
    const DeviceState state = m_State;
    return state == DeviceState::Opening || state == DeviceState::Open || m_Backend == Backend::Manual;
}

AudioSystem::~AudioSystem() {
    if (m_OpenStarted) Settle(true);  // a device never asked for is not opened only to be closed
    if (m_State == DeviceState::Open) {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    g_Current = nullptr;
}

AudioSystem* AudioSystem::Current() { return g_Current; }

void AudioSystem::PostMix(void* self, std::uint8_t* stream, int bytes) {
    auto* system = static_cast<AudioSystem*>(self);
    std::lock_guard lock(system->m_Mutex);
    system->MixLocked(reinterpret_cast<std::int16_t*>(stream), bytes / static_cast<int>(2 * sizeof(std::int16_t)),
                      /*addToOutput=*/true);
}

void AudioSystem::Render(std::int16_t* outStereo, int frames) {
    std::lock_guard lock(m_Mutex);
    MixLocked(outStereo, frames, /*addToOutput=*/false);
}

void AudioSystem::Paused(bool paused) {
    std::lock_guard lock(m_Mutex);
    m_Paused = paused;
}

bool AudioSystem::Paused() const {
    std::lock_guard lock(m_Mutex);
    return m_Paused;
}

void AudioSystem::Suspended(bool suspended) {
    std::lock_guard lock(m_Mutex);
    m_Suspended = suspended;
}

bool AudioSystem::Suspended() const {
    std::lock_guard lock(m_Mutex);
    return m_Suspended;
}

void AudioSystem::MixLocked(std::int16_t* out, int frames, bool addToOutput) {
    if (m_Paused || m_Suspended) {
        if (!addToOutput) std::fill(out, out + 2 * frames, std::int16_t{0});
        return;
    }
    float* mix = m_Scratch.data();
    for (int done = 0; done < frames;) {
        const int n = std::min(kBlockFrames, frames - done);
        std::int16_t* block = out + 2 * done;
        for (int i = 0; i < 2 * n; ++i) mix[i] = addToOutput ? block[i] * (1.0f / 32768.0f) : 0.0f;

        for (Voice& v : m_Voices) {
            if (!v.active || !v.data) continue;
            const ResampleInput input{v.data->samples.data(), v.data->Frames(), v.data->channels};
            const double step = static_cast<double>(v.pitch) * v.data->sampleRate / m_Rate;
            const float target = v.releasing ? 0.0f : v.volume * m_GroupGain[static_cast<std::size_t>(v.group)];
            const int written = ResampleAdd(input, step, v.loop, target, kRampFrames, v.state, mix, n);
            if (written < n || (v.releasing && v.state.gain == 0.0f)) v.active = false;
        }

        // The limiter: down at once to what keeps this frame under the ceiling, back up slowly.
        const float release = 1.0f - std::exp(-1.0f / (kLimitReleaseSec * static_cast<float>(m_Rate)));
        for (int f = 0; f < n; ++f) {
            float& l = mix[2 * f];
            float& r = mix[2 * f + 1];
            const float peak = std::max(std::abs(l), std::abs(r));
            const float wanted = peak > kLimitCeiling ? kLimitCeiling / peak : 1.0f;
            m_LimitGain = wanted < m_LimitGain ? wanted : m_LimitGain + (wanted - m_LimitGain) * release;
            l *= m_LimitGain;
            r *= m_LimitGain;
        }
        for (int i = 0; i < 2 * n; ++i) {
            const float s = std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f;
            block[i] = static_cast<std::int16_t>(std::lrint(s));
        }
        done += n;
    }
}

int AudioSystem::PlayingVoiceCount() const {
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(std::count_if(m_Voices.begin(), m_Voices.end(), [](const Voice& v) { return v.active; }));
}

AudioSystem::Voice* AudioSystem::Find(VoiceId id) {
    if (id.index < 0 || id.index >= kMaxVoices) return nullptr;
    Voice& v = m_Voices[static_cast<std::size_t>(id.index)];
    return v.generation == id.generation ? &v : nullptr;
}

void AudioSystem::GroupGain(Group group, float gain) {
    std::lock_guard lock(m_Mutex);
    m_GroupGain[static_cast<std::size_t>(group)] = std::isfinite(gain) ? std::max(gain, 0.0f) : 0.0f;
}

float AudioSystem::GroupGain(Group group) const {
    std::lock_guard lock(m_Mutex);
    return m_GroupGain[static_cast<std::size_t>(group)];
}

AudioSystem::VoiceId AudioSystem::StartVoice(const AudioClipRef& clip, float volume, float pitch, bool loop,
                                             Group group) {
    if (!MixesVoices() || !clip || !clip->data || clip->data->Frames() == 0) return {};
    AudioClipRef released[kMaxVoices];  // dropped after the lock, so no clip is freed under it
    VoiceId id;
    {
        std::lock_guard lock(m_Mutex);
        for (int i = 0; i < kMaxVoices; ++i) {
            Voice& v = m_Voices[static_cast<std::size_t>(i)];
            if (v.active) continue;
            released[i] = std::move(v.clip);
            v.data = nullptr;
            if (id.index < 0) {
                id = {i, g_NextGeneration++};
                v.clip = clip;
                v.data = clip->data.get();
                v.state = ResampleState{0.0, volume * m_GroupGain[static_cast<std::size_t>(group)]};
                v.volume = volume;
                v.group = group;
                v.pitch = pitch;
                v.loop = loop;
                v.releasing = false;
                v.active = true;
                v.generation = id.generation;
            }
        }
    }
    return id;
}

void AudioSystem::UpdateVoice(VoiceId id, float volume, float pitch, bool loop) {
    Settle(false);
    // Finished voices let go of their clips here too, not only when a new voice starts: a piece
    // of music switched away from is megabytes that would otherwise stay until the next sound.
    AudioClipRef finished[kMaxVoices];  // dropped after the lock, so no clip is freed under it
    std::lock_guard lock(m_Mutex);
    for (int i = 0; i < kMaxVoices; ++i) {
        Voice& v = m_Voices[static_cast<std::size_t>(i)];
        if (v.active || !v.clip) continue;
        finished[i] = std::move(v.clip);
        v.data = nullptr;
    }
    if (Voice* v = Find(id); v && v->active && !v->releasing) {
        v->volume = volume;
        v->pitch = pitch;
        v->loop = loop;
    }
}

void AudioSystem::StopVoice(VoiceId id) {
    std::lock_guard lock(m_Mutex);
    if (Voice* v = Find(id)) v->releasing = true;
}

}  // namespace eng
