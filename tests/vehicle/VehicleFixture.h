#pragma once
// A headless race floor for the vehicle rules: an engine with a physics world, the object tagged
// "GameController" (controller, its audio source, the breakdown service), the 13 vehicle
// templates from the build's content, and ground built from a line of points. The game state and
// an in-memory preference store start fresh for every test; the race has started unless a test
// says otherwise.
//
// Sounds are counted through a mixing audio system that is never rendered: every one-shot and
// every loop started holds one voice.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "race/CarServiceController.h"
#include "race/GameManagerOffline.h"
#include "race/PlayerInfo.h"
#include "scenes/VehicleTemplates.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"
#include "support/GameReset.h"

namespace vehicle_test {

class VehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameForTests();
        engine.AddSystem(&physics);
        RegisterVehicleTemplates();
        ASSERT_TRUE(engine.LoadSceneNow("VehicleTest"));
        eng::GameObject& controllerObject = eng::CreateObject("GameController");
        controllerObject.Tag("GameController");
        controllerAudio = &controllerObject.AddComponent<eng::AudioSource>();
        controller = &controllerObject.AddComponent<GameController>();
        service = &controllerObject.AddComponent<CarServiceController>();
        engine.GoLive(controllerObject);
        GameController::IsRaceStarted(true);
    }

    void TearDown() override {
        eng::NetworkSession::SetRole(eng::NetworkRole::None);
        GameController::ResetClassStateForTests();
        GameManagerOffline::sVehicles.clear();
        eng::PreferenceStore::Global().DeleteAll();
    }

    // Ground from points given left to right, tagged "Collidable".
    eng::GameObject& Ground(std::vector<eng::Vec2> points, float friction = 0.9f) {
        eng::GameObject& ground = eng::CreateObject("Ground");
        ground.Tag("Collidable");
        auto& chain = ground.AddComponent<eng::ChainCollider2D>(std::move(points));
        chain.Group(eng::CollisionGroup::Ground);
        chain.Friction(friction);
        engine.GoLive(ground);
        return ground;
    }
    // Flat ground at y = 0 from x = -20 to x = length.
    eng::GameObject& Flat(float length = 200.0f) { return Ground({{-20.0f, 0.0f}, {length, 0.0f}}); }
    // Flat to x = 0, then a climb of gradeDeg for length metres, then flat again.
    eng::GameObject& Slope(float gradeDeg, float length) {
        const float rise = length * std::tan(gradeDeg * eng::kDegToRad);
        return Ground({{-20.0f, 0.0f}, {0.0f, 0.0f}, {length, rise}, {length + 50.0f, rise}});
    }

    // A vehicle from its template, its wheels resting just above the ground at y = groundY.
    VehicleController& Spawn(int vehicleId, const std::string& tag, float x = 0.0f, float groundY = 0.0f) {
        const eng::Prefab* prefab = eng::Prefabs::Find(VehicleTemplatePath(vehicleId));
        EXPECT_NE(prefab, nullptr) << "vehicle " << vehicleId;
        eng::GameObject& root = eng::Instantiate(*prefab, {x, groundY + 1.2f, 0.0f});
        root.Tag(tag);
        return *root.GetComponent<VehicleController>();
    }
    VehicleController& Player(int vehicleId = 0, float x = 0.0f) { return Spawn(vehicleId, "Player", x); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0))); }
    // Runs frames until the physics world has made this many more steps.
    void Steps(int n) {
        const std::int64_t until = physics.StepCount() + n;
        while (physics.StepCount() < until) engine.RunFrame();
    }

    int Voices() const { return audio.PlayingVoiceCount(); }

    eng::AudioSystem audio{eng::AudioSystem::Backend::Manual};
    eng::Engine engine;
    eng::PhysicsWorld physics;
    GameController* controller = nullptr;
    eng::AudioSource* controllerAudio = nullptr;
    CarServiceController* service = nullptr;

private:
    struct SceneRegistration {
        explicit SceneRegistration(eng::Engine& e, const std::string& name) { e.RegisterScene(name, -1, [](eng::Scene&) {}); }
    };
    SceneRegistration m_Scene{engine, "VehicleTest"};
};

}  // namespace vehicle_test
