// The wheel and roof sensors on real vehicles in the physics world, and the track triggers.
#include <string>

#include "engine/physics/Rigidbody2D.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "tests/vehicle/VehicleFixture.h"
#include "vehicle/CarBrokenCheck.h"
#include "vehicle/CarGroundCheck.h"
#include "vehicle/DestroyOnCollision.h"
#include "vehicle/DestroyOthers.h"
#include "vehicle/RespawnOnCollision.h"

namespace vehicle_test {
namespace {

// Puts real vehicle templates, or a plain ball or crate, into the physics world, runs whole frames
// and checks what the sensors and triggers did. A test lays the ground first, places its bodies
// and trigger zones, then steps the engine and reads flags, times, tags or object references. The
// helpers find the wheel and roof sensors among a vehicle's children and build the zones. Sensor
// times are compared on the scene clock, and a frame counts as 1/60 s, so a frame limit in a loop
// is also a time limit.
class SensorTest : public VehicleTest {
protected:
    static CarGroundCheck* WheelSensor(VehicleController& car, bool front) {
        // The front and back sensors are told apart by isFrontWheel. The result is null when none
        // matches, and the tests use it without a check, so a template must have both.
        std::vector<CarGroundCheck*> sensors;
        car.gameObject().GetComponentsInChildren(sensors);
        for (CarGroundCheck* s : sensors)
            if (s->isFrontWheel == front) return s;
        return nullptr;
    }
    static CarBrokenCheck* Roof(VehicleController& car) { return car.gameObject().GetComponentInChildren<CarBrokenCheck>(); }
    static float Now() { return static_cast<float>(eng::Time::TimeSinceSceneLoad()); }

