// A track's ground grip as its content file sets it: the same climb on a road and on ice.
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
};

TEST_F(GripTest, RoadGroundClimbsWhatTheTyresCan) { EXPECT_GE(ClimbOn(1.0f), 25.0f) << "stuck on a road"; }

// Ice at 0.35 leaves the Mini Car's tyres about a third of their grip, less than the climb asks.
TEST_F(GripTest, IceIsTooSlipperyForTheSameClimb) { EXPECT_LT(ClimbOn(0.35f), 12.0f) << "ice grips like a road"; }

}  // namespace
}  // namespace vehicle_test
