// The drive model's rules as the player and the opponents meet them: commands built frame by
// frame from the pedals, applied in the fixed step, the finish, the opponents' speeds and the
// part levels.
#include <algorithm>
#include <set>
#include <string>

#include "engine/physics/WheelJoint2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Label.h"
#include "state/Catalogue.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicle_test {
namespace {

// Puts vehicles on a flat strip, runs the frame loop and checks the commands, motor settings and
// race state that come out. The pedal flags go in through GameController, whose state is shared by
// all vehicles. A frame turns them into the Movement and Rotation commands, and the fixed step
// hands those to the wheel motors and the body, so tests that read a motor let steps or several
// frames pass first. Most tests begin with StartedPlayer and then write a command directly to skip
// the ramp. Settings a vehicle takes up in its first frame, such as speed, part levels and
// ownership, are written before that frame runs.
class DriveTest : public VehicleTest {
protected:
    // The Mini Car as the player's, with a top command of 1400 before the engine part (level 1:
    // +20), standing on a flat strip after its first frame, past the start line unless told.
    VehicleController& StartedPlayer(float x = 5.0f) {
        Flat();
        VehicleController& car = Player(0, x);
        // Has to come before the first frame, because that frame adds the engine part's 20 to it.
        // Set afterwards it would put the top back to 1400, and the gas ramp would then stop at
        // 1410 instead of 1440.
        car.speed = 1400.0f;
        Frames(1);
        return car;
    }
    static void Pedals(bool gas, bool brake) {
        GameController::IsGasPressed(gas);
        GameController::IsBrakePressed(brake);
    }
    // Holds the pedals for n frames.
    void Hold(bool gas, bool brake, int n) {
        for (int i = 0; i < n; ++i) {
            // Pressed again before each frame because a frame may clear the flags itself, as it
            // does with an empty tank or when braking behind the start.
            Pedals(gas, brake);
            engine.RunFrame();
        }
    }
};

// The ramp adds 30 while the command is below the top and does not clamp the result. With a top of
// 1420, frame 47 gives 1410, still below, so frame 48 adds a full 30 and lands on 1440, where the
// command stays.
TEST_F(DriveTest, FullGasRampsThirtyAFrameAndSettlesAtTheFirstValuePastTheTop) {
    VehicleController& car = StartedPlayer();
    ASSERT_FLOAT_EQ(car.speed, 1420.0f);
    Pedals(false, false);
    car.Movement(0.0f);
    for (int frame = 1; frame <= 47; ++frame) {
        Hold(true, false, 1);
        ASSERT_FLOAT_EQ(car.Movement(), 30.0f * frame) << "frame " << frame;
    }
    Hold(true, false, 1);
    EXPECT_FLOAT_EQ(car.Movement(), 1440.0f) << "frame 48";
    // Clears the bits the ramp has set, so the mask read below covers just the 30 frames held at
    // the top.
    car.ClearChangeMask();
    Hold(true, false, 30);
    EXPECT_FLOAT_EQ(car.Movement(), 1440.0f);
    EXPECT_EQ(car.ChangeMask(), 0u) << "holding the top changes no replicated command";
    // 47 ramp frames, one more to 1440 and 30 held make 78 gas frames, so the gauge goes on
    // climbing after the command has settled.
    EXPECT_EQ(GameController::SpeedRPM(), 78) << "the gauge climbs one a gas frame, to 180";
}

// Coasting takes 4 a frame towards zero from either side, and a remainder smaller than 4 goes to 0
// instead of crossing it. From -1402, 350 frames leave -2 and frame 351 gives 0, not 2.
TEST_F(DriveTest, CoastingMovesTheCommandByFourToExactlyZero) {
    VehicleController& car = StartedPlayer();
    struct Case {
        float from;
        int frames;  // until it reads 0
        float oneBefore;
    };
    for (const Case c : {Case{1440.0f, 360, 4.0f}, Case{2.0f, 1, 2.0f}, Case{-1402.0f, 351, -2.0f}}) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        car.Movement(c.from);
        Hold(false, false, c.frames - 1);
        EXPECT_FLOAT_EQ(car.Movement(), c.oneBefore);
        Hold(false, false, 1);
        // Compared exactly, not within a float tolerance: the motors are released on a zero
        // command, so a tiny remainder would matter.
        EXPECT_EQ(car.Movement(), 0.0f);
        EXPECT_EQ(car.GaugeSpeed(), 0);
    }
    // The motors are set in the fixed step, so steps have to run before the zero command shows on
    // the joints.
    Steps(2);
    EXPECT_FALSE(car.backWheel->UseMotor()) << "a zero command lets the wheels roll freely";
    EXPECT_FALSE(car.frontWheel->UseMotor());
}

