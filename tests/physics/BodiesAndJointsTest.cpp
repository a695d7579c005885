/*
 * Drives cars and drops balls in a headless engine, then compares poses, speeds, ray hits, spring
 * values and log lines with numbers worked out by hand. A typical case lays a ground strip, builds
 * its objects, passes them to GoLive, runs frames or physics steps and only then reads the
 * results. Components and bodies are read through the pointers kept in the car, while object
 * positions show what the world wrote back. The teardown and determinism cases make their own
 * engine or fixture object instead, because there the lifetime of the world is what matters.
 */
#include <cmath>
#include <numbers>

#include "TestWorld.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"

namespace physics_test {
namespace {

TEST_F(PhysicsTest, MotorSignDecidesDirectionAndTheCarStaysUpright) {
    // The two signs are opposite: a negative motor speed rolls the car towards +x, a positive one
    // towards -x.
    struct Case {
        float motorSpeedDegPerSec;
        float expectedDirection;
    };
    FlatStrip(200.0f);
    std::vector<std::pair<Case, ProbeCar>> cars;
    // Both cars start at x = 60 on one strip and run at the same time. That works because MakeCar
    // puts them in the Racer group by default, whose members do not collide with each other.
    for (Case c : {Case{-720.0f, +1.0f}, Case{720.0f, -1.0f}}) {
        ProbeCar car = MakeCar({60.0f, 1.0f}, "Car" + std::to_string(cars.size()));
        engine.GoLive(*car.root);
        cars.push_back({c, car});
    }
    RunSeconds(1.0f);  // settle on the suspension
    for (auto& [c, car] : cars) car.Drive(c.motorSpeedDegPerSec);
    // Taken after settling and before a driven frame runs, so only the driven distance counts. The
    // array is sized for exactly two cases and must grow with the list above.
    const float startX[2] = {cars[0].second.X(), cars[1].second.X()};
    RunSeconds(5.0f);

    for (std::size_t i = 0; i < cars.size(); ++i) {
        const auto& [c, car] = cars[i];
        SCOPED_TRACE("motor speed " + std::to_string(c.motorSpeedDegPerSec) + " deg/s");
        // Multiplying by the direction makes both runs positive: a car that goes from 60 to 38
        // gives (38 - 60) * -1 = 22.
        const float travelled = (car.X() - startX[i]) * c.expectedDirection;
        // 720 deg/s on a 0.4 m wheel rolls at 5 m/s; allow for the run-up.
        EXPECT_GT(travelled, 15.0f);
        // The cap is the distance at full speed with no run-up, about 5 m/s * 5 s = 25 m, plus a
        // little slack.
        EXPECT_LT(travelled, 26.0f);
        EXPECT_LT(std::fabs(car.root->Rotation()), 15.0f) << "the chassis tipped over";
        EXPECT_GT(car.root->Position().y, 0.5f) << "the car sank into the ground";
        // The wheels are simulated bodies of their own, written back into the child objects.
        const Vec2 wheelLocal = car.frontWheel->gameObject().LocalPosition().XY();
        // Sideways the wheel must stay close to its mount; the height below gets three times the
        // tolerance because the suspension moves there.
        EXPECT_NEAR(wheelLocal.x, ProbeCar::kFrontWheelAt.x, 0.05f);
        EXPECT_NEAR(wheelLocal.y, ProbeCar::kFrontWheelAt.y, 0.15f);
        // The joint turns against the travel direction, so the product is near -720 for both cars:
        // -720 * 1 and 720 * -1.
        EXPECT_LT(car.frontJoint->JointSpeedDegPerSec() * c.expectedDirection, -600.0f);
    }
}

TEST_F(PhysicsTest, LeftToRightChainHoldsAFallingBallAndStopsRaysFromAbove) {
    FlatStrip(40.0f);
    GameObject& ball = CreateObject("Ball");
    ball.Position({5.0f, 3.0f, 0.0f});
    ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>(0.5f);
    engine.GoLive(ball);
    RunSeconds(3.0f);
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.05f);

