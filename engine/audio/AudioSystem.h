#pragma once
// The sound output. The app makes one AudioSystem for the run, before the first scene:
//
//   eng::AudioSystem audio(headless ? eng::AudioSystem::Backend::Headless : eng::AudioSystem::Backend::Device);
//
// Device opens the sound card through SDL_mixer (44.1 kHz stereo, 16 bit) on a thread of its own,
// because finding a card (or finding there is none) can take a tenth of a second and the first
// frame must not wait for it. The app starts the opening once its first frame is on the screen
// (StartDevice; anything that must know about the device starts it sooner): loading the mixer and
// its codecs would otherwise take a core from that frame. Voices started meanwhile wait in the
// table and sound once the device runs. When it cannot open, the game runs silent after one log line (written on the main
// thread at the next call); Headless never opens a device. Manual mixes like a device
// but only when Render is called: tests pull the output sample by sample. Without any
// AudioSystem, audio sources keep their logical state and stay silent.
//
// Every sound is a voice of our own mixer, run from SDL_mixer's post-mix hook: each voice reads
// its clip through the resampler (Resampler.h), so pitch really changes the sound, and volume and
// pitch changes apply from the next mixed block. The voice table is shared with the audio thread
// under one mutex; the audio thread never allocates or frees, finished voices are reclaimed here
// on the main thread. Everything but Render's inner mixing runs on the main thread. Voices sum in
// float, scaled by their group's gain; a peak limiter on the sum keeps the output from clipping.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Resampler.h"

namespace eng {

class AudioSystem {
public:
    enum class Backend { Device, Headless, Manual };
    // Mix groups: every voice of a group is scaled by the group's gain (1 until set).
    enum class Group : std::uint8_t { Effects, Music, Engines };
    static constexpr int kGroups = 3;
    // The master limiter's ceiling as a fraction of full scale (-1 dBFS): a louder mix is turned
    // down at once and let back up over kLimitReleaseSec, so no output sample goes past it.
    static constexpr float kLimitCeiling = 0.891f;
    static constexpr float kLimitReleaseSec = 0.25f;

    static constexpr int kDeviceRate = 44100;
    static constexpr int kMaxVoices = 48;

    explicit AudioSystem(Backend backend = Backend::Device);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The live system, or nullptr.
    static AudioSystem* Current();

    // Device: starts opening the sound card, if that has not begun (once; later calls do nothing).
    void StartDevice();
    // A sound card is open. Starts the opening and waits for it to end: for tests and rare
    // decisions, not for every frame.
    bool HasDevice();
    // Voices are mixed, or will be once the device opens (a device, or Manual).
    bool MixesVoices();
    int SampleRate() const { return m_Rate; }

    // Holds every voice where it is and outputs silence until unpaused (an advert over the game).
    void Paused(bool paused);
    bool Paused() const;
    // The same hold while the app is off the screen, kept apart so that an advert's pause and the
    // app's return do not undo each other.
    void Suspended(bool suspended);
    bool Suspended() const;

    // Manual backend: mixes the next frames stereo frames into out (interleaved, overwritten).
    void Render(std::int16_t* outStereo, int frames);
    int PlayingVoiceCount() const;

    // Voices, for AudioSource. An id stays tied to its voice: once the voice is reused, calls with
    // the old id do nothing.
    struct VoiceId {
        int index = -1;
        std::uint32_t generation = 0;
    };
    // An invalid id when nothing is mixed, the clip has no samples or every voice is busy.
    VoiceId StartVoice(const AudioClipRef& clip, float volume, float pitch, bool loop, Group group = Group::Effects);
    // A new gain glides in over the next few milliseconds, as a volume change does.
    void GroupGain(Group group, float gain);
    float GroupGain(Group group) const;
    void UpdateVoice(VoiceId id, float volume, float pitch, bool loop);
    // Fades the voice out over a few milliseconds, then frees it.
    void StopVoice(VoiceId id);

private:
    struct Voice {
        AudioClipRef clip;  // keeps the samples alive; only the main thread touches it
        const AudioClipData* data = nullptr;
        ResampleState state;
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        Group group = Group::Effects;
        bool active = false;
        bool releasing = false;
        std::uint32_t generation = 0;
    };

    enum class DeviceState { None, Opening, Open, Failed };
    static void PostMix(void* self, std::uint8_t* stream, int bytes);
    // On the opener thread: opens the card, or records why it could not.
    void OpenDevice();
    // On the main thread, once the opener has finished: logs its failure, drops the voices that
    // waited for it. block: wait for the opener first.
    void Settle(bool block);
    void MixLocked(std::int16_t* outStereo, int frames, bool addToOutput);
    Voice* Find(VoiceId id);

    Backend m_Backend;
    std::atomic<DeviceState> m_State{DeviceState::None};
    bool m_Settled = true;
    std::string m_OpenError;  // written by the opener before it finishes
    std::thread m_Opener;
    bool m_OpenStarted = false;
    int m_Rate = kDeviceRate;
    mutable std::mutex m_Mutex;
    std::array<Voice, kMaxVoices> m_Voices;
    std::vector<float> m_Scratch;  // one mixed block, sized once
    bool m_Paused = false;
    bool m_Suspended = false;
    std::array<float, kGroups> m_GroupGain{1.0f, 1.0f, 1.0f};
    float m_LimitGain = 1.0f;  // the limiter's gain now, carried from block to block
};

}  // namespace eng
