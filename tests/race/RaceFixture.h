#pragma once
// A headless engine with a physics world and a small track scene ("Map_1", build index 2) beside
// a menu scene: the tagged controller with its AudioSource and the CarServiceController, and the
// main camera at depth -10. Each test adds its own objects through `content`, which runs inside
// the scene's builder, so reloading the scene builds them again. Class-wide state and the
// preference store start empty for every test.

#include <gtest/gtest.h>

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "race/CarServiceController.h"
#include "race/GameManagerOffline.h"
#include "race/PlayerInfo.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "support/GameReset.h"
#include "vehicle/VehicleController.h"

// A wheel-less racer: the root pieces a vehicle template has, floating where it is put.
inline void BuildTestVehicle(eng::GameObject& root) {
    root.AddComponent<eng::Rigidbody2D>().GravityScale(0.0f);
    root.AddComponent<PlayerInfo>();
    root.AddComponent<VehicleController>();
    root.AddComponent<eng::SpriteRenderer>();
    for (int i = 0; i < 5; ++i) eng::CreateObject("Part" + std::to_string(i), &root).AddComponent<eng::SpriteRenderer>();
}

inline const std::vector<eng::Prefab>& TestVehicles() {
    static const std::vector<eng::Prefab> prefabs = [] {
        std::vector<eng::Prefab> list;
        for (int i = 0; i < Catalogue::kVehicles; ++i) list.push_back({"Test/Vehicle" + std::to_string(i), BuildTestVehicle});
        return list;
    }();
    return prefabs;
}

class RaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameForTests();
        engine = std::make_unique<eng::Engine>();
        physics = std::make_unique<eng::PhysicsWorld>();
        engine->AddSystem(physics.get());
        engine->RegisterScene("MainScene", 1, [](eng::Scene& scene) { AddController(scene); });
        engine->RegisterScene("Map_1", 2, [this](eng::Scene& scene) {
            eng::GameObject& controller = AddController(scene);
            controller.AddComponent<CarServiceController>();
            eng::GameObject& camera = scene.CreateObject("Main Camera");
            camera.Tag("MainCamera");
            camera.LocalPosition({0.0f, 0.0f, -10.0f});
            camera.AddComponent<eng::Camera>();
            if (content) content(scene);
        });
    }

    void TearDown() override {
        engine->RemoveSystem(physics.get());
        engine.reset();
        physics.reset();
        GameManagerOffline::sVehicles.clear();
        GameController::ResetClassStateForTests();
        eng::PreferenceStore::Global().OpenInMemory();
        eng::PreferenceStore::Global().DeleteAll();
        eng::Time::SetTimeScale(1.0f);
    }

    static eng::GameObject& AddController(eng::Scene& scene) {
        eng::GameObject& controller = scene.CreateObject("GameController");
        controller.Tag("GameController");
        controller.AddComponent<GameController>();
        controller.AddComponent<eng::AudioSource>();
        return controller;
    }

    // Loads the track scene now and runs its first frame.
    void EnterTrack() {
        ASSERT_TRUE(engine->LoadSceneNow("Map_1"));
        engine->RunFrame();
    }

    // Runs the frame at whose end a requested load happens, then the new scene's first frame.
    void FinishLoad() {
        engine->RunFrame();
        engine->RunFrame();
    }

    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) engine->RunFrame();
    }
    void RunSeconds(double seconds) { RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
    // Runs frames until the condition holds; false when it did not within the limit.
    bool RunUntil(const std::function<bool()>& condition, double limitSec = 60.0) {
        for (int i = 0; i < static_cast<int>(limitSec * 60.0); ++i) {
            if (condition()) return true;
            engine->RunFrame();
        }
        return condition();
    }

    std::string ActiveScene() const { return engine->ActiveScene().Name(); }
    static GameController& Controller() {
        GameController* controller = GameController::Instance();
        assert(controller);
        return *controller;
    }
    static eng::GameObject& CameraObject() { return eng::Camera::Main()->gameObject(); }

    std::function<void(eng::Scene&)> content;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
};