TEST_F(DriveTest, TheBrakeSoundsOncePerPressOnlyOnTheGroundAndAbove500) {
    VehicleController& car = StartedPlayer();
    // The sound needs the wheels on the ground, and a landing could add voices of its own to the
    // count taken below.
    Seconds(1.5);  // settled on its wheels, past the landing
    car.Movement(1440.0f);
    const int before = Voices();
    Hold(false, true, 1);
    EXPECT_EQ(Voices(), before + 1) << "the first brake frame from 1440 (1410 > 500)";
    Hold(false, true, 10);
    EXPECT_EQ(Voices(), before + 1) << "holding brake does not repeat it";
    Hold(false, false, 1);
    Hold(false, true, 1);
    EXPECT_EQ(Voices(), before + 2) << "a coasting frame re-arms it";

    // Re-arms the sound first, so the silence that follows can only come from the jump flag and
    // not from a press still being held.
    Hold(false, false, 1);
    car.IsVehicleJump(true);
    Hold(false, true, 1);
    EXPECT_EQ(Voices(), before + 2) << "no brake sound in the air";
    car.IsVehicleJump(false);
    Hold(false, false, 1);
    // Written after the coasting frame, which would otherwise take 4 off it. The brake frame then
    // goes from 520 to 490, and it is this new value that is compared with 500.
    car.Movement(520.0f);
    Hold(false, true, 1);
    EXPECT_EQ(Voices(), before + 2) << "490 is not above 500";
}

TEST_F(DriveTest, InTheAirGasLiftsTheNoseAndBrakeDropsIt) {
    VehicleController& car = StartedPlayer();
    // The flag is raised by hand, so the air rules apply although the car has just been placed on
    // the strip.
    car.IsVehicleJump(true);
    struct Case {
        bool gas, brake;
        float rotation;
    };
    // The command's sign is the opposite of the body's turn: gas gives a negative Rotation, which
    // the next test shows as a positive, anticlockwise angular velocity.
    for (const Case c : {Case{true, false, -car.rotationSpeed}, Case{false, true, car.rotationSpeed},
                         Case{false, false, 0.0f}}) {
        Hold(c.gas, c.brake, 1);
        EXPECT_FLOAT_EQ(car.Rotation(), c.rotation) << "gas " << c.gas << " brake " << c.brake;
    }
    car.IsVehicleJump(false);
    Hold(true, false, 1);
    EXPECT_EQ(car.Rotation(), 0.0f) << "no air torque with a wheel on the ground";
}

TEST_F(DriveTest, TheAirTorqueTurnsTheBodyTheWayTheCommandSays) {
    // High above any ground, with the motors kept off, only the air torque turns the body.
    VehicleController& car = Spawn(0, "Player", 5.0f, 200.0f);
    // With no gas or brake step the pedals leave the command at 0, and the motors stay off. Driven
    // wheels would push back on the body and hide the effect of the air torque.
    car.accelerationSpeed = 0.0f;
    car.accelerationBrake = 0.0f;
    Frames(1);
    car.IsVehicleJump(true);
    Hold(true, false, 20);
    EXPECT_GT(car.Body()->AngularVelocityDegPerSec(), 5.0f) << "gas: anticlockwise, nose up";
    // Three times as long as the gas, because the brake first has to cancel the anticlockwise spin
    // before it can turn the body the other way.
    Hold(false, true, 60);
    EXPECT_LT(car.Body()->AngularVelocityDegPerSec(), -5.0f) << "brake: clockwise, nose down";
}

