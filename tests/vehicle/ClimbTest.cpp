// Every vehicle, as the player drives it with the gas held, on the slopes a track has.
#include <string>

#include "state/Catalogue.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicle_test {
namespace {

class ClimbTest : public VehicleTest, public ::testing::WithParamInterface<int> {};

// Tracks climb up to about 30 degrees; every vehicle must get up one from a standstill without
// rearing over, within a time that keeps a race moving.
TEST_P(ClimbTest, ClimbsThirtyDegreesFromAStandstill) {
    const int id = GetParam();
    Slope(30.0f, 25.0f);
    VehicleController& car = Player(id, -3.0f);
    GameController::IsGasPressed(true);
    float maxTilt = 0.0f;
    int frames = 0;
    for (; frames < 60 * 20 && car.gameObject().Position().x < 25.0f; ++frames) {
        engine.RunFrame();
        GameController::IsGasPressed(true);
        maxTilt = std::max(maxTilt, std::fabs(car.Body()->Rotation()));
    }
    SCOPED_TRACE(Catalogue::VehicleTemplateName(id));
    EXPECT_GE(car.gameObject().Position().x, 25.0f) << "stuck on the climb";
    EXPECT_LT(maxTilt, 55.0f) << "reared up";
    std::printf("[ climb ] %-13s %5.2f s  tilt %4.1f\n", Catalogue::VehicleTemplateName(id).c_str(), frames / 60.0,
                maxTilt);
}

INSTANTIATE_TEST_SUITE_P(AllVehicles, ClimbTest, ::testing::Range(0, Catalogue::kVehicles),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return Catalogue::VehicleTemplateName(param.param);
                         });

}  // namespace
}  // namespace vehicle_test
