/*
 * Supplies the physics tests with an engine that has one world attached, builders for ground and
 * cars, and a component that logs trigger calls. The ground goes live inside its builder, but a
 * car is returned before that, so a test can add parts or change settings and then call GoLive on
 * the root. Simulated time passes only while frames run, counted either in frames or in physics
 * steps. The car struct merely points at components that belong to scene objects, so its copies
 * are cheap and all go stale when the root is destroyed.
 */
#pragma once
// A headless engine with a physics world, a flat strip of terrain and a small probe car.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/WheelJoint2D.h"

namespace physics_test {

using namespace eng;

// The probe car: a 3 kg chassis (2 x 0.5 m box) on two 0.5 kg wheels of radius 0.4 m.
struct ProbeCar {
    static constexpr float kChassisMass = 3.0f;
    static constexpr float kWheelMass = 0.5f;
    static constexpr float kWheelRadius = 0.4f;
    // Wheel centres relative to the chassis. The tyres reach 0.45 + 0.4 = 0.85 m below it, so a
    // car built at y = 1 starts 0.15 m above ground at height 0.
    static constexpr Vec2 kBackWheelAt{-0.7f, -0.45f};
    static constexpr Vec2 kFrontWheelAt{0.7f, -0.45f};
    // Damping ratio first, then frequency in hertz.
    static constexpr WheelSuspension kSuspension{0.7f, 4.0f, 90.0f};

    GameObject* root = nullptr;
    Rigidbody2D* chassis = nullptr;
    Rigidbody2D* backWheel = nullptr;
    Rigidbody2D* frontWheel = nullptr;
    WheelJoint2D* backJoint = nullptr;
    WheelJoint2D* frontJoint = nullptr;

    // Negative speeds drive towards +x. The motor is switched on each time, so this also works
    // after Coast; speed 0 with a high torque acts as a brake.
    void Drive(float motorSpeedDegPerSec, float maxTorqueNm = 20.0f) const {
        for (WheelJoint2D* joint : {backJoint, frontJoint}) {
            joint->UseMotor(true);
            joint->Motor({motorSpeedDegPerSec, maxTorqueNm});
        }
    }
    void Coast() const {
        for (WheelJoint2D* joint : {backJoint, frontJoint}) joint->UseMotor(false);
    }
    // The game's freeze and release: all three bodies static, then dynamic again.
    void Freeze(bool frozen) const {
        // The wheels are bodies of their own and would keep moving on their joints if only the
        // chassis became static.
        for (Rigidbody2D* body : {chassis, backWheel, frontWheel})
            body->Type(frozen ? BodyType::Static : BodyType::Dynamic);
    }
    float X() const { return root->Position().x; }
};

// Records every trigger call with the physics step it came in.
class TriggerLog : public Component {
public:
    using Kind = TriggerDispatch::Kind;
    struct Entry {
        Kind kind;
        // A copy of the name, so an entry stays readable after the other object has been
        // destroyed.
        std::string other;
        std::int64_t step;
    };
    std::vector<Entry> entries;
    // Optional; runs after the entry is stored, so the callback already finds it in the log.
    std::function<void(Kind, Collider&)> onTrigger;

