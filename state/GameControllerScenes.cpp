// Scene changes, pausing, panels and the controller's sounds.
#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "state/GameController.h"

void GameController::LoadFirstScene() {
    PlaySoundFile(SOUND_UI_OPEN);
    LoadScene(FIRST_SCENE);
}

void GameController::LoadMainScene() {
    PlaySoundFile(SOUND_UI_OPEN);
    LoadScene(MAIN_SCENE);
}

void GameController::StartMainScene(bool p_isMultiplayer) {
    s.isMultiplayer = p_isMultiplayer;
    LoadMainScene();
}

// The stop flag goes up before the load is requested, so code that runs during the scene change
// already finds it set.
void GameController::RestartToMainScene() {
    s.isStopConnection = true;
    LoadMainScene();
}

// Needs the map chosen beforehand, because MapID() is read at the call; unlike the main scene's
// loader it plays no sound.
void GameController::LoadMapScene(bool p_isMultiplayer) {
    s.isMultiplayer = p_isMultiplayer;
    LoadScene(MapID());
}

void GameController::LoadScene(std::string_view scene) { eng::Engine::Current().LoadScene(scene); }

void GameController::ReloadScene() {
    eng::Engine& engine = eng::Engine::Current();
    engine.LoadScene(engine.ActiveScene().BuildIndex());
}

void GameController::LoadNextScene() {
    eng::Engine& engine = eng::Engine::Current();
    // Build index 2 leads to 3; the sum is passed on as it is, without wrapping to the first
    // scene.
    engine.LoadScene(engine.ActiveScene().BuildIndex() + 1);
}

void GameController::QuitApplication() { eng::Platform::Quit(); }

void GameController::Pause() { eng::Time::SetTimeScale(0.0f); }
// Pauses do not nest: one call restores a scale of 1 however many pauses came before, and no
// earlier scale is remembered.
void GameController::Resume() { eng::Time::SetTimeScale(1.0f); }

void GameController::OpenPanel(eng::GameObject* panel) {
    PlaySoundFile(SOUND_UI_OPEN);
    if (panel) panel->SetActive(true);
}

void GameController::ClosePanel(eng::GameObject* panel) {
    PlaySoundFile(SOUND_UI_CLOSE);
    if (panel) panel->SetActive(false);
}

eng::AudioSource* GameController::ControllerAudio() const { return gameObject().GetComponent<eng::AudioSource>(); }

// The clip goes to PlayOneShot without becoming the source's own clip, which PlayAudioClip does
// replace.
void GameController::PlaySoundFile(std::string_view p_strFilePath) {
    if (!s.isEnableSound) return;
    eng::AudioSource* audio = ControllerAudio();
    if (!audio) return;
    if (eng::AudioClipRef clip = LoadAudioClip(p_strFilePath)) audio->PlayOneShot(clip);
}

void GameController::PlaySoundFileX(std::string_view p_strFilePath) {
    if (!s.isEnableSound) return;
    PlayAudioClip(LoadAudioClip(p_strFilePath));
}

void GameController::PlayAudioClip(const eng::AudioClipRef& myAudioClip) {
    // A null clip handed on by PlaySoundFileX stops here, so the source keeps the clip it had.
    if (!s.isEnableSound || !myAudioClip) return;
    eng::AudioSource* audio = ControllerAudio();
    if (!audio) return;
    audio->Clip(myAudioClip);
    audio->Play();
}

void GameController::PlayAudioSource(std::string_view p_strFilePath, eng::AudioSource* audioSource, float volume,
                                     float pitch, bool isLoop) {
    if (!s.isEnableSound || !audioSource) return;
    // Volume is held to 0 to 1, so 1.5 becomes 1; pitch is passed on unlimited.
    audioSource->Volume(std::clamp(volume, 0.0f, 1.0f));
    audioSource->Pitch(pitch);
    audioSource->Loop(isLoop);
    // An empty path keeps the source's present clip and starts it with the new settings.
    if (!p_strFilePath.empty()) audioSource->Clip(LoadAudioClip(p_strFilePath));
    audioSource->Play();
}

bool GameController::IsPlayingSound() const {
    const eng::AudioSource* audio = ControllerAudio();
    return audio && audio->IsPlaying();
}

void GameController::StopSound() {
    if (eng::AudioSource* audio = ControllerAudio()) audio->Stop();
}