TEST_F(DriveTest, TheTurboAddsFiveHundredToTheCommandEvenWhileReversing) {
    VehicleController& car = StartedPlayer();
    // Lets the brake be held without changing the command. With no pedal down it would coast from
    // -300 towards zero during the three frames.
    car.accelerationBrake = 0.0f;
    GameController::IsTurboActivated(true);
    car.Movement(-300.0f);
    Hold(false, true, 3);
    ASSERT_FLOAT_EQ(car.Movement(), -300.0f);
    EXPECT_TRUE(car.backWheel->UseMotor());
    // A joint's motor speed is the negated command, so negative values drive forward. The 500 is
    // added before the negation and only on the way to the motor: Movement itself still reads
    // -300.
    EXPECT_FLOAT_EQ(car.backWheel->Motor().motorSpeedDegPerSec, -200.0f) << "-(-300 + 500): forward 200";
    EXPECT_FLOAT_EQ(car.frontWheel->Motor().motorSpeedDegPerSec, -200.0f);
    EXPECT_FLOAT_EQ(car.backWheel->Motor().maxMotorTorque, car.Motor().maxMotorTorque) << "the template's torque";

    // The turbo flag is still on here, so without the zero check the motors would run at 500.
    car.Movement(0.0f);
    Hold(false, false, 3);
    EXPECT_FALSE(car.backWheel->UseMotor()) << "with a zero command the turbo does nothing";

    // Spawned with the turbo flag still raised, so a motor at exactly the drawn speed shows that
    // the 500 was left out.
    VehicleController& enemy = Spawn(1, "Enemy", 5.0f);
    Frames(3);
    EXPECT_FLOAT_EQ(enemy.backWheel->Motor().motorSpeedDegPerSec, -enemy.EnemySpeed()) << "opponents have no turbo";
}

TEST_F(DriveTest, NothingIsAppliedBeforeTheRaceStarts) {
    // Set before the vehicle exists, so that not even its first frame sees a started race.
    GameController::IsRaceStarted(false);
    VehicleController& car = StartedPlayer();
    // More than the 48 frames the ramp needs, so the command is at its final value while the
    // motors are still off.
    Hold(true, false, 60);
    EXPECT_FLOAT_EQ(car.Movement(), 1440.0f) << "the command is built during the countdown";
    EXPECT_FALSE(car.backWheel->UseMotor()) << "but the motors wait for the start";
    EXPECT_NEAR(car.gameObject().Position().x, 5.0f, 0.05f);
}

TEST_F(DriveTest, AnEmptyTankDropsThePedalsAndTheCarCoastsToZero) {
    VehicleController& car = StartedPlayer();
    Hold(true, false, 60);
    ASSERT_FLOAT_EQ(car.Movement(), 1440.0f);
    GameController::Fuel(0);
    // Hold presses the gas before each frame, yet the command falls as in coasting: 359 frames of
    // 4 take 1436 off 1440 and leave 4. The flag can read false afterwards only because the frame
    // itself clears it.
    Hold(true, false, 359);
    EXPECT_FLOAT_EQ(car.Movement(), 4.0f);
    EXPECT_FALSE(GameController::IsGasPressed()) << "cleared every frame";
    Hold(true, false, 1);
    EXPECT_EQ(car.Movement(), 0.0f);
    EXPECT_EQ(GameController::SpeedRPM(), 0);
    Steps(2);
    EXPECT_FALSE(car.backWheel->UseMotor());
}

TEST_F(DriveTest, BrakingBehindTheStartIsRefusedButGasStillWorks) {
    VehicleController& car = StartedPlayer(-3.0f);
    ASSERT_LT(GameController::Distance(), 0.0f);
    // A reversing command is already in place when the brake is pressed. The refusal sets it
    // straight to 0; plain coasting would leave -196 and another brake step would give -230.
    car.Movement(-200.0f);
    Hold(false, true, 1);
    EXPECT_FALSE(GameController::IsBrakePressed());
    EXPECT_EQ(car.Movement(), 0.0f);
    Hold(true, false, 1);
    EXPECT_FLOAT_EQ(car.Movement(), 30.0f);
}

