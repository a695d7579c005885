// A track's ground as its content file sets it: the same climb on a road and on ice, and the same
// level run on a road and through soft sand.
#include "scenes/TrackGround.h"
#include "scenes/TrackLayout.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicle_test {
namespace {

class GripTest : public VehicleTest {
protected:
    // How far up a 28-degree climb the Mini Car gets in 8 s from a standstill, with the gas
    // held, on track ground of the given friction.
    float ClimbOn(float friction) {
        TrackLayout layout;
        layout.groundFriction = friction;
        layout.backWallX = -25.0f;
        layout.bottomY = -10.0f;
        const float length = 25.0f, rise = length * std::tan(28.0f * eng::kDegToRad);
        layout.ground = {{-20.0f, 0.0f}, {0.0f, 0.0f}, {length, rise}, {length + 50.0f, rise}};
        engine.GoLive(CreateTrackGround(layout, GroundStyle{}));
        VehicleController& car = Player(0, -3.0f);
        for (int frame = 0; frame < 60 * 8; ++frame) {
            GameController::IsGasPressed(true);
            engine.RunFrame();
        }
        return car.gameObject().Position().x;
    }

    // How far a vehicle gets in 10 s from a standstill on level ground, the gas held, with the
    // ground past x = 5 soft at the given drag (none: a road with no drag).
    float RunOn(int vehicleId, float softDrag) {
        TrackLayout layout;
        layout.backWallX = -25.0f;
        layout.bottomY = -10.0f;
        layout.ground = {{-20.0f, 0.0f}, {400.0f, 0.0f}};
        engine.GoLive(CreateTrackGround(layout, GroundStyle{}));
        VehicleController::TrackDrag(0.0f);
        VehicleController::TrackSoftGround({{5.0f, 400.0f, softDrag}});
        VehicleController& car = Player(vehicleId, -3.0f);
        for (int frame = 0; frame < 60 * 10; ++frame) {
            GameController::IsGasPressed(true);
            engine.RunFrame();
        }
        VehicleController::TrackSoftGround({});
        return car.gameObject().Position().x;
    }
};

TEST_F(GripTest, RoadGroundClimbsWhatTheTyresCan) { EXPECT_GE(ClimbOn(1.0f), 25.0f) << "stuck on a road"; }

// Ice at 0.35 leaves the Mini Car's tyres about a third of their grip, less than the climb asks.
TEST_F(GripTest, IceIsTooSlipperyForTheSameClimb) { EXPECT_LT(ClimbOn(0.35f), 12.0f) << "ice grips like a road"; }

// Soft sand slows the Mini Car hard; the Beach Buggy's paddle tyres feel under half of it.
TEST_F(GripTest, SoftSandSlowsATyreByItsShareOfTheDrag) {
    const float miniRoad = RunOn(0, 0.0f), miniSand = RunOn(0, 1.0f);
    const float buggyRoad = RunOn(1, 0.0f), buggySand = RunOn(1, 1.0f);
    EXPECT_LT(miniSand, 0.8f * miniRoad) << "sand drives like a road";
    EXPECT_GT(buggySand / buggyRoad, miniSand / miniRoad + 0.1f) << "paddle tyres sink like any other";
    EXPECT_GT(buggySand, miniSand);
}

}  // namespace
}  // namespace vehicle_test
