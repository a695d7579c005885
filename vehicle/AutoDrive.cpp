/*
 * Plays for the local player by setting the gas and brake in GameController on each update. It
 * holds gas unless the vehicle reports a jump; then it chooses the pedal from the predicted tilt
 * relative to the ground below. Disabling it releases both pedals.
 */
#include "vehicle/AutoDrive.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

constexpr float kGroundProbeDistance = 40.0f;

// Maps to [-180, 180): 190 becomes -170. fmod keeps the sign of its input, hence the correction
// for negatives.
float WrapDeg(float degrees) {
    float d = std::fmod(degrees + 180.0f, 360.0f);
    if (d < 0.0f) d += 360.0f;
    return d - 180.0f;
}

}  // namespace

// Reuses the cached vehicle while it is still the local player; may return null.
VehicleController* AutoDrive::FindTarget() {
    if (VehicleController* vehicle = m_Target.Get(); vehicle && vehicle->IsTrueLocalPlayer()) return vehicle;
    m_Target = VehicleController::FindLocalPlayer();
    return m_Target.Get();
}

float AutoDrive::GroundSlopeBelowDeg(const VehicleController& vehicle) const {
    const eng::Vec2 from = vehicle.gameObject().Position().XY();
    const auto hit = eng::Physics2D::Raycast(from, {0.0f, -1.0f}, kGroundProbeDistance,
                                             eng::CollisionCategory::Ground | eng::CollisionCategory::Default);
    if (!hit) return 0.0f;
    // A normal pointing straight up gives 0; one leaning left, as on a rise to the right, gives a
    // positive slope.
    const float slope = std::atan2(-hit->normal.x, hit->normal.y) * eng::kRadToDeg;
    return std::clamp(slope, -maxTargetSlopeDeg, maxTargetSlopeDeg);
}

AutoDrive::Pedals AutoDrive::Decide(const VehicleController& vehicle) const {
    if (!vehicle.IsVehicleJump()) return Pedals::Gas;
    const eng::Rigidbody2D* body = vehicle.Body();
    const float angle = WrapDeg(body->Rotation());
    const float predicted = angle + body->AngularVelocityDegPerSec() * lookAheadSec;
    // Wrapping the difference picks the shorter way round.
    const float error = WrapDeg(predicted - GroundSlopeBelowDeg(vehicle));
    if (error > levelToleranceDeg) return Pedals::Brake;
    if (error < -levelToleranceDeg) return Pedals::Gas;
    return Pedals::None;
}

void AutoDrive::OnUpdate() {
    const VehicleController* vehicle = FindTarget();
    const Pedals pedals = vehicle ? Decide(*vehicle) : Pedals::None;
    GameController::IsGasPressed(pedals == Pedals::Gas);
    GameController::IsBrakePressed(pedals == Pedals::Brake);
}

void AutoDrive::OnDisable() {
    GameController::IsGasPressed(false);
    GameController::IsBrakePressed(false);
}
