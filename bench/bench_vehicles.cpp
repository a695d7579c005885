// Cost of the vehicles as the game runs them: six vehicles from their templates (the player's,
// driven by the driving aid, and five opponents) with their controllers, wheel and roof sensors
// and name labels, on a 1000 m rolling chain with a point every 0.5 m (as the tracks sample their
// ground) or every 1 m (the argument, in centimetres).
//
//   bench_vehicles --benchmark_min_time=2
//
// BM_FixedStep          one fixed step alone: the physics step and its trigger contacts
// BM_FrameWithFixedStep one 0.02 s frame, so exactly one fixed step with every component's fixed
//                       update, plus the frame updates
// BM_Drive              1/60 s headless frames; sim_s_per_wall_s is simulated seconds per second

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Prefab.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "race/CarServiceController.h"
#include "race/PlayerInfo.h"
#include "scenes/VehicleTemplates.h"
#include "state/GameController.h"
#include "vehicle/AutoDrive.h"
#include "vehicle/VehicleController.h"

namespace {

constexpr int kVehicles = 6;
constexpr float kTrackLength = 1000.0f;
constexpr float kRestartX = 950.0f;

float GroundAt(float x) { return 1.5f * std::sin(x * 0.05f) + 0.4f * std::sin(x * 0.31f); }

struct Race {
    eng::Engine engine;
    eng::PhysicsWorld physics;
    std::vector<eng::ObjectRef> vehicles;
    int restarts = 0;
    float spacing;

    explicit Race(float pointSpacing = 0.5f) : spacing(pointSpacing) {
        eng::Resources::SetRoot(CREST_RESOURCES);
        eng::PreferenceStore::Global().OpenInMemory();
        GameController::ResetClassStateForTests();
        eng::Random::Seed(1);
        engine.AddSystem(&physics);
        RegisterVehicleTemplates();
        engine.RegisterScene("Race", -1, [this](eng::Scene& scene) { Build(scene); });
        engine.LoadSceneNow("Race");
        GameController::IsRaceStarted(true);
        GameController::MapDistance(100000);
        for (int i = 0; i < 60; ++i) engine.RunFrame();  // settled and under way
    }

    void Build(eng::Scene& scene) {
        eng::GameObject& controller = scene.CreateObject("GameController");
        controller.Tag("GameController");
        controller.AddComponent<eng::AudioSource>();
        controller.AddComponent<GameController>();
        controller.AddComponent<CarServiceController>();
        scene.CreateObject("Driver").AddComponent<AutoDrive>();

        eng::GameObject& ground = scene.CreateObject("Ground");
        ground.Tag("Collidable");
        std::vector<eng::Vec2> points;
        for (float x = -20.0f; x <= kTrackLength; x += spacing) points.push_back({x, GroundAt(x)});
        auto& chain = ground.AddComponent<eng::ChainCollider2D>(points);
        chain.Group(eng::CollisionGroup::Ground);
        chain.Friction(0.9f);

        for (int i = 0; i < kVehicles; ++i) {
            const float x = -static_cast<float>(i);
            eng::GameObject& v =
                eng::Instantiate(*eng::Prefabs::Find(VehicleTemplatePath(i)), {x, GroundAt(x) + 1.2f, 0.0f});
            v.Tag(i == 0 ? "Player" : "Enemy");
            vehicles.emplace_back(&v);
        }
    }

    // A vehicle near the end goes back to the start, as a new lap.
    void Lap() {
        for (const eng::ObjectRef& ref : vehicles) {
            eng::GameObject* v = ref.Get();
            if (!v || v->Position().x < kRestartX) continue;
            v->Position({0.0f, GroundAt(0.0f) + 1.2f, 0.0f});
            v->Rotation(0.0f);
            ++restarts;
        }
    }
    double MetresDriven() const {
        double metres = restarts * kRestartX;
        for (const eng::ObjectRef& ref : vehicles)
            if (const eng::GameObject* v = ref.Get()) metres += v->Position().x;
        return metres;
    }
};

float Spacing(const benchmark::State& state) { return static_cast<float>(state.range(0)) / 100.0f; }

void BM_FixedStep(benchmark::State& state) {
    Race race(Spacing(state));
    for (auto _ : state) {
        race.physics.OnPhysicsStep(eng::Time::kFixedDeltaTime);
        race.physics.OnAfterPhysicsStep();
        race.Lap();
    }
    state.SetLabel("6 vehicles, physics step and triggers");
}
BENCHMARK(BM_FixedStep)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_FrameWithFixedStep(benchmark::State& state) {
    Race race(Spacing(state));
    const std::int64_t steps = race.physics.StepCount();
    const double metres = race.MetresDriven();
    for (auto _ : state) {
        race.engine.RunFrame(eng::Time::kFixedDeltaTime);
        race.Lap();
    }
    state.counters["steps_per_frame"] =
        static_cast<double>(race.physics.StepCount() - steps) / static_cast<double>(state.iterations());
    // Shows the vehicles really drive rather than lie in a heap.
    state.counters["m_per_vehicle_step"] =
        (race.MetresDriven() - metres) / kVehicles / static_cast<double>(state.iterations());
    state.SetLabel("6 vehicles, whole fixed step + frame update");
}
BENCHMARK(BM_FrameWithFixedStep)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Drive(benchmark::State& state) {
    Race race(Spacing(state));
    double simulated = 0.0;
    for (auto _ : state) {
        race.engine.RunFrame();
        race.Lap();
        simulated += eng::Time::kFrameDeltaTime;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.SetLabel("6 vehicles, 1/60 s headless frames");
}
BENCHMARK(BM_Drive)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
