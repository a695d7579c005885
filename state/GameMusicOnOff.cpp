#include "state/GameMusicOnOff.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "state/GameController.h"
#include "state/GameMusic.h"

void GameMusicOnOff::OnCreate() {
    if (eng::GameObject* object = eng::FindWithTag("GameController"))
        gameController = object->GetComponent<GameController>();
    if (eng::GameObject* object = eng::FindWithTag("GameMusic")) gameMusic = object->GetComponent<GameMusic>();
}

// The tagged object found in the creation step can be this scene's own copy of the player, which
// destroys itself when the kept player already exists; the kept one is the one to drive.
GameMusic* GameMusicOnOff::MusicPlayer() const {
    if (GameMusic* live = GameMusic::Instance()) return live;
    return gameMusic.Get();
}

void GameMusicOnOff::OnStart() {
    // Without notifying: the switches only show the settings here, and a notified music switch
    // would restart the music that is meant to play on.
    if (eng::Toggle* toggle = toggleSound.Get()) toggle->SetIsOnWithoutNotify(GameController::IsEnableSound());
    if (eng::Toggle* toggle = toggleMusic.Get()) toggle->SetIsOnWithoutNotify(GameController::IsEnableMusic());

    GameMusic* player = MusicPlayer();
    if (!player || clipNumber == GameMusic::ClipNumber()) return;
    eng::AudioSource* source = player->Source();
    if (source)
        source->Clip(GameController::LoadAudioClip(clipNumber != 0 ? GameController::SOUND_MUSIC_PLAY
                                                                   : GameController::SOUND_MUSIC_MENU));
    // Only one piece plays at a time: the other is decoded again when a scene wants it back.
    eng::AudioClips::Forget(clipNumber != 0 ? GameController::SOUND_MUSIC_MENU : GameController::SOUND_MUSIC_PLAY);
    GameMusic::ClipNumber(clipNumber);
    if (source && GameController::IsEnableMusic()) source->Play();
}

void GameMusicOnOff::ToggleSound() {
    eng::Toggle* toggle = toggleSound.Get();
    if (!toggle) return;
    GameController::IsEnableSound(toggle->IsOn());
    GameController::IsToggleSound(true);
}

void GameMusicOnOff::ToggleMusic() {
    eng::Toggle* toggle = toggleMusic.Get();
    if (!toggle) return;
    const bool isOn = toggle->IsOn();
    if (GameMusic* player = MusicPlayer()) {
        if (eng::AudioSource* source = player->Source()) {
            if (isOn)
                source->Play();
            else
                source->Stop();
        }
        player->isPlaying = isOn;
    }
    GameController::IsEnableMusic(isOn);
}
