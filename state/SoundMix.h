#pragma once
// The game's mix: one gain per group, chosen so that a race sits near -16 LUFS integrated (the
// level of the genre's games on a phone), the player's engine in front, the pickups and controls
// over it and the race music under both; the menu's music, alone there, plays louder. The audio
// system's limiter keeps whatever piles up (a run of coins over a full-throttle engine) from
// clipping. bench/bench_sound measures it.

#include "engine/audio/AudioSystem.h"

namespace SoundMix {

inline constexpr float kEngines = 0.225f;
inline constexpr float kEffects = 0.25f;
inline constexpr float kMusicMenu = 0.85f;
inline constexpr float kMusicRace = 0.41f;

// Set by Apply: scenes then set the music's gain; a test's audio system keeps its gains at 1.
inline bool g_Applied = false;

// The music's gain for a scene: under the engine in a race, up front in the menus.
inline void ForScene(eng::AudioSystem& audio, bool race) {
    if (g_Applied) audio.GroupGain(eng::AudioSystem::Group::Music, race ? kMusicRace : kMusicMenu);
}

inline void Apply(eng::AudioSystem& audio) {
    g_Applied = true;
    audio.GroupGain(eng::AudioSystem::Group::Engines, kEngines);
    audio.GroupGain(eng::AudioSystem::Group::Effects, kEffects);
    ForScene(audio, false);
}

}  // namespace SoundMix