    // An empty name counts every partner.
    int Count(Kind kind, const std::string& other = "") const {
        int n = 0;
        for (const Entry& e : entries)
            if (e.kind == kind && (other.empty() || e.other == other)) ++n;
        return n;
    }

protected:
    void OnTriggerEnter(Collider& other) override { Add(Kind::Enter, other); }
    void OnTriggerStay(Collider& other) override { Add(Kind::Stay, other); }
    void OnTriggerExit(Collider& other) override { Add(Kind::Exit, other); }

private:
    void Add(Kind kind, Collider& other) {
        // Needs a current world, because the step number is read from it.
        entries.push_back({kind, other.gameObject().Name(), PhysicsWorld::Current()->StepCount()});
        if (onTrigger) onTrigger(kind, other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { engine.AddSystem(&physics); }

    void RunSeconds(float seconds) {
        // Assumes 60 frames per second and rounds to the nearest: 0.5 s is 30 frames, while
        // anything under 1/120 s runs none.
        const int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) engine.RunFrame();
    }
    void RunPhysicsSteps(int steps) {
        // Counts steps rather than frames, as the two need not match. It returns only once the
        // world has advanced that far, so the world must be stepping.
        const std::int64_t until = physics.StepCount() + steps;
        while (physics.StepCount() < until) engine.RunFrame();
    }

    // Ground from x = -10 to x = length - 10 at height y, in 1 m segments, tagged "Collidable".
    GameObject& FlatStrip(float length = 200.0f, float y = 0.0f) {
        GameObject& ground = CreateObject("Ground");
        ground.Tag("Collidable");
        std::vector<Vec2> points;
        // The end is inclusive: length 200 gives 201 points, from x = -10 to 190. A fractional
        // length loses its fraction.
        for (int i = 0; i <= static_cast<int>(length); ++i) points.push_back({-10.0f + static_cast<float>(i), y});
        auto& chain = ground.AddComponent<ChainCollider2D>(points);
        chain.Group(CollisionGroup::Ground);
        chain.Friction(0.9f);
        engine.GoLive(ground);
        return ground;
    }

    // Builds the probe car with its chassis at position; racers share the no-collision group.
    ProbeCar MakeCar(Vec2 position, const std::string& name = "Car", CollisionGroup group = CollisionGroup::Racer) {
        ProbeCar car;
        GameObject& root = CreateObject(name);
        root.Tag("Player");
        root.Position({position.x, position.y, 0.0f});
        car.root = &root;
        car.chassis = &root.AddComponent<Rigidbody2D>();
        car.chassis->Mass(ProbeCar::kChassisMass);
        root.AddComponent<BoxCollider2D>(Vec2{2.0f, 0.5f}).Group(group);
        const auto wheel = [&](const char* wheelName, Vec2 at) {
            GameObject& w = CreateObject(wheelName, &root);
            w.LocalPosition({at.x, at.y, 0.0f});
            auto& body = w.AddComponent<Rigidbody2D>();
            body.Mass(ProbeCar::kWheelMass);
            auto& tyre = w.AddComponent<CircleCollider2D>(ProbeCar::kWheelRadius);
            tyre.Group(group);
            tyre.Friction(0.9f);
            return &body;
        };
        car.backWheel = wheel("BackWheel", ProbeCar::kBackWheelAt);
        car.frontWheel = wheel("FrontWheel", ProbeCar::kFrontWheelAt);
        // Both joints sit on the root, next to the chassis body, and each gets its wheel through
        // ConnectedBody.
        car.backJoint = &root.AddComponent<WheelJoint2D>();
        car.frontJoint = &root.AddComponent<WheelJoint2D>();
        car.backJoint->ConnectedBody(car.backWheel);
        car.frontJoint->ConnectedBody(car.frontWheel);
        for (WheelJoint2D* joint : {car.backJoint, car.frontJoint}) {
            joint->Suspension(ProbeCar::kSuspension);
            joint->Motor({0.0f, 20.0f});
        }
        return car;
    }

    // A trigger on a child of the car, its fixture riding on the chassis body.
    TriggerLog& AddSensor(ProbeCar& car, const std::string& name, Vec2 at, float radius) {
        // The returned log belongs to this child and ends with the car.
        GameObject& sensor = CreateObject(name, car.root);
        sensor.LocalPosition({at.x, at.y, 0.0f});
        auto& shape = sensor.AddComponent<CircleCollider2D>(radius);
        shape.IsTrigger(true);
        shape.Group(CollisionGroup::Racer);
        return sensor.AddComponent<TriggerLog>();
    }

    // Declared before the world, so it is built first and destroyed last; swapping the two members
    // would reverse the teardown order.
    Engine engine;
    PhysicsWorld physics;
};

}  // namespace physics_test