    // Cast at x = 12, well away from the ball at x = 5, so the ground lies exactly 5 m below the
    // start.
    const auto down = Physics2D::Raycast({12.0f, 5.0f}, {0.0f, -1.0f}, 10.0f, CollisionCategory::Ground);
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(down->collider->gameObject().Name(), "Ground");
    EXPECT_NEAR(down->point.y, 0.0f, 1e-4f);
    EXPECT_NEAR(down->distance, 5.0f, 1e-4f);
    EXPECT_NEAR(down->normal.y, 1.0f, 1e-4f);
    const auto unmasked = Physics2D::Raycast({5.0f, 5.0f}, {0.0f, -1.0f}, 10.0f);
    ASSERT_TRUE(unmasked.has_value());
    EXPECT_EQ(unmasked->collider->gameObject().Name(), "Ball") << "without a mask the ball on top is hit first";
    EXPECT_EQ(Physics2D::OverlapPoint({5.0f, 0.5f}), ball.GetComponent<CircleCollider2D>());
    // A chain is a line without an inside, so a point half a metre below it overlaps nothing.
    EXPECT_EQ(Physics2D::OverlapPoint({5.0f, -0.5f}), nullptr);
}

TEST_F(PhysicsTest, RacersPassThroughEachOtherButOtherBodiesDoNot) {
    struct Case {
        CollisionGroup group;
        bool expectApart;
    };
    FlatStrip(200.0f);
    for (Case c : {Case{CollisionGroup::Racer, false}, Case{CollisionGroup::Default, true}}) {
        SCOPED_TRACE(c.group == CollisionGroup::Racer ? "racer group" : "default group");
        // The cases use lanes 80 m apart, so the second pair cannot meet anything left by the
        // first.
        const float laneX = c.expectApart ? 120.0f : 40.0f;
        ProbeCar a = MakeCar({laneX, 1.0f}, "A", c.group);
        // With 2 m long hulls and a 0.2 m offset the cars start deeply overlapped. Only a pair
        // that collides gets pushed apart by the solver.
        ProbeCar b = MakeCar({laneX + 0.2f, 1.0f}, "B", c.group);
        engine.GoLive(*a.root);
        engine.GoLive(*b.root);
        RunSeconds(2.0f);
        // Sideways and vertical gaps are added up, so cars that end up stacked count as apart too.
        // Cars that ignore each other keep about their initial 0.2.
        const float apart = std::fabs(a.X() - b.X()) + std::fabs(a.root->Position().y - b.root->Position().y);
        if (c.expectApart)
            EXPECT_GT(apart, 0.8f);
        else
            EXPECT_LT(apart, 0.3f);
        // Both still stand on the ground: the racer filter keeps the ground collision.
        EXPECT_GT(a.root->Position().y, 0.4f);
        EXPECT_GT(b.root->Position().y, 0.4f);
        Destroy(a.root);
        Destroy(b.root);
        engine.RunFrame();
    }
}

TEST_F(PhysicsTest, FreezeHoldsTheCarInPlaceAndReleaseDrivesOn) {
    FlatStrip();
    ProbeCar car = MakeCar({0.0f, 1.0f});
    engine.GoLive(*car.root);
    car.Drive(-720.0f);
    RunSeconds(2.0f);
    ASSERT_GT(car.chassis->Velocity().x, 2.0f);

    car.Freeze(true);
    // Read before another frame runs; the later comparison is exact because a static body is not
    // moved by the solver.
    const Vec3 frozenAt = car.root->Position();
    RunSeconds(1.0f);
    EXPECT_TRUE(car.chassis->IsStatic());
    EXPECT_EQ(car.root->Position(), frozenAt);
    EXPECT_EQ(car.chassis->Velocity(), (Vec2{0.0f, 0.0f}));

    car.Freeze(false);
    // No second Drive call: the motor settings have to survive the freeze, and the car has to gain
    // its speed again from rest.
    RunSeconds(2.0f);
    EXPECT_GT(car.X() - frozenAt.x, 4.0f) << "the motor drives on after release";
}

TEST_F(PhysicsTest, TeleportingTheRootCarriesTheWheelsAndKeepsVelocity) {
    FlatStrip();
    ProbeCar car = MakeCar({30.0f, 1.0f});
    engine.GoLive(*car.root);
    car.Drive(-720.0f);
    RunSeconds(2.0f);
    const float speed = car.chassis->Velocity().x;
    ASSERT_GT(speed, 2.0f);

    // As the game does: move the root object, tilted, somewhere else entirely.
    car.root->Position({10.0f, 3.0f, 0.0f});
    car.root->Rotation(30.0f);
    RunPhysicsSteps(1);
    EXPECT_NEAR(car.chassis->Position().x, 10.0f, 0.2f);
    EXPECT_NEAR(car.chassis->Rotation(), 30.0f, 2.0f);
    for (Rigidbody2D* wheel : {car.backWheel, car.frontWheel}) {
        // Measured in the car's own frame, so the 30 degree tilt drops out and the mount points
        // can be compared directly.
        const Vec2 local = car.root->InverseTransformPoint(wheel->Position());
        const Vec2 expected = wheel == car.backWheel ? ProbeCar::kBackWheelAt : ProbeCar::kFrontWheelAt;
        EXPECT_NEAR(local.x, expected.x, 0.1f);
        EXPECT_NEAR(local.y, expected.y, 0.1f);
    }
    EXPECT_GT(car.chassis->Velocity().x, 0.5f * speed);

    // A child moved on its own (a wheel nudged by game code) is teleported too.
    car.frontWheel->gameObject().Position({50.0f, 3.0f, 0.0f});
    RunPhysicsSteps(1);
    // The joint still ties the wheel to a chassis some 40 m away and pulls on it within the step,
    // so the check asks only for roughly the new place.
    EXPECT_GT(car.frontWheel->Position().x, 40.0f);
}

TEST_F(PhysicsTest, SuspensionFrequencyAndDampingBecomeStiffnessFromBothMasses) {
    FlatStrip();
    ProbeCar car = MakeCar({0.0f, 1.0f});
    engine.GoLive(*car.root);
    RunPhysicsSteps(1);

    // Spring of two masses joined together: for 3 kg and 0.5 kg the reduced mass is 1.5 / 3.5 =
    // 0.4286 kg, and 4 Hz with ratio 0.7 gives a stiffness of about 270.7 and a damping of about
    // 15.1. Frequency comes first here, whereas WheelSuspension lists the ratio first.
    const auto expected = [](float frequency, float ratio, float massA, float massB) {
        const float mass = massA * massB / (massA + massB);
        const float omega = 2.0f * std::numbers::pi_v<float> * frequency;
        return std::pair{mass * omega * omega, 2.0f * mass * ratio * omega};
    };
    const auto [k, c] = expected(4.0f, 0.7f, ProbeCar::kChassisMass, ProbeCar::kWheelMass);
    EXPECT_NEAR(car.backJoint->SpringStiffness(), k, 1e-3f * k);
    EXPECT_NEAR(car.backJoint->SpringDamping(), c, 1e-3f * c);

    // The game raises the suspension with the part level every step; the spring follows.
    car.frontJoint->Suspension({1.0f, 4.3f, 90.0f});
    // Read back without a step in between, so the joint has to show the new values straight away.
    const auto [k2, c2] = expected(4.3f, 1.0f, ProbeCar::kChassisMass, ProbeCar::kWheelMass);
    EXPECT_NEAR(car.frontJoint->SpringStiffness(), k2, 1e-3f * k2);
    EXPECT_NEAR(car.frontJoint->SpringDamping(), c2, 1e-3f * c2);

    // Freezing zeroes the chassis' mass in Box2D; after release the spring is as before.
    car.Freeze(true);
    RunPhysicsSteps(2);
    car.Freeze(false);
    RunPhysicsSteps(1);
    // Freeze makes the wheel static as well, and the formula above would give 0 / 0 from two zero
    // masses, so a spring worked out while frozen must not remain.
    EXPECT_NEAR(car.backJoint->SpringStiffness(), k, 1e-3f * k);
}

TEST_F(PhysicsTest, DeactivatedBodyHangsStillAndFallsWhenReactivated) {
    GameObject& ball = CreateObject("Ball");
    ball.Position({0.0f, 10.0f, 0.0f});
    auto& body = ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>(0.5f);
    engine.GoLive(ball);
    RunSeconds(0.5f);
    const float fallen = 10.0f - ball.Position().y;
    // Free fall for half a second is 0.5 * 9.81 * 0.5 * 0.5, about 1.23 m; fixed steps land
    // slightly off that value.
    EXPECT_NEAR(fallen, 0.5f * 9.81f * 0.25f, 0.15f);

    ball.SetActive(false);
    ball.Position({0.0f, 20.0f, 0.0f});
    RunSeconds(0.5f);
    // Exact on purpose: while inactive, the object must be neither moved by gravity nor set back
    // to the body's old pose.
    EXPECT_EQ(ball.Position().y, 20.0f);

    ball.SetActive(true);
    RunSeconds(0.1f);
    EXPECT_LT(ball.Position().y, 20.0f);
    EXPECT_NEAR(body.Position().y, ball.Position().y, 1e-4f) << "re-enabled where the object was put";
}

TEST_F(PhysicsTest, BadShapesAreReportedOnceAndCollideWithNothing) {
    std::vector<std::string> errors;
    Log::SetSink([&](Log::Level level, std::string_view line) {
        if (level == Log::Level::Error) errors.emplace_back(line);
    });
    struct Case {
        const char* name;
        std::function<Collider&(GameObject&)> add;
        const char* expected;
    };
    // One shape has no height, one has its points on a single line, and one has two points 1 mm
    // apart that count as the same point.
    const Case cases[] = {
        {"FlatBox", [](GameObject& o) -> Collider& { return o.AddComponent<BoxCollider2D>(Vec2{1.0f, 0.0f}); },
         "BoxCollider2D on 'FlatBox': size must be > 0"},
        {"Line", [](GameObject& o) -> Collider& {
             return o.AddComponent<PolygonCollider2D>(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}});
         },
         "PolygonCollider2D on 'Line': the points enclose no area"},
        {"Dot", [](GameObject& o) -> Collider& {
             return o.AddComponent<ChainCollider2D>(std::vector<Vec2>{{0, 0}, {0.001f, 0}});
         },
         "ChainCollider2D on 'Dot': needs at least 2 distinct points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        GameObject& object = CreateObject(c.name);
        Collider& collider = c.add(object);
        engine.GoLive(object);
        // Switching off and on takes the object through enabling a second time, which must not log
        // the error again.
        object.SetActive(false);
        object.SetActive(true);
        EXPECT_FALSE(collider.HasFixture());
        ASSERT_EQ(errors.size(), 1u) << "logged once, not on every enable";
        // A search with rfind limited to position 0 is a prefix test, so the log line may carry
        // more text after the expected part.
        EXPECT_EQ(errors[0].rfind(c.expected, 0), 0u) << errors[0];
    }
    Log::SetSink({});
    RunPhysicsSteps(2);
}

