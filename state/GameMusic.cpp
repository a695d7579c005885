/*
 * Claims the single-player slot on creation and lets only its holder clear it, so a duplicate's
 * own destruction cannot leave the live music player unreachable.
 */
#include "state/GameMusic.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

eng::AudioSource* GameMusic::Source() const { return gameObject().GetComponent<eng::AudioSource>(); }

void GameMusic::OnCreate() {
    if (s_Instance && s_Instance != this) {
        eng::Destroy(&gameObject());
        return;
    }
    s_Instance = this;
    eng::DontDestroyOnLoad(&gameObject().Root());
    if (eng::AudioSource* source = Source()) source->Loop(true);
}

void GameMusic::OnDestroy() {
    if (s_Instance == this) s_Instance = nullptr;
}