// The finish test includes the line itself, while the freeze needs x to be strictly more than 20
// past it: with a map of 30, x = 30.0 finishes, 50.0 does not freeze and 50.01 does.
TEST_F(DriveTest, CrossingTheLineFinishesAndTwentyPastItFreezes) {
    GameController::MapDistance(30);
    GameController::RaceTime(42.5f);
    VehicleController& car = StartedPlayer();
    PlayerInfo& info = *car.GetPlayerInfo();
    // Given to the racer's own record, so that finding 3 in GameController later shows the finish
    // copies it across.
    info.PlayerRank(3);
    // Parked so that x stays exactly where it is put.
    car.SetRigidBody(false);
    car.gameObject().Position({29.99f, 1.0f, 0.0f});
    Frames(1);
    EXPECT_FALSE(info.IsPlayerFinish());
    car.gameObject().Position({30.0f, 1.0f, 0.0f});
    // A command left over from driving, so that the 0 read after the finish is not just the value
    // it already had.
    car.Movement(900.0f);
    Frames(1);
    EXPECT_TRUE(info.IsPlayerFinish()) << "x exactly at the line finishes";
    EXPECT_EQ(info.PlayerDistance(), 30.0f);
    EXPECT_EQ(info.PlayerTime(), 42.5f);
    EXPECT_EQ(GameController::PlayerTime(), 42.5f);
    EXPECT_EQ(GameController::PlayerRank(), 3);
    EXPECT_FLOAT_EQ(GameController::GetBestTime(), 42.5f);
    Frames(1);
    EXPECT_EQ(car.Movement(), 0.0f) << "commands held at 0 after the finish";

    car.SetRigidBody(true);
    car.gameObject().Position({50.0f, 1.0f, 0.0f});
    Frames(1);
    EXPECT_FALSE(car.IsPlayerReachBoundary()) << "20 past the line is not past the boundary";
    car.SetRigidBody(false);
    car.gameObject().Position({50.01f, 1.0f, 0.0f});
    // The bodies are released again before the frame, so finding them static afterwards can only
    // be the work of the boundary check.
    car.SetRigidBody(true);
    Frames(1);
    EXPECT_TRUE(car.IsPlayerReachBoundary());
    EXPECT_TRUE(car.Body()->IsStatic());
    EXPECT_TRUE(car.backWheel->ConnectedBody()->IsStatic());
}

// A drawn speed is speed * (base + r / 100) with r from 1 to limit - 1. At level 0 that runs from
// 1400 * 0.71 = 994 to 1400 * 1.09 = 1526. Levels outside the table, below or above, use the row
// of level 5.
TEST_F(DriveTest, OpponentsDrawTheirSpeedFromTheLevelTable) {
    Flat();
    VehicleController& enemy = Spawn(0, "Enemy");
    enemy.speed = 1400.0f;
    Frames(1);
    struct Row {
        int level;
        float base;
        int limit;
    };
    for (const Row row : {Row{0, 0.7f, 40}, Row{1, 0.8f, 40}, Row{2, 1.0f, 50}, Row{3, 1.2f, 50}, Row{4, 1.3f, 50},
                          Row{5, 1.4f, 50}, Row{-1, 1.4f, 50}, Row{12, 1.4f, 50}}) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        GameController::EnemyLevel(row.level);
        std::set<int> seen;
        // Neighbouring draws lie 14 apart (1400 * 0.01), so rounding to whole numbers keeps them
        // distinct and the set's size counts the values of r. With at most 49 values, 2000 draws
        // make a missing one practically impossible.
        for (int i = 0; i < 2000; ++i) {
            enemy.InitEnemySpeed();
            seen.insert(static_cast<int>(std::lround(enemy.EnemySpeed())));
        }
        EXPECT_EQ(static_cast<int>(seen.size()), row.limit - 1) << "every r from 1 to limit - 1, never the limit";
        EXPECT_EQ(*seen.begin(), std::lround(1400.0f * (row.base + 0.01f)));
        EXPECT_EQ(*seen.rbegin(), std::lround(1400.0f * (row.base + (row.limit - 1) * 0.01f)));
    }
}

TEST_F(DriveTest, AnOpponentRunsItsDrawnSpeedFromTheFirstFrameAndTwoUsuallyDiffer) {
    Flat();
    GameController::EnemyLevel(0);
    VehicleController& a = Spawn(0, "Enemy", 0.0f);
    VehicleController& b = Spawn(0, "Enemy", -1.0f);
    // Set before the first frame, which draws each opponent's speed as a share of this value.
    a.speed = b.speed = 1400.0f;
    Frames(1);
    for (const VehicleController* e : {&a, &b}) {
        EXPECT_GE(e->EnemySpeed(), 994.0f - 0.01f);
        EXPECT_LE(e->EnemySpeed(), 1526.0f + 0.01f);
        EXPECT_FLOAT_EQ(e->Movement(), e->EnemySpeed()) << "no ramp";
    }
    EXPECT_NE(a.EnemySpeed(), b.EnemySpeed()) << "with this seed the two draws differ";
    EXPECT_FALSE(a.IsTrueLocalPlayer());
    EXPECT_FLOAT_EQ(a.speed, 1400.0f) << "part levels are the player's only";
}

