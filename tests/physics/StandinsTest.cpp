// Colliders without a Box2D fixture: probes, and mass-only shapes in no category.
#include <box2d/box2d.h>

#include "TestWorld.h"
#include "engine/physics/Physics2D.h"

namespace physics_test {
namespace {

using Kind = TriggerLog::Kind;

// Points at logs owned by two children of the car, so it must not be used once the car is
// destroyed.
struct Twin {
    TriggerLog* sensor = nullptr;
    TriggerLog* probe = nullptr;
};

// A sensor and a probe of the same shape at the same place on the car: Box2D decides one, the
// world the other, from the same poses.
Twin AddTwin(ProbeCar& car, Vec2 at, float radius) {
    Twin twin;
    // Everything but the probe flag and the name is set alike, so a difference between the logs
    // comes from who detects the overlap.
    for (const bool probe : {false, true}) {
        GameObject& object = CreateObject(probe ? "Probe" : "Sensor", car.root);
        object.LocalPosition({at.x, at.y, 0.0f});
        auto& shape = object.AddComponent<CircleCollider2D>(radius);
        shape.IsTrigger(true);
        shape.IsProbe(probe);
        // Without density the pair adds no weight, and the car drives as it would without them.
        shape.Density(0.0f);
        shape.Group(CollisionGroup::Racer);
        (probe ? twin.probe : twin.sensor) = &object.AddComponent<TriggerLog>();
    }
    return twin;
}

// Lists enters and exits with their steps for failure messages; stays are dropped because they
// come in such numbers that they would bury the changes.
std::string Describe(const TriggerLog& log) {
    std::string text;
    for (const TriggerLog::Entry& e : log.entries) {
        if (e.kind == Kind::Stay) continue;
        text += (e.kind == Kind::Enter ? "enter " : "exit ") + e.other + " @" + std::to_string(e.step) + "\n";
    }
    return text;
}

TEST_F(PhysicsTest, AProbeReportsTheGroundInTheVeryStepsASensorOfTheSameShapeDoes) {
    GameObject& ground = FlatStrip(60.0f);
    ProbeCar car = MakeCar({0.0f, 3.0f});
    // Centred on the back wheel but 0.1 m larger than the tyre, so both circles reach the ground
    // whenever the wheel stands on it. The car starts high enough that the first overlap is a real
    // landing.
    Twin twin = AddTwin(car, ProbeCar::kBackWheelAt, 0.5f);
    engine.GoLive(*car.root);
    car.Drive(-720.0f);

    struct Phase {
        const char* what;
        std::function<void()> act;
        float seconds;
        bool ends = false;  // the overlap must end in this phase
    };
    // The order matters, as each phase starts from the state the last one left. From y = 8 the car
    // falls only about 1.2 m in half a second, so the lift ends the overlap without a new landing,
    // which comes in the next phase.
    const Phase script[] = {
        {"falls, lands and drives over many edges", [] {}, 3.0f},
        {"lifted off", [&] { car.root->Position({car.X(), 8.0f, 0.0f}); }, 0.5f, true},
        {"falls back", [] {}, 2.0f},
        {"frozen", [&] { car.Freeze(true); }, 0.2f, true},
        {"released, then braked to sleep", [&] { car.Freeze(false), car.Drive(0.0f, 50.0f); }, 5.0f},
        {"ground deactivated", [&] { ground.SetActive(false); }, 0.2f, true},
        {"ground back", [&] { ground.SetActive(true); }, 0.5f},
        {"body disabled", [&] { car.chassis->Enabled(false); }, 0.2f, true},
        {"body enabled", [&] { car.chassis->Enabled(true); }, 0.5f},
        {"ground destroyed", [&] { Destroy(&ground); }, 0.2f, true},
    };
    // Stays -1 until the chassis is found not awake at the end of a phase; the first step count
    // seen is kept.
    std::int64_t asleepFrom = -1;
    for (const Phase& phase : script) {
        SCOPED_TRACE(phase.what);
        const int exits = twin.sensor->Count(Kind::Exit);
        phase.act();
        RunSeconds(phase.seconds);
        if (phase.ends) {
            // Exactly one more exit: none would mean a missed end, and two would mean the overlap
            // flickered.
            EXPECT_EQ(twin.sensor->Count(Kind::Exit), exits + 1) << Describe(*twin.sensor);
        }
        if (asleepFrom < 0 && !car.chassis->IsAwake()) asleepFrom = physics.StepCount();
    }
    EXPECT_GE(asleepFrom, 0) << "the car should have fallen asleep on the ground";

    // The same reports, but that Box2D finds the contacts of a body made dynamic again only at
    // the end of its first step: the probe tells one step sooner there, so has one more stay.
    const auto changes = [](const TriggerLog& log) {
        std::vector<TriggerLog::Entry> out;
        for (const TriggerLog::Entry& e : log.entries)
            if (e.kind != Kind::Stay) out.push_back(e);
        return out;
    };
    const std::vector<TriggerLog::Entry> probe = changes(*twin.probe);
    const std::vector<TriggerLog::Entry> sensor = changes(*twin.sensor);
    // Has to stop the test on a mismatch, since the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(probe.size(), sensor.size()) << Describe(*twin.probe) << "vs\n" << Describe(*twin.sensor);
    int sooner = 0;
    for (std::size_t i = 0; i < sensor.size(); ++i) {
        SCOPED_TRACE("report " + std::to_string(i));
        ASSERT_EQ(probe[i].kind, sensor[i].kind);
        ASSERT_EQ(probe[i].other, sensor[i].other);
        // Only an enter exactly one step early is let through, such as probe 400 against sensor
        // 401. Later reports, larger gaps and exits that differ fail.
        if (probe[i].kind == Kind::Enter && probe[i].step == sensor[i].step - 1) ++sooner;
        else ASSERT_EQ(probe[i].step, sensor[i].step) << Describe(*twin.probe) << "vs\n" << Describe(*twin.sensor);
    }
    EXPECT_EQ(sooner, 1) << Describe(*twin.probe) << "vs\n" << Describe(*twin.sensor);
    // A probe that enters at 400 already logs a stay at 401, when the sensor logs its enter, so
    // each early enter adds one stay.
    EXPECT_EQ(twin.probe->Count(Kind::Stay), twin.sensor->Count(Kind::Stay) + sooner) << "stays, asleep included";
}

TEST_F(PhysicsTest, AProbeSeesNeitherTriggersNorMovingBodiesAndNothingFindsIt) {
    FlatStrip(40.0f);
    GameObject& zone = CreateObject("Zone");
    zone.Position({0.0f, 1.0f, 0.0f});
    auto& zoneBox = zone.AddComponent<BoxCollider2D>(Vec2{4.0f, 4.0f});
    zoneBox.IsTrigger(true);
    auto& zoneLog = zone.AddComponent<TriggerLog>();
    engine.GoLive(zone);
    GameObject& ball = CreateObject("Ball");
    ball.Position({0.0f, 1.5f, 0.0f});
    // Without gravity the ball remains where the twins will be placed, so the overlap does not
    // depend on timing.
    ball.AddComponent<Rigidbody2D>().GravityScale(0.0f);
    ball.AddComponent<CircleCollider2D>(0.3f);
    engine.GoLive(ball);

    ProbeCar car = MakeCar({0.0f, 1.0f});
    car.chassis->GravityScale(0.0f);
    // The circles sit at y = 1.5, right on the ball and inside the zone, and reach down to 0.9,
    // clear of the ground. Any entry in the probe's log would therefore come from the ball or a
    // trigger.
    Twin twin = AddTwin(car, {0.0f, 0.5f}, 0.6f);
    engine.GoLive(*car.root);
    RunPhysicsSteps(5);

    EXPECT_EQ(twin.sensor->Count(Kind::Enter, "Zone"), 1);
    EXPECT_EQ(twin.sensor->Count(Kind::Enter, "Ball"), 1);
    EXPECT_EQ(twin.probe->entries.size(), 0u) << Describe(*twin.probe);
    EXPECT_EQ(zoneLog.Count(Kind::Enter, "Probe"), 0);
    EXPECT_EQ(zoneLog.Count(Kind::Enter, "Sensor"), 1);

    // At 1.05 above the root the ray is higher than the hull and the ball but still cuts the
    // twins, whose top is at 0.5 + 0.6 = 1.1.
    const Vec2 probeTop = car.root->Position().XY() + Vec2{0.0f, 1.05f};
    const auto hit = Physics2D::Raycast(probeTop + Vec2{-3.0f, 0.0f}, {1.0f, 0.0f}, 6.0f, CollisionCategory::Racer, true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->gameObject().Name(), "Sensor") << "the ray passes through the probe";
}

// A body of a 2 x 0.5 m hull with a 1.6 x 0.12 m plate under it, the plate either a fixture that
// collides with nothing or a shape in no category.
struct Ballasted {
    Rigidbody2D* body = nullptr;
    BoxCollider2D* plate = nullptr;
};

// Category 0 selects the mass-only plate; a nonzero category makes it a fixture, and the zero mask
// keeps that one from colliding. The plate is set off centre on both axes, so a wrong centre of
// mass or inertia shows up as well as a wrong weight. It weighs 1.6 * 0.12 * 12 = 2.304 kg.
Ballasted MakeBallasted(Engine& engine, float x, std::uint16_t plateCategory, bool withHull) {
    GameObject& object = CreateObject("Ballasted");
    object.Position({x, 5.0f, 0.0f});
    Ballasted b;
    b.body = &object.AddComponent<Rigidbody2D>();
    if (withHull) object.AddComponent<BoxCollider2D>(Vec2{2.0f, 0.5f});
    b.plate = &object.AddComponent<BoxCollider2D>(Vec2{1.6f, 0.12f}, Vec2{0.1f, -0.19f});
    b.plate->Filter({plateCategory, 0, 0});
    b.plate->Density(12.0f);
    engine.GoLive(object);
    return b;
}

// Compares what Box2D itself holds for the two bodies. The casts are there only to call Handle,
// and nothing is changed through them. Mass and inertia are allowed a relative error, the centre
// an absolute one.
void ExpectSameMass(const Rigidbody2D& fixtureBallast, const Rigidbody2D& massOnly) {
    const b2Body& a = *const_cast<Rigidbody2D&>(fixtureBallast).Handle().Get();
    const b2Body& b = *const_cast<Rigidbody2D&>(massOnly).Handle().Get();
    EXPECT_NEAR(b.GetMass(), a.GetMass(), 1e-5f * a.GetMass());
    EXPECT_NEAR(b.GetInertia(), a.GetInertia(), 1e-4f * a.GetInertia());
    EXPECT_NEAR(b.GetLocalCenter().x, a.GetLocalCenter().x, 1e-6f);
    EXPECT_NEAR(b.GetLocalCenter().y, a.GetLocalCenter().y, 1e-6f);
}

TEST_F(PhysicsTest, AShapeInNoCategoryWeighsAsItsFixtureWouldAndIsNoFixture) {
    struct Case {
        const char* name;
        bool withHull;
        float massKg;  // 0: from the densities
    };
    const Case cases[] = {{"hull and plate", true, 0.0f}, {"given mass", true, 250.0f}, {"plate alone", false, 0.0f}};
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ballasted fixture = MakeBallasted(engine, x, 0x8000, c.withHull);
        // Same build but for the category, and 5 m to the side. No frame is run in this test, so
        // the masses have to be right as soon as the setters return.
        const Ballasted massOnly = MakeBallasted(engine, x + 5.0f, 0, c.withHull);
        x += 10.0f;
        fixture.body->Mass(c.massKg);
        massOnly.body->Mass(c.massKg);
        ExpectSameMass(*fixture.body, *massOnly.body);
        int fixtures = 0;
        // Walks Box2D's own fixture list, where the mass-only plate must not appear: one entry
        // with a hull, none for the plate alone.
        for (const b2Fixture* f = massOnly.body->Handle().Get()->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
        EXPECT_EQ(fixtures, c.withHull ? 1 : 0);

        // Taken away and put back, the mass follows.
        for (const bool on : {false, true}) {
            fixture.plate->Enabled(on);
            massOnly.plate->Enabled(on);
            ExpectSameMass(*fixture.body, *massOnly.body);
        }
    }
}

TEST_F(PhysicsTest, AProbeAndAShapeInNoCategoryOutliveTheirBodyCleanly) {
    FlatStrip(20.0f);
    ProbeCar car = MakeCar({0.0f, 1.0f});
    Twin twin = AddTwin(car, ProbeCar::kBackWheelAt, 0.5f);
    // Puts a mass-only shape on the chassis object itself, next to the probe that sits on a child,
    // so both kinds are present at destruction.
    car.root->AddComponent<BoxCollider2D>(Vec2{1.0f, 0.1f}).Filter({0, 0, 0});
    engine.GoLive(*car.root);
    RunSeconds(1.0f);
    // Makes sure the probe is in an open overlap with the ground, the harder case when its body
    // disappears.
    ASSERT_EQ(twin.probe->Count(Kind::Enter, "Ground"), 1);

    // The chassis' body goes first (the object's components end in order); nothing may reach it.
    Destroy(car.root);
    // Frames after the destruction give any leftover link to the dead body a chance to be
    // followed.
    RunSeconds(0.2f);
    EXPECT_EQ(physics.Native().GetBodyCount(), 1) << "only the ground's body is left";
}

}  // namespace
}  // namespace physics_test
