#pragma once
// The real game headless: the engine with physics, input and UI (no renderer), every scene
// registered, an in-memory preference store, and a race started the way `--race` starts one.
// Frames run at the game's fixed 60 per simulated second.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "race/GameManagerOffline.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "state/GameController.h"
#include "support/GameReset.h"

class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameForTests(11);
        engine = std::make_unique<eng::Engine>();
        input = std::make_unique<eng::InputSystem>(eng::InputSystem::Def{.pollSdl = false});
        ui = std::make_unique<eng::UiSystem>();
        physics = std::make_unique<eng::PhysicsWorld>();
        engine->AddSystem(input.get());
        engine->AddSystem(ui.get());
        engine->AddSystem(physics.get());
        RegisterGameScenes(*engine);
    }

    void TearDown() override {
        for (eng::EngineSystem* s : {static_cast<eng::EngineSystem*>(physics.get()),
                                     static_cast<eng::EngineSystem*>(ui.get()),
                                     static_cast<eng::EngineSystem*>(input.get())})
            engine->RemoveSystem(s);
        // The world goes first: the bodies then simply let go when the scene's objects end.
        physics.reset();
        engine.reset();
        ui.reset();
        input.reset();
        GameManagerOffline::sVehicles.clear();
        GameController::ResetClassStateForTests();
        LaunchOptions::Clear();
        eng::PreferenceStore::Global().OpenInMemory();
        eng::PreferenceStore::Global().DeleteAll();
        eng::Time::SetTimeScale(1.0f);
    }

    // Starts a single-player race as the command line does and runs the frame that loads it.
    void StartRace(RaceLaunch launch, bool autodrive = true) {
        if (autodrive) LaunchOptions::Set("autodrive", "");
        ASSERT_EQ(::StartRace(*engine, launch), "");
        Frames(1);
        ASSERT_EQ(engine->ActiveScene().Name(), "Map_" + std::to_string(launch.race + 1));
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    // Runs frames until done() holds or maxSeconds of frames have passed; true when it held.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
        const int limit = static_cast<int>(maxSeconds * 60.0);
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            engine->RunFrame();
        }
        return done();
    }

    static eng::GameObject* Object(const char* path) { return eng::FindObject(path); }
    // Presses and releases a pointer on the middle of a control, a frame each, as a finger would.
    void Tap(const char* path) {
        eng::GameObject* o = Object(path);
        ASSERT_NE(o, nullptr) << path;
        const eng::RectTransform& rt = eng::RectTransform::Of(*o);
        const eng::Vec2 at = rt.ToScreen().Apply(rt.LocalRect().Center());
        input->InjectPointer(0, at, true);
        Frames(1);
        input->InjectPointer(0, at, false);
        Frames(1);
    }
    static bool IsShown(const char* path) {
        const eng::GameObject* o = eng::FindObject(path);
        return o && o->ActiveInHierarchy();
    }

    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::InputSystem> input;
    std::unique_ptr<eng::UiSystem> ui;
    std::unique_ptr<eng::PhysicsWorld> physics;
};