    // A static trigger box tagged tag, centred at at, live.
    eng::GameObject& Zone(const std::string& name, const std::string& tag, eng::Vec2 at, eng::Vec2 size) {
        // The tag, position and trigger flag are set before GoLive, so the zone is complete when
        // it goes live.
        eng::GameObject& zone = eng::CreateObject(name);
        zone.Tag(tag);
        zone.Position({at.x, at.y, 0.0f});
        zone.AddComponent<eng::BoxCollider2D>(size).IsTrigger(true);
        engine.GoLive(zone);
        return zone;
    }
};

TEST_F(SensorTest, DrivingOffALedgeRaisesEachWheelsFlagThenTheJumpAndLandingClearsThem) {
    // A ledge at x = 12 dropping 12 m: the front wheel leaves first.
    Ground({{-20.0f, 0.0f}, {12.0f, 0.0f}, {12.2f, -12.0f}, {200.0f, -12.0f}});
    VehicleController& car = Player(0);
    // The spawn leaves the wheels above the ground; these 90 frames let the vehicle drop and
    // settle before its flags are read.
    Seconds(1.5);
    ASSERT_FALSE(car.IsFrontWheelJump());
    bool sawFrontOnly = false, sawJump = false, landed = false;
    int voicesAtTakeOff = 0;
    float takeOffAt = 0.0f;
    // At most 480 frames, ended early by the landing. The gas is pressed again before each frame
    // and the flags are read after it, so a pass sees the state that its own frame produced.
    for (int frame = 0; frame < 60 * 8 && !landed; ++frame) {
        GameController::IsGasPressed(true);
        engine.RunFrame();
        if (car.IsFrontWheelJump() && !car.IsBackWheelJump()) {
            sawFrontOnly = true;
            EXPECT_FALSE(car.IsVehicleJump()) << "one wheel up is not a jump";
            EXPECT_EQ(car.Rotation(), 0.0f) << "no air torque with a wheel down";
        }
        // Runs once, in the first frame that reports the jump. TimeJump is compared with the clock
        // itself, so the clock has to be read before another frame moves it on.
        if (car.IsVehicleJump() && !sawJump) {
            sawJump = true;
            takeOffAt = Now();
            voicesAtTakeOff = Voices();
            EXPECT_FLOAT_EQ(WheelSensor(car, false)->TimeJump(), takeOffAt) << "the back wheel completed the take-off";
            // Only the sensor that completes the take-off stores a time. The front wheel left
            // earlier, so its sensor still holds 0.
            EXPECT_EQ(WheelSensor(car, true)->TimeJump(), 0.0f);
        }
        if (sawJump && !car.IsVehicleJump()) landed = true;
    }
    EXPECT_TRUE(sawFrontOnly);
    ASSERT_TRUE(sawJump);
    ASSERT_TRUE(landed);
    EXPECT_GT(Now(), takeOffAt + 1.0f) << "a 12 m fall";
    EXPECT_EQ(Voices(), voicesAtTakeOff + 1) << "one landing thud";
    EXPECT_EQ(WheelSensor(car, false)->TimeJump() + WheelSensor(car, true)->TimeJump(), 0.0f)
        << "the landing sensor forgets its take-off";
}

TEST_F(SensorTest, OnlyTheLocalPlayersWheelsCountAsTheLocalPlayer) {
    Flat();
    VehicleController& player = Player(0);
    VehicleController& enemy = Spawn(1, "Enemy", -3.0f);
    Frames(1);
    EXPECT_TRUE(WheelSensor(player, true)->CheckLocalPlayer());
    EXPECT_FALSE(WheelSensor(enemy, true)->CheckLocalPlayer());
    // From here the ids matter: the vehicle keeps its tag "Player", so "Guest" against "Host" is
    // what turns the answer to false.
    GameController::IsMultiplayer(true);
    GameController::PlayerId("Host");
    player.GetPlayerInfo()->PlayerId("Guest");
    EXPECT_FALSE(WheelSensor(player, false)->CheckLocalPlayer()) << "online: another device's racer";
    player.GetPlayerInfo()->PlayerId("Host");
    // The same sensor now gives another answer, so it must not remember the result of an earlier
    // call.
    EXPECT_TRUE(WheelSensor(player, false)->CheckLocalPlayer());
}

TEST_F(SensorTest, ThreeSecondsOnTheRoofCallsTheBreakdownService) {
    Flat();
    const eng::Prefab* prefab = eng::Prefabs::Find(VehicleTemplatePath(0));
    // Spawn has no way to turn a vehicle over, so this one is instantiated directly, rotated by
    // 180 degrees.
    eng::GameObject& root = eng::Instantiate(*prefab, {5.0f, 1.6f, 0.0f}, 180.0f);
    root.Tag("Player");
    CarBrokenCheck& roof = *Roof(*root.GetComponent<VehicleController>());
    float enteredAt = 0.0f;
    for (int frame = 0; frame < 600 && root.CompareTag("Player"); ++frame) {
        engine.RunFrame();
        // TimeEnter is 0 until the roof touches; the first other value is kept as the start of the
        // contact.
        if (enteredAt == 0.0f) enteredAt = roof.TimeEnter();
    }
    ASSERT_GT(enteredAt, 0.0f) << "the roof touched the ground";
    ASSERT_EQ(root.Tag(), "Untagged") << "the service took the vehicle";
    // The loop stops after the frame that changed the tag, so the clock still shows the moment of
    // the call.
    const float calledAt = Now();
    EXPECT_GT(calledAt - enteredAt, 3.0f);
    // Time is looked at once a frame, so the call may come 1/60 s late; the extra 0.001 s allows
    // for float rounding. A touch at 0.5 s needs its call after 3.5 s and by about 3.518 s.
    EXPECT_LE(calledAt - enteredAt, 3.0f + 1.0f / 60.0f + 0.001f) << "within a frame of 3 s";
    EXPECT_EQ(roof.ServiceCalls(), 1);
    EXPECT_EQ(GameController::TotalBroken(), 1);
}

// Stood on its tail (or its nose), a vehicle rests on the end of its body, not on the roof: it is
// as broken, or full gas would hold it there for the rest of the race.
TEST_F(SensorTest, AVehicleStoodOnEitherEndIsServicedLikeOneOnItsRoof) {
    for (float noseUpDeg : {90.0f, -90.0f}) {
        SCOPED_TRACE(noseUpDeg);
        Flat();
        // The buggy: its roof is short of the ends of its body (2.3 m long).
        const eng::Prefab* prefab = eng::Prefabs::Find(VehicleTemplatePath(1));
        // Half of 2.3 m is 1.15 m, so for a body centred on its root the lower end starts about
        // 0.1 m above the ground.
        eng::GameObject& root = eng::Instantiate(*prefab, {5.0f, 1.25f, 0.0f}, noseUpDeg);
        root.Tag("Player");
        eng::Rigidbody2D& body = *root.GetComponent<VehicleController>()->Body();
        for (int frame = 0; frame < 60 * 5 && root.CompareTag("Player"); ++frame) {
            // Held stood up on the end of its body (it would tip over by itself).
            root.Rotation(noseUpDeg);
            // Resetting the rotation alone would leave the spin of the last step, which would tip
            // the body again in the next one.
            body.AngularVelocityDegPerSec(0.0f);
            engine.RunFrame();
        }
        EXPECT_EQ(root.Tag(), "Untagged") << "the service took the vehicle";
        eng::Destroy(&root);
        engine.RunFrame();
    }
}

TEST_F(SensorTest, ARoofThatTouchesForUnderThreeSecondsCallsNothing) {
    Flat();
    const eng::Prefab* prefab = eng::Prefabs::Find(VehicleTemplatePath(0));
    eng::GameObject& root = eng::Instantiate(*prefab, {5.0f, 1.6f, 0.0f}, 180.0f);
    root.Tag("Player");
    VehicleController& car = *root.GetComponent<VehicleController>();
    CarBrokenCheck& roof = *Roof(car);
    while (roof.TimeEnter() == 0.0f && Now() < 5.0f) engine.RunFrame();
    // The wait above also ends at 5 s without a touch, which the assertion below catches. The next
    // wait overshoots 2.9 s by a frame at most, to about 2.917 s, and so stays under the 3 s
    // limit.
    const float enteredAt = roof.TimeEnter();
    ASSERT_GT(enteredAt, 0.0f);
    while (Now() < enteredAt + 2.9f) engine.RunFrame();
    // Lifted clear and held there: the contact ends.
    car.SetRigidBody(false);
    root.Position({5.0f, 6.0f, 0.0f});
    // Together with the 2.9 s before, this is 4.9 s since the touch: a timer that ran on after the
    // contact ended would call the service here.
    Seconds(2.0);
    EXPECT_EQ(root.Tag(), "Player");
    EXPECT_EQ(roof.ServiceCalls(), 0);
    EXPECT_EQ(GameController::TotalBroken(), 0);
}

TEST_F(SensorTest, ARespawnZonePutsItsVisitorBackAtItsStartPosition) {
    Flat();
    Zone("RespawnZone", "Respawn", {30.0f, 2.0f}, {4.0f, 2.0f});
    struct Case {
        const char* name;
        std::optional<eng::Vec3> start;
        eng::Vec3 expected;
    };
    for (const Case& c : {Case{"Default", std::nullopt, {-4.0f, -1.0f, 0.0f}}, Case{"Own", eng::Vec3{2.0f, 8.0f, 0.0f}, {2.0f, 8.0f, 0.0f}}}) {
        SCOPED_TRACE(c.name);
        eng::GameObject& ball = eng::CreateObject(c.name);
        ball.Position({30.0f, 6.0f, 0.0f});
        ball.AddComponent<eng::Rigidbody2D>();
        ball.AddComponent<eng::CircleCollider2D>(0.3f);
        auto& respawn = ball.AddComponent<RespawnOnCollision>();
        // Without a start of its own the component keeps its default, which the first case expects
        // to be (-4, -1, 0).
        if (c.start) respawn.startPosition = *c.start;
        engine.GoLive(ball);
        bool moved = false;
        for (int frame = 0; frame < 120 && !moved; ++frame) {
            engine.RunFrame();
            // The ball falls straight down at x = 30 and both start positions lie left of 20, so
            // only the respawn can bring it below that. Stopping in that very frame allows the
            // exact comparison of positions below.
            moved = ball.Position().x < 20.0f;
        }
        ASSERT_TRUE(moved);
        EXPECT_EQ(ball.Position(), c.expected);
        EXPECT_LT(ball.GetComponent<eng::Rigidbody2D>()->Velocity().y, -1.0f) << "its fall goes on";
        eng::Destroy(&ball);
    }
}

TEST_F(SensorTest, APickupWithDestroyOnCollisionGoesWhenThePlayerTouchesIt) {
    Flat();
    eng::GameObject& forEnemy = Zone("Pickup", "Untagged", {-6.0f, 0.8f}, {1.0f, 1.0f});
    forEnemy.AddComponent<DestroyOnCollision>();
    eng::GameObject& forPlayer = Zone("Pickup", "Untagged", {6.0f, 0.8f}, {1.0f, 1.0f});
    forPlayer.AddComponent<DestroyOnCollision>();
    // The references test false once their object is destroyed, so they can be asked after the
    // pickup is gone, when a plain C++ reference would dangle.
    eng::ObjectRef enemyPickup(&forEnemy), playerPickup(&forPlayer);
    // Both vehicles come from template 0 and spawn right above their pickup, so the tag is what
    // separates the two outcomes.
    Spawn(0, "Enemy", -6.0f);
    Player(0, 6.0f);
    Seconds(1.0);
    EXPECT_TRUE(enemyPickup) << "an opponent does not take it";
    EXPECT_FALSE(playerPickup);
}

TEST_F(SensorTest, DestroyOthersRemovesRacersAndNothingElse) {
    Flat();
    eng::GameObject& zone = Zone("Pit", "Untagged", {0.0f, 1.0f}, {30.0f, 2.0f});
    zone.AddComponent<DestroyOthers>();
    eng::ObjectRef player(&Player(0, -5.0f).gameObject());
    eng::ObjectRef enemy(&Spawn(1, "Enemy", 5.0f).gameObject());
    // The crate has a body and a collider and drops from y = 3 into the zone, whose top is at y =
    // 2. It survives because of what it is, not because it stayed outside.
    eng::GameObject& box = eng::CreateObject("Crate");
    box.Position({0.0f, 3.0f, 0.0f});
    box.AddComponent<eng::Rigidbody2D>();
    box.AddComponent<eng::BoxCollider2D>(eng::Vec2{0.5f, 0.5f});
    engine.GoLive(box);
    eng::ObjectRef crate(&box);
    Seconds(1.0);
    EXPECT_FALSE(player);
    EXPECT_FALSE(enemy);
    EXPECT_TRUE(crate);
    EXPECT_TRUE(GameManagerOffline::sVehicles.empty()) << "removed vehicles leave the race list";
}

}  // namespace
}  // namespace vehicle_test