// Seen on Space at Legend: opponents stood on their back wheels at 80 to 98 degrees under full
// motor for most of the race. Every model, from a standing start at the top level in low gravity.
TEST_F(DriveTest, AnOpponentThatRearsUpHoldsItsWheelsUntilItsNoseIsDownAndDrivesOn) {
    physics.SetGravity({0.0f, -4.5f});
    // Chosen before the spawn, since the speed is drawn in the vehicle's first frame. This row of
    // the table has the highest base, 1.4.
    GameController::EnemyLevel(5);
    Flat(400.0f);
    for (int id = 0; id < Catalogue::kVehicles; ++id) {
        SCOPED_TRACE(Catalogue::VehicleName(id));
        // On the grid through the countdown, as a race spawns it, then the full motor at once.
        GameController::IsRaceStarted(false);
        VehicleController& enemy = Spawn(id, "Enemy", 5.0f);
        Frames(90);
        GameController::IsRaceStarted(true);
        ASSERT_GT(enemy.EnemySpeed(), 0.0f);
        float onItsTailSec = 0.0f, worstSec = 0.0f;
        for (int frame = 0; frame < 10 * 60; ++frame) {
            Frames(1);
            const float noseUp = enemy.Body()->Rotation();
            const bool standing = !enemy.IsVehicleJump() && noseUp > 60.0f && noseUp < 120.0f;
            // Falls back to 0 as soon as the vehicle leaves the band around upright, so worstSec
            // is the longest single spell and not the sum of several short ones.
            onItsTailSec = standing ? onItsTailSec + 1.0f / 60.0f : 0.0f;
            worstSec = std::max(worstSec, onItsTailSec);
            // The hold applies only while the vehicle rears on the ground: front wheel up, back
            // wheel down and the nose past the limit. In a full jump, or below the limit, the
            // command is not checked.
            if (enemy.IsFrontWheelJump() && !enemy.IsBackWheelJump() && noseUp > VehicleController::kEnemyRearUpDeg) {
                EXPECT_FLOAT_EQ(enemy.Movement(), VehicleController::kEnemyHoldCommand) << "at " << noseUp << " degrees";
            }
        }
        EXPECT_LT(worstSec, 1.0f) << "seconds on its tail";
        EXPECT_GT(enemy.gameObject().Position().x, 60.0f) << "and it got on down the track";
        // The frame after it completes the removal, so the next model starts on an empty strip and
        // cannot be bumped by this one.
        eng::Destroy(&enemy.gameObject());
        Frames(1);
    }
}

// A new player holds the gas from the countdown on; in low gravity with the engine raised the full
// motor stands every vehicle on its back wheel. Its motors are cut while it rears past the limit, so
// it never stays there and gets on down the track.
TEST_F(DriveTest, APlayerOnFullGasInLowGravityNeverStaysOnItsTail) {
    physics.SetGravity({0.0f, -4.5f});
    // Raised before any vehicle is created, because the part's bonus is added to the speed in the
    // first frame.
    GameController::Part1Level(20);
    Flat(400.0f);
    for (int id = 0; id < Catalogue::kVehicles; ++id) {
        SCOPED_TRACE(Catalogue::VehicleName(id));
        GameController::IsRaceStarted(false);
        VehicleController& car = Player(id, 5.0f);
        // The command builds up during the countdown while the motors wait, so the start releases
        // all of it at once, the hardest case for rearing up.
        Hold(true, false, 90);
        GameController::IsRaceStarted(true);
        float onItsTailSec = 0.0f, worstSec = 0.0f;
        for (int frame = 0; frame < 10 * 60; ++frame) {
            Hold(true, false, 1);
            const float noseUp = car.Body()->Rotation();
            // Unlike the opponents' check this one also counts frames in the air, so a vehicle
            // hanging upright in a jump adds to the spell as well.
            const bool standing = noseUp > 60.0f && noseUp < 120.0f;
            onItsTailSec = standing ? onItsTailSec + 1.0f / 60.0f : 0.0f;
            worstSec = std::max(worstSec, onItsTailSec);
        }
        EXPECT_LT(worstSec, 1.0f) << "seconds on its tail";
        EXPECT_GT(car.gameObject().Position().x, 60.0f) << "and it got on down the track";
        eng::Destroy(&car.gameObject());
        Frames(1);
    }
}

