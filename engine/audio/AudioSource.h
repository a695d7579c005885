#pragma once
// An audio source on an object: one clip that it plays (optionally looping, at a volume and a
// pitch that really changes the sound), plus one-shots layered on top.
//
// Whether the source is playing is worked out from unscaled time alone, the same with a sound
// card, headless, or with no AudioSystem at all: a non-looping clip ends once lengthSec of clip
// has gone by at the pitches it was played at (one second of a one-second clip at pitch 1, half a
// second at pitch 2). The mixer's voice follows along but is never asked. A disabled source, or
// one on an inactive object, plays nothing; disabling or destroying a source stops its clip.
// One-shots take the source's volume and pitch at the moment they start and then finish on their
// own, whatever happens to the source.

#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace eng {

class AudioSource final : public Component {
public:
    AudioSource() { UsesFrameSteps(false); }
    ~AudioSource() override;

    AudioClipRef Clip() const { return m_Clip; }
    // A different clip stops what the source was playing.
    void Clip(AudioClipRef clip);
    float Volume() const { return m_Volume; }
    void Volume(float volume01);
    static constexpr float kMinPitch = 0.05f;
    // 1 is the clip's own pitch; 2 an octave up and twice as fast. A negative pitch plays at its
    // magnitude (-2 as 2); magnitudes under kMinPitch, and NaN, are held at kMinPitch.
    float Pitch() const { return m_Pitch; }
    void Pitch(float pitch);
    bool Loop() const { return m_Loop; }
    void Loop(bool loop);
    // The mix group the source's sounds go to (music, engines, effects).
    AudioSystem::Group Group() const { return m_Group; }
    void Group(AudioSystem::Group group) { m_Group = group; }
    bool PlayOnCreate() const { return m_PlayOnCreate; }
    void PlayOnCreate(bool play) { m_PlayOnCreate = play; }

    // Plays the clip from its start, replacing what this source's clip was playing.
    void Play();
    void Stop();
    // Plays clip once on top of whatever the source plays; Stop does not cut it.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1.0f);
    // The source's own clip is playing (one-shots do not count).
    bool IsPlaying() const;

protected:
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Seconds of the clip played so far, as if it never wrapped.
    double PlayedSec() const;
    void Rebase();
    void SyncVoice();
    void ReleaseVoice();

    AudioClipRef m_Clip;
    float m_Volume = 1.0f;
    AudioSystem::Group m_Group = AudioSystem::Group::Effects;
    float m_Pitch = 1.0f;
    bool m_Loop = false;
    bool m_PlayOnCreate = false;
    bool m_Playing = false;
    double m_StartedAt = 0.0;  // unscaled seconds, for the end of a non-looping clip
    double m_PlayedAtStartSec = 0.0;  // clip seconds already played at m_StartedAt
    int m_Voice = -1;          // the mixer's voice while playing; -1 when silent or headless
    std::uint32_t m_VoiceGeneration = 0;
};

}  // namespace eng
