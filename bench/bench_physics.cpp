// Cost of the physics layer: one fixed step with six probe cars on a 1000 m bumpy chain, and how
// many simulated seconds whole headless frames get through per wall-clock second.
//
//   bench_physics --benchmark_min_time=2

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/WheelJoint2D.h"

namespace {

using namespace eng;

constexpr int kCars = 6;
constexpr float kTrackLength = 1000.0f;
constexpr float kRestartX = 950.0f;

struct Car {
    GameObject* root = nullptr;
};

// A race-like world: ground with bumps every few metres, six cars with wheel and roof sensors,
// and (optionally) a trigger pickup every 20 m.
struct Track {
    Engine engine;
    PhysicsWorld physics;
    std::vector<Car> cars;

    explicit Track(bool withSensorsAndPickups) {
        engine.AddSystem(&physics);
        GameObject& ground = CreateObject("Ground");
        ground.Tag("Collidable");
        std::vector<Vec2> points;
        for (float x = -20.0f; x <= kTrackLength; x += 1.0f)
            points.push_back({x, 0.5f * std::sin(x * 0.2f) + 0.1f * std::sin(x * 0.9f)});
        auto& chain = ground.AddComponent<ChainCollider2D>(points);
        chain.Group(CollisionGroup::Ground);
        chain.Friction(0.9f);
        engine.GoLive(ground);

        if (withSensorsAndPickups) {
            for (float x = 10.0f; x < kTrackLength; x += 20.0f) {
                GameObject& coin = CreateObject("Coin");
                coin.Position({x, 2.0f, 0.0f});
                auto& box = coin.AddComponent<BoxCollider2D>(Vec2{0.6f, 0.6f});
                box.IsTrigger(true);
                box.Group(CollisionGroup::Trigger);
                engine.GoLive(coin);
            }
        }
        for (int i = 0; i < kCars; ++i) cars.push_back(MakeCar(2.0f * static_cast<float>(i), withSensorsAndPickups, i));
        for (int i = 0; i < 50; ++i) engine.RunFrame();  // settle on the suspension
    }

    static Car MakeCar(float x, bool withSensors, int index) {
        GameObject& root = CreateObject("Car");
        root.Tag(index == 0 ? "Player" : "Enemy");
        root.Position({x, 2.0f, 0.0f});
        root.AddComponent<Rigidbody2D>().Mass(3.0f);
        root.AddComponent<BoxCollider2D>(Vec2{2.0f, 0.5f}).Group(CollisionGroup::Racer);
        const Vec2 wheelAt[2] = {{-0.7f, -0.45f}, {0.7f, -0.45f}};
        for (Vec2 at : wheelAt) {
            GameObject& wheel = CreateObject("Wheel", &root);
            wheel.LocalPosition({at.x, at.y, 0.0f});
            auto& body = wheel.AddComponent<Rigidbody2D>();
            body.Mass(0.5f);
            auto& tyre = wheel.AddComponent<CircleCollider2D>(0.4f);
            tyre.Group(CollisionGroup::Racer);
            tyre.Friction(0.9f);
            auto& joint = root.AddComponent<WheelJoint2D>();
            joint.ConnectedBody(&body);
            joint.Suspension({0.7f, 4.0f, 90.0f});
            joint.UseMotor(true);
            // Opponents differ in speed, as in a race.
            joint.Motor({-720.0f - 60.0f * static_cast<float>(index), 20.0f});
            if (withSensors) {
                GameObject& sensor = CreateObject("WheelSensor", &root);
                sensor.LocalPosition({at.x, at.y, 0.0f});
                auto& shape = sensor.AddComponent<CircleCollider2D>(0.45f);
                shape.IsTrigger(true);
                shape.Group(CollisionGroup::Racer);
            }
        }
        if (withSensors) {
            GameObject& roof = CreateObject("RoofSensor", &root);
            roof.LocalPosition({0.0f, 0.35f, 0.0f});
            auto& shape = roof.AddComponent<BoxCollider2D>(Vec2{1.6f, 0.2f});
            shape.IsTrigger(true);
            shape.Group(CollisionGroup::Racer);
        }
        Engine::Current().GoLive(root);
        return {&root};
    }

    // Cars near the end go back to the start, as a respawn would; one lying on its roof is put
    // back on its wheels, as the breakdown service would.
    void RestartFinishedCars() {
        for (Car& car : cars) {
            const Vec3 p = car.root->Position();
            if (p.x > kRestartX) {
                car.root->Position({0.0f, 2.0f, 0.0f});
                car.root->Rotation(0.0f);
                ++restarts;
            } else if (std::fabs(std::remainder(car.root->Rotation(), 360.0f)) > 120.0f) {
                car.root->Position({p.x, p.y + 2.0f, 0.0f});
                car.root->Rotation(0.0f);
                ++rescues;
            }
        }
    }
    // Metres driven by all cars since the start, counting the laps.
    double DistanceDriven() const {
        double metres = restarts * kRestartX;
        for (const Car& car : cars) metres += car.root->Position().x;
        return metres;
    }
    int restarts = 0;
    int rescues = 0;
};

void BM_FixedStep(benchmark::State& state) {
    Track track(state.range(0) != 0);
    for (auto _ : state) {
        track.physics.OnPhysicsStep(Time::kFixedDeltaTime);
        track.physics.OnAfterPhysicsStep();
        track.RestartFinishedCars();
    }
    state.counters["bodies"] = static_cast<double>(track.physics.BodyCount());
    // Shows the cars really drove the track rather than lying in a heap.
    state.counters["m_per_car_step"] =
        track.DistanceDriven() / kCars / static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) ? "6 cars, sensors, 50 pickups" : "6 cars");
}
BENCHMARK(BM_FixedStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Whole headless frames (1/60 s each, fixed steps every 0.02 s): simulated seconds per wall second.
void BM_HeadlessFrames(benchmark::State& state) {
    Track track(true);
    double simulated = 0.0;
    for (auto _ : state) {
        track.engine.RunFrame();
        track.RestartFinishedCars();
        simulated += Time::kFrameDeltaTime;
    }
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
