#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"

namespace eng {
namespace {

// Unscaled time is summed frame by frame; allow for the rounding of that sum.
constexpr double kEndEpsilonSec = 1e-9;

}  // namespace

AudioSource::~AudioSource() { ReleaseVoice(); }

void AudioSource::Clip(AudioClipRef clip) {
    if (clip == m_Clip) return;
    Stop();
    m_Clip = std::move(clip);
}

void AudioSource::Volume(float volume01) {
    m_Volume = std::isnan(volume01) ? 0.0f : std::clamp(volume01, 0.0f, 1.0f);
    SyncVoice();
}

void AudioSource::Pitch(float pitch) {
    Rebase();
    // Clips do not run backwards here: a negative pitch (an engine in reverse) plays at its
    // magnitude. Near zero it is held at a slow crawl so the voice stays alive; NaN lands there.
    const float magnitude = std::abs(pitch);
    m_Pitch = magnitude >= kMinPitch ? magnitude : kMinPitch;
    SyncVoice();
}

void AudioSource::Loop(bool loop) {
    if (loop == m_Loop) return;
    if (m_Playing && !IsPlaying()) m_Playing = false;  // an ended clip does not come back
    Rebase();
    // Leaving a loop plays the current round to its end.
    if (!loop && m_Clip && m_Clip->lengthSec > 0.0f)
        m_PlayedAtStartSec = std::fmod(m_PlayedAtStartSec, static_cast<double>(m_Clip->lengthSec));
    m_Loop = loop;
    SyncVoice();
}

double AudioSource::PlayedSec() const {
    return m_PlayedAtStartSec + (Time::UnscaledNow() - m_StartedAt) * static_cast<double>(m_Pitch);
}

void AudioSource::Rebase() {
    if (!m_Playing) return;
    m_PlayedAtStartSec = PlayedSec();
    m_StartedAt = Time::UnscaledNow();
}

void AudioSource::Play() {
    ReleaseVoice();
    m_Playing = false;
    if (!m_Clip || !IsActiveAndEnabled()) return;
    m_Playing = true;
    m_StartedAt = Time::UnscaledNow();
    m_PlayedAtStartSec = 0.0;
    if (AudioSystem* system = AudioSystem::Current()) {
        const auto id = system->StartVoice(m_Clip, m_Volume, m_Pitch, m_Loop, m_Group);
        m_Voice = id.index;
        m_VoiceGeneration = id.generation;
    }
}

void AudioSource::Stop() {
    m_Playing = false;
    ReleaseVoice();
}

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    if (!clip || !IsActiveAndEnabled()) return;
    if (AudioSystem* system = AudioSystem::Current()) {
        const float volume = std::clamp(m_Volume * (std::isnan(volumeScale) ? 0.0f : volumeScale), 0.0f, 1.0f);
        (void)system->StartVoice(clip, volume, m_Pitch, /*loop=*/false, m_Group);
    }
}

bool AudioSource::IsPlaying() const {
    if (!m_Playing || !m_Clip) return false;
    if (m_Loop) return true;
    return PlayedSec() < static_cast<double>(m_Clip->lengthSec) - kEndEpsilonSec;
}

void AudioSource::OnCreate() {
    if (m_PlayOnCreate) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::SyncVoice() {
    if (m_Voice < 0) return;
    if (AudioSystem* system = AudioSystem::Current())
        system->UpdateVoice({m_Voice, m_VoiceGeneration}, m_Volume, m_Pitch, m_Loop);
}

void AudioSource::ReleaseVoice() {
    if (m_Voice < 0) return;
    if (AudioSystem* system = AudioSystem::Current()) system->StopVoice({m_Voice, m_VoiceGeneration});
    m_Voice = -1;
    m_VoiceGeneration = 0;
}

}  // namespace eng