TEST_F(DriveTest, EngineAndSuspensionLevelsTuneOnlyThePlayersVehicle) {
    GameController::Part1Level(3);
    GameController::Part2Level(3);
    Flat();
    VehicleController& player = Player(0);
    player.speed = 1400.0f;
    VehicleController& enemy = Spawn(0, "Enemy", -2.0f);
    // Read before the first frame, when no part level has been applied yet, so it holds the
    // template's own values for the comparison at the end.
    const eng::WheelSuspension templateSuspension = enemy.backWheel->Suspension();
    Frames(1);
    // 1400 plus 20 for each of the three engine levels.
    EXPECT_FLOAT_EQ(player.speed, 1460.0f);
    for (const eng::WheelJoint2D* joint : {player.backWheel.Get(), player.frontWheel.Get()}) {
        EXPECT_FLOAT_EQ(joint->Suspension().dampingRatio, 1.0f);
        EXPECT_FLOAT_EQ(joint->Suspension().frequency, 4.3f);
        EXPECT_FLOAT_EQ(joint->Suspension().angleDeg, 90.0f);
    }
    EXPECT_EQ(enemy.backWheel->Suspension(), templateSuspension);
}

// Both requests are flags that the vehicle clears as it acts on them, so one request works once.
// The freeze is asked of the vehicle itself, the release through GameController, and each reaches
// the wheels as well as the body.
TEST_F(DriveTest, FreezeAndReleaseRequestsAreTakenByTheNextFrame) {
    VehicleController& car = StartedPlayer();
    car.IsStopVehicle(true);
    Frames(1);
    EXPECT_FALSE(car.IsStopVehicle());
    EXPECT_TRUE(car.Body()->IsStatic());
    EXPECT_TRUE(car.frontWheel->ConnectedBody()->IsStatic());
    GameController::IsStartVehicle(true);
    Frames(1);
    EXPECT_FALSE(GameController::IsStartVehicle()) << "the race state's request, taken by the player's vehicle";
    EXPECT_FALSE(car.Body()->IsStatic());
    EXPECT_FALSE(car.backWheel->ConnectedBody()->IsStatic());
}

TEST_F(DriveTest, AnOpponentPushedBehindTheBackLimitReturnsToItsStartKeepingItsVelocity) {
    Flat();
    VehicleController& enemy = Spawn(0, "Enemy", 2.0f);
    Frames(30);
    const eng::Vec3 start = enemy.StartPosition();
    enemy.gameObject().Position({-10.5f, 3.0f, 0.0f});
    // A backward speed that the reset must leave alone. In one frame it moves the vehicle by only
    // about 0.07, well inside the 0.2 allowed around the start position.
    enemy.Body()->Velocity({-4.0f, 0.0f});
    Frames(1);
    EXPECT_NEAR(enemy.gameObject().Position().x, start.x, 0.2f);
    EXPECT_LT(enemy.Body()->Velocity().x, -2.0f) << "only the position is reset";
}

TEST_F(DriveTest, TheRankLabelFollowsTheRankOnceTheRaceHasStarted) {
    GameController::IsRaceStarted(false);
    VehicleController& car = StartedPlayer();
    eng::Label* rank = car.gameObject().Find("Canvas/Text Rank")->GetComponent<eng::Label>();
    EXPECT_EQ(rank->text, "1");
    car.GetPlayerInfo()->PlayerRank(4);
    // The label is written in the fixed step, so steps are run here and not just a frame.
    Steps(2);
    EXPECT_EQ(rank->text, "1") << "not before the start";
    GameController::IsRaceStarted(true);
    Steps(1);
    EXPECT_EQ(rank->text, "4");
    EXPECT_EQ(rank->color, car.GetPlayerInfo()->PlayerColor());
}

TEST_F(DriveTest, VehiclesJoinTheRaceListAtTheirFirstFrameAndLeaveItWhenDestroyed) {
    Flat();
    VehicleController& a = Player(0);
    VehicleController& b = Spawn(3, "Enemy", -2.0f);
    EXPECT_TRUE(GameManagerOffline::sVehicles.empty()) << "not before the first frame";
    Frames(1);
    EXPECT_EQ(GameManagerOffline::sVehicles.size(), 2u);
    // The vehicle leaves the list when the destruction is carried out, which the next frame makes
    // sure of.
    eng::Destroy(&b.gameObject());
    Frames(1);
    ASSERT_EQ(GameManagerOffline::sVehicles.size(), 1u);
    EXPECT_EQ(GameManagerOffline::sVehicles[0], &a);
}