// Same scenario in two fresh worlds: identical poses, bit for bit.
struct DriveScenario : PhysicsTest {
    // GoogleTest leaves TestBody pure virtual; the empty override lets the struct be created
    // directly, without the TEST_F macro.
    void TestBody() override {}
    Vec2 Run() {
        FlatStrip(100.0f);
        ProbeCar car = MakeCar({0.0f, 1.0f});
        engine.GoLive(*car.root);
        car.Drive(-720.0f);
        RunSeconds(4.0f);
        return car.root->Position().XY();
    }
};

// The fixture tears the world down before the engine; the app may do it the other way round,
// with bodies, joints and a live trigger overlap still in the scene.
TEST(PhysicsTeardown, EngineMayGoBeforeTheWorld) {
    // Declared outside the block so that it outlives the engine, which ends at the inner closing
    // brace.
    PhysicsWorld physics;
    {
        Engine engine;
        engine.AddSystem(&physics);
        GameObject& zone = CreateObject("Zone");
        zone.AddComponent<BoxCollider2D>(Vec2{4.0f, 4.0f}).IsTrigger(true);
        zone.AddComponent<TriggerLog>();
        engine.GoLive(zone);
        GameObject& ball = CreateObject("Ball");
        ball.AddComponent<Rigidbody2D>();
        ball.AddComponent<CircleCollider2D>(0.5f);
        engine.GoLive(ball);
        // Both objects stay at their default position, so they overlap from the start. In ten
        // frames the ball falls only about 0.14 m and is still inside the 4 m box when the engine
        // goes.
        for (int i = 0; i < 10; ++i) engine.RunFrame();
        ASSERT_EQ(zone.GetComponent<TriggerLog>()->Count(TriggerDispatch::Kind::Enter, "Ball"), 1);
    }
    EXPECT_EQ(physics.BodyCount(), 0u);
}

TEST(PhysicsDeterminism, SameInputsGiveTheSamePoses) {
    // The temporary dies at the end of this statement, so the first world is gone before the
    // second one is built.
    const Vec2 first = DriveScenario().Run();
    const Vec2 second = DriveScenario().Run();
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace physics_test
