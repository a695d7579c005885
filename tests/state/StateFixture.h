#pragma once
// A headless engine with the game's scene list (FirstScene 0, MainScene 1, Map_1..Map_8 at 2..9).
// Each scene holds the tagged controller object with its AudioSource and, when the scene has music,
// a music player and the scene's music switch. The class-wide state and the preference store start
// empty for every test.
//
// Sounds come from a resource folder of the test's own (silent clips of known length), so the
// rules do not depend on the game's synthesised sound content; pictures from the build's Resources.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "state/GameController.h"
#include "state/GameMusic.h"
#include "state/GameMusicOnOff.h"

class StateTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseSoundRoot();
        eng::PreferenceStore::Global().OpenInMemory();
        eng::PreferenceStore::Global().DeleteAll();
        GameController::ResetClassStateForTests();
        eng::Time::SetTimeScale(1.0f);
        engine = std::make_unique<eng::Engine>();
        AddScene("FirstScene", 0, 0);
        AddScene("MainScene", 1, 0);
        for (int i = 0; i < Catalogue::kPlayableMaps; ++i)
            AddScene("Map_" + std::to_string(i + 1), Catalogue::MapSceneBuildIndex(i), 1);
    }

    void TearDown() override {
        engine.reset();
        std::filesystem::remove_all(SoundRoot());
        eng::Resources::SetRoot(CREST_RESOURCES);
        eng::AudioClips::ClearCache();
        eng::Sprites::ClearCache();
        GameController::ResetClassStateForTests();
        eng::PreferenceStore::Global().OpenInMemory();
        eng::PreferenceStore::Global().DeleteAll();
        eng::Time::SetTimeScale(1.0f);
    }

    static std::filesystem::path SoundRoot() {
        return std::filesystem::temp_directory_path() / ("crest_state_sounds_" + std::to_string(::getpid()));
    }

    // 16-bit mono silence at 8 kHz.
    static void WriteSilentWav(const std::filesystem::path& file, float seconds) {
        std::filesystem::create_directories(file.parent_path());
        const std::uint32_t rate = 8000;
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(seconds * rate) * 2;
        std::ofstream out(file, std::ios::binary);
        const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + dataBytes);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);  // PCM
        u16(1);  // mono
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(dataBytes);
        const std::string silence(dataBytes, '\0');
        out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
    }

    static void UseSoundRoot() {
        const std::filesystem::path root = SoundRoot();
        for (const std::string* path : {&GameController::SOUND_MUSIC_MENU, &GameController::SOUND_MUSIC_PLAY,
                                        &GameController::SOUND_WIN, &GameController::SOUND_FUEL,
                                        &GameController::SOUND_UI_OPEN, &GameController::SOUND_UI_CLOSE})
            WriteSilentWav(root / (*path + ".wav"), 5.0f);
        eng::Resources::SetRoot(root);
        eng::AudioClips::ClearCache();
        eng::Sprites::ClearCache();
    }

    static void UseGameResources() {
        eng::Resources::SetRoot(CREST_RESOURCES);
        eng::Sprites::ClearCache();
    }

    // Music: -1 for a scene without a music player, else the clip number the scene wants.
    void AddScene(const std::string& name, int buildIndex, int musicClip) {
        engine->RegisterScene(name, buildIndex, [musicClip](eng::Scene& scene) {
            eng::GameObject& controller = scene.CreateObject("GameController");
            controller.Tag("GameController");
            controller.AddComponent<GameController>();
            controller.AddComponent<eng::AudioSource>();
            if (musicClip < 0) return;
            eng::GameObject& music = scene.CreateObject("GameMusic");
            music.Tag("GameMusic");
            auto& source = music.AddComponent<eng::AudioSource>();
            // The player starts out holding the menu music, matching ClipNumber's start value 0.
            source.Clip(GameController::LoadAudioClip(GameController::SOUND_MUSIC_MENU));
            source.PlayOnCreate(true);
            music.AddComponent<GameMusic>();
            scene.CreateObject("MusicSwitch").AddComponent<GameMusicOnOff>().clipNumber = musicClip;
        });
    }

    // Loads a scene now and runs its first frame (creation and first-frame steps).
    void Enter(const std::string& name) {
        ASSERT_TRUE(engine->LoadSceneNow(name));
        engine->RunFrame();
    }

    // Runs the frame at whose end a requested load happens, then the new scene's first frame.
    void FinishLoad() {
        engine->RunFrame();
        engine->RunFrame();
    }

    std::string ActiveScene() { return engine->ActiveScene().Name(); }
    static eng::PreferenceStore& Prefs() { return eng::PreferenceStore::Global(); }
    static GameController& Controller() {
        GameController* controller = GameController::Instance();
        assert(controller);
        return *controller;
    }
    static eng::AudioSource& ControllerAudio() {
        return *Controller().gameObject().GetComponent<eng::AudioSource>();
    }

    std::unique_ptr<eng::Engine> engine;
};