TEST_F(DriveTest, OnlineOtherRacersAreRetaggedAndStackedOnTenEnemyLayers) {
    GameController::IsMultiplayer(true);
    eng::NetworkSession::SetRole(eng::NetworkRole::Host);
    Flat();
    VehicleController& own = Player(0, 20.0f);
    // Ownership has to be known before the first frame, which decides who is the local player and
    // retags the others. All of them are spawned with the tag Player, so the tag alone cannot tell
    // them apart.
    own.SetOwnedHere(true);
    std::vector<VehicleController*> others;
    // Eleven racers for ten layers, so the last one shows the wrap: racer 9 gets Enemy10 and racer
    // 10 is back on Enemy1.
    for (int i = 0; i < 11; ++i) others.push_back(&Spawn(i % 13, "Player", -2.0f * i));
    VehicleController& opponent = Spawn(3, "Enemy", -30.0f);
    Frames(1);
    EXPECT_TRUE(own.IsTrueLocalPlayer());
    EXPECT_EQ(own.gameObject().GetComponent<eng::SpriteRenderer>()->sortingLayer, "Player");
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE("racer " + std::to_string(i));
        EXPECT_TRUE(others[i]->gameObject().CompareTag("Enemy"));
        EXPECT_FALSE(others[i]->IsTrueLocalPlayer());
        EXPECT_EQ(others[i]->EnemySpeed(), 0.0f) << "driven by its owner";
        const std::string layer = "Enemy" + std::to_string(i % 10 + 1);
        EXPECT_EQ(others[i]->gameObject().GetComponent<eng::SpriteRenderer>()->sortingLayer, layer);
        EXPECT_EQ(others[i]->gameObject().GetChild(1)->GetComponent<eng::SpriteRenderer>()->sortingLayer, layer);
    }
    EXPECT_GT(opponent.EnemySpeed(), 0.0f) << "the host draws the opponents' speeds";
    EXPECT_TRUE(GameManagerOffline::sVehicles.empty()) << "online vehicles are the online manager's";
}

// A client neither draws a speed nor builds a command for an opponent, so without data from the
// host both stay 0 and the motors stay off.
TEST_F(DriveTest, OnAClientTheHostDrivesTheOpponents) {
    GameController::IsMultiplayer(true);
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    Flat();
    VehicleController& opponent = Spawn(3, "Enemy", 5.0f);
    Frames(30);
    EXPECT_EQ(opponent.EnemySpeed(), 0.0f);
    EXPECT_EQ(opponent.Movement(), 0.0f) << "its commands arrive from the host";
    EXPECT_FALSE(opponent.backWheel->UseMotor());
}

TEST_F(DriveTest, TheEngineLoopFollowsTheGaugeAndTheSoundSwitch) {
    VehicleController& car = StartedPlayer(100.0f);  // room to reverse
    eng::AudioSource& loop = *car.EngineAudio();
    EXPECT_TRUE(loop.IsPlaying());
    EXPECT_TRUE(loop.Loop());
    Hold(true, false, 36);
    EXPECT_FLOAT_EQ(loop.Pitch(), car.playerAudioPitch + 36.0f / 72.0f);
    // Below zero: the gauge runs to -180 in reverse, and the loop follows it to the magnitude of
    // 0.5 - 180 / 72, not to the floor.
    Hold(false, true, 240);
    ASSERT_EQ(car.GaugeSpeed(), -180);
    EXPECT_FLOAT_EQ(loop.Pitch(), 2.0f);
    // The first flag is the setting, the second the request to act on it. The vehicle stops or
    // restarts its loop when it takes the request, then clears it.
    GameController::IsEnableSound(false);
    GameController::IsToggleSound(true);
    Frames(1);
    EXPECT_FALSE(GameController::IsToggleSound()) << "taken by the player's vehicle";
    EXPECT_FALSE(loop.IsPlaying());
    GameController::IsEnableSound(true);
    GameController::IsToggleSound(true);
    Frames(1);
    EXPECT_TRUE(loop.IsPlaying());
}

}  // namespace
}  // namespace vehicle_test
