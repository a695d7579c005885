/*
 * Runs small scenes through the physics steps and checks which enter, stay and exit events reach
 * the objects on both sides of a trigger overlap. Each test sets a trigger zone or a sensor
 * against a car, a ball or the ground, and a TriggerLog records what happened by kind, other
 * object's name and step. Objects receive their colliders and logs before they go live, and a
 * zone's callback is set before the first step, so no event is missed. The tests then count the
 * recorded entries, relying on every overlap that was announced being closed by exactly one exit.
 */
#include "TestWorld.h"

namespace physics_test {
namespace {

using Kind = TriggerLog::Kind;

// A static trigger box of its own (no Rigidbody2D), like a pickup lying on the track.
TriggerLog& MakeZone(Engine& engine, const std::string& name, Vec2 at, Vec2 size) {
    GameObject& zone = CreateObject(name);
    zone.Position({at.x, at.y, 0.0f});
    auto& box = zone.AddComponent<BoxCollider2D>(size);
    box.IsTrigger(true);
    box.Group(CollisionGroup::Trigger);
    auto& log = zone.AddComponent<TriggerLog>();
    engine.GoLive(zone);
    // The log is a component of the zone, so this reference is usable only as long as the zone
    // itself exists.
    return log;
}

TEST_F(PhysicsTest, DrivingThroughAPickupGivesOneEnterAStayEveryStepAndOneExit) {
    FlatStrip();
    TriggerLog& pickup = MakeZone(engine, "Pickup", {10.0f, 1.0f}, {1.0f, 2.0f});
    ProbeCar car = MakeCar({0.0f, 1.0f});
    auto& carLog = car.root->AddComponent<TriggerLog>();
    engine.GoLive(*car.root);
    // A negative speed drives towards positive x, which is where the zones lie.
    car.Drive(-720.0f);
    RunSeconds(6.0f);
    // The pickup stands at x = 10. Without this check a slow car would show up below as a missing
    // exit, which would look like a trigger fault.
    ASSERT_GT(car.X(), 14.0f) << "the car must have passed the pickup";

    // The pickup hears each of the car's colliders on its own object: the body and both tyres.
    for (const char* part : {"Car", "BackWheel", "FrontWheel"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(pickup.Count(Kind::Enter, part), 1);
        EXPECT_EQ(pickup.Count(Kind::Exit, part), 1);
    }
    // The -1 means "not heard". If both events are missing, -1 < -1 fails and the test stops
    // before it subtracts the steps.
    std::int64_t enterStep = -1;
    std::int64_t exitStep = -1;
    std::vector<std::int64_t> stays;
    for (const auto& e : pickup.entries) {
        if (e.other != "Car") continue;
        if (e.kind == Kind::Enter) enterStep = e.step;
        if (e.kind == Kind::Exit) exitStep = e.step;
        if (e.kind == Kind::Stay) stays.push_back(e.step);
    }
    ASSERT_LT(enterStep, exitStep);
    // An enter at step 100 and an exit at step 104 leave 104 - 100 - 1 = 3 stays, at steps 101,
    // 102 and 103. The loop below checks that they are consecutive.
    ASSERT_EQ(stays.size(), static_cast<std::size_t>(exitStep - enterStep - 1)) << "one stay per step in between";
    for (std::size_t i = 0; i < stays.size(); ++i) EXPECT_EQ(stays[i], enterStep + 1 + static_cast<std::int64_t>(i));

    // The car's own object hears the pickup through its body collider, in the same steps.
    EXPECT_EQ(carLog.Count(Kind::Enter, "Pickup"), 1);
    EXPECT_EQ(carLog.Count(Kind::Stay, "Pickup"), static_cast<int>(stays.size()));
    EXPECT_EQ(carLog.Count(Kind::Exit, "Pickup"), 1);
}

TEST_F(PhysicsTest, WheelSensorStaysOnAChainOfManyEdgesUntilTheCarLeavesTheGround) {
    FlatStrip();
    ProbeCar car = MakeCar({0.0f, 1.0f});
    TriggerLog& sensor = AddSensor(car, "BackWheelSensor", ProbeCar::kBackWheelAt, 0.5f);
    engine.GoLive(*car.root);
    car.Drive(-720.0f);
    RunSeconds(4.0f);
    ASSERT_GT(car.X(), 10.0f);

    EXPECT_EQ(sensor.Count(Kind::Enter, "Ground"), 1);
    EXPECT_EQ(sensor.Count(Kind::Exit, "Ground"), 0) << "passing from one edge to the next is no exit";
    // Together with the single enter and no exit, a long run of stays shows that the overlap was
    // held and not silently dropped.
    EXPECT_GT(sensor.Count(Kind::Stay, "Ground"), 150);
    // A sensor on the chassis' body sees neither its own body nor the jointed wheels.
    EXPECT_EQ(sensor.entries.size(), static_cast<std::size_t>(sensor.Count(Kind::Enter, "Ground") +
                                                             sensor.Count(Kind::Stay, "Ground")));

    // Only the height changes, so the exit comes from leaving the ground and not from moving along
    // it. One step must be enough to report it.
    car.root->Position({car.X(), 8.0f, 0.0f});
    RunPhysicsSteps(1);
    EXPECT_EQ(sensor.Count(Kind::Exit, "Ground"), 1);
}

TEST_F(PhysicsTest, TriggerThatDestroysTheCarInItsCallbackEndsCleanly) {
    FlatStrip();
    TriggerLog& killer = MakeZone(engine, "Killer", {8.0f, 1.0f}, {1.0f, 2.0f});
    killer.onTrigger = [](Kind kind, Collider& other) {
        // The kind is tested first, so the exit that the destruction itself causes does not call
        // Destroy again.
        if (kind == Kind::Enter && other.gameObject().CompareTag("Player")) Destroy(&other.gameObject());
    };
    ProbeCar car = MakeCar({0.0f, 1.0f});
    engine.GoLive(*car.root);
    // Taken while the car is alive. It turns false once the car is gone, whereas the raw pointer
    // in car.root could not be asked.
    const ObjectRef carRef(car.root);
    car.Drive(-720.0f);
    RunSeconds(4.0f);

    EXPECT_FALSE(carRef) << "the car was destroyed";
    EXPECT_EQ(killer.Count(Kind::Enter, "Car"), 1);
    // The survivor hears the end of every overlap it had been told of, at the destruction.
    EXPECT_EQ(killer.Count(Kind::Exit, "Car"), 1);
    // Compared with the enters and not with a fixed number, because the front wheel may or may not
    // have reached the zone before the body did.
    EXPECT_EQ(killer.Count(Kind::Exit, "FrontWheel"), killer.Count(Kind::Enter, "FrontWheel"));
    // Half a second more must add nothing: a destroyed car leaves no late stay or second exit
    // behind.
    const std::size_t heard = killer.entries.size();
    RunSeconds(0.5f);
    EXPECT_EQ(killer.entries.size(), heard);
}

TEST_F(PhysicsTest, PickupTakenByOneColliderIsNotReportedToTheCarsOtherColliders) {
    // The car starts on top of the coin: its body and its sensor begin to overlap it in the
    // same step, and the coin goes with the first report.
    TriggerLog& coin = MakeZone(engine, "Coin", {0.0f, 1.0f}, {0.5f, 0.5f});
    // Counted in a local variable because the coin's own log goes away with the coin.
    int coinEnters = 0;
    coin.onTrigger = [&coin, &coinEnters](Kind kind, Collider&) {
        if (kind != Kind::Enter) return;
        ++coinEnters;
        Destroy(&coin.gameObject());
    };
    ProbeCar car = MakeCar({0.0f, 1.0f});
    // This test lays no ground, so without gravity the car stays on the coin instead of falling
    // away.
    car.chassis->GravityScale(0.0f);
    auto& bodyLog = car.root->AddComponent<TriggerLog>();
    TriggerLog& sensorLog = AddSensor(car, "Sensor", {0.0f, 0.0f}, 0.3f);
    engine.GoLive(*car.root);
    RunSeconds(0.5f);

    EXPECT_EQ(coinEnters, 1);
    const int carEnters = bodyLog.Count(Kind::Enter, "Coin") + sensorLog.Count(Kind::Enter, "Coin");
    // Only the sum is fixed, since either collider may be reported first. If the body is first,
    // its log holds one enter and one exit and the sensor's log holds neither.
    EXPECT_EQ(carEnters, 1);
    EXPECT_EQ(bodyLog.Count(Kind::Exit, "Coin"), bodyLog.Count(Kind::Enter, "Coin"));
    EXPECT_EQ(sensorLog.Count(Kind::Exit, "Coin"), sensorLog.Count(Kind::Enter, "Coin"));
    EXPECT_EQ(bodyLog.Count(Kind::Stay, "Coin") + sensorLog.Count(Kind::Stay, "Coin"), 0);
}

TEST_F(PhysicsTest, OverlapEndsWhenASideIsDisabledOrFrozenAndStaysWhileAsleep) {
    FlatStrip(40.0f);
    TriggerLog& zone = MakeZone(engine, "Zone", {5.0f, 0.5f}, {3.0f, 3.0f});
    GameObject& ball = CreateObject("Ball");
    ball.Position({5.0f, 0.6f, 0.0f});
    auto& body = ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>(0.5f);
    auto& ballLog = ball.AddComponent<TriggerLog>();
    engine.GoLive(ball);
    RunSeconds(2.0f);
    ASSERT_EQ(ballLog.Count(Kind::Enter, "Zone"), 1);
    EXPECT_FALSE(body.IsAwake()) << "the ball should have come to rest";
    const int stays = ballLog.Count(Kind::Stay, "Zone");
    RunPhysicsSteps(10);
    // The count is taken after the ball has fallen asleep, so these ten stays can come only from a
    // sleeping overlap.
    EXPECT_EQ(ballLog.Count(Kind::Stay, "Zone"), stays + 10) << "a sleeping overlap still stays";

    struct Case {
        const char* name;
        std::function<void(bool)> switchOff;
    };
    const Case cases[] = {
        {"zone deactivated", [&](bool off) { zone.gameObject().SetActive(!off); }},
        {"ball frozen", [&](bool off) { body.Type(off ? BodyType::Static : BodyType::Dynamic); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are relative because the cases share one log: the enters go from 1 to 2 in the
        // first case and from 2 to 3 in the second.
        const int enters = ballLog.Count(Kind::Enter, "Zone");
        const int exits = ballLog.Count(Kind::Exit, "Zone");
        c.switchOff(true);
        RunPhysicsSteps(3);
        EXPECT_EQ(ballLog.Count(Kind::Exit, "Zone"), exits + 1);
        c.switchOff(false);
        RunPhysicsSteps(3);
        // Switching back must announce a new enter, not resume the old overlap with a stay.
        EXPECT_EQ(ballLog.Count(Kind::Enter, "Zone"), enters + 1);
    }
}

}  // namespace
}  // namespace physics_test
