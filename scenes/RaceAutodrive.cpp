#include "scenes/RaceAutodrive.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "race/UIController.h"
#include "scenes/RaceHud.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

// Past these the aid brakes: into a descent steeper than kSteepDescentDeg above kDescentSpeed,
// towards a lip above kLipSpeed (metres per second along x).
constexpr float kSteepDescentDeg = -16.0f;
constexpr float kDescentSpeed = 12.5f;
constexpr float kLipSpeed = 19.0f;
// Nose-up angle above the ground's slope at which the gas is lifted.
constexpr float kRearUpDeg = 38.0f;
// Stuck: slower than this for kStuckSec while it should move; then backs off for kBackOffSec.
constexpr float kStuckSpeed = 0.4f;
constexpr float kStuckSec = 2.5f;
constexpr float kBackOffSec = 0.8f;
// Feathering band of the throttle gauge: 121..150 drains a unit every 0.2 s, 151..180 every 0.1 s.
constexpr int kFeatherHighGauge = 150;
constexpr int kFeatherLowGauge = 138;
// The out-of-fuel panel stays up this long before the service is called (the vehicle coasts out).
constexpr float kServiceDelaySec = 1.0f;

float WrapDeg(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

bool Usable(const eng::Ref<eng::Button>& b) {
    const eng::Button* button = b.Get();
    return button && button->gameObject().ActiveInHierarchy() && button->Interactable();
}

}  // namespace

float RaceAutodrive::SlopeAt(float x) const {
    if (ground.size() < 2) return 0.0f;
    auto it = std::upper_bound(ground.begin(), ground.end(), x, [](float v, const eng::Vec2& p) { return v < p.x; });
    if (it == ground.begin()) it = ground.begin() + 1;
    if (it == ground.end()) it = ground.end() - 1;
    const eng::Vec2 d = *it - *(it - 1);
    return std::atan2(d.y, d.x) * eng::kRadToDeg;
}

float RaceAutodrive::SteepestDescent(float fromX, float toX) const {
    float steepest = 0.0f;
    for (float x = fromX; x <= toX; x += 0.5f) steepest = std::min(steepest, SlopeAt(x));
    return steepest;
}

void RaceAutodrive::Press(Pedal pedal) {
    UIController* controller = ui.Get();
    if (!controller) return;
    // The vehicle lets go of both pedals by itself while the tank is empty; press again then.
    const bool asserted = (pedal != Pedal::Gas || GameController::IsGasPressed()) &&
                          (pedal != Pedal::Brake || GameController::IsBrakePressed());
    if (pedal == m_Held && asserted) return;
    if (m_Held == Pedal::Gas && pedal != Pedal::Gas) controller->Button_Gas_KeyUp();
    if (m_Held == Pedal::Brake && pedal != Pedal::Brake) controller->Button_Brake_KeyUp();
    if (pedal == Pedal::Gas) controller->Button_Gas_KeyDown();
    if (pedal == Pedal::Brake) controller->Button_Brake_KeyDown();
    m_Held = pedal;
}

RaceAutodrive::Pedal RaceAutodrive::Decide(VehicleController& vehicle) {
    const eng::Rigidbody2D* body = vehicle.Body();
    if (!body) return Pedal::Gas;
    const float now = static_cast<float>(eng::Time::TimeSinceSceneLoad());
    const eng::Vec2 at = body->Position();
    const eng::Vec2 v = body->Velocity();
    const float angle = WrapDeg(body->Rotation());

    if (vehicle.IsVehicleJump()) {
        // In the air the vehicle aid's own levelling does the job: it aims the body at the ground
        // below, looking ahead by the spin.
        m_StuckSince = -1.0f;
        switch (m_AirAid.Decide(vehicle)) {
            case AutoDrive::Pedals::Gas: return Pedal::Gas;
            case AutoDrive::Pedals::Brake: return Pedal::Brake;
            case AutoDrive::Pedals::None: return Pedal::None;
        }
    }

    if (now < m_BackOffUntil) return Pedal::Brake;
    if (std::abs(v.x) < kStuckSpeed && GameController::Fuel() > 0) {
        if (m_StuckSince < 0.0f) m_StuckSince = now;
        if (now - m_StuckSince > kStuckSec) {
            m_StuckSince = -1.0f;
            m_BackOffUntil = now + kBackOffSec;
            return Pedal::Brake;
        }
    } else {
        m_StuckSince = -1.0f;
    }

    if (angle - SlopeAt(at.x) > kRearUpDeg) return Pedal::None;
    if (v.x > kDescentSpeed && SteepestDescent(at.x + 2.0f, at.x + 14.0f) < kSteepDescentDeg) return Pedal::Brake;
    for (const TrackJump& jump : jumps)
        if (jump.lipX > at.x && jump.lipX - at.x < 14.0f && v.x > kLipSpeed) return Pedal::Brake;
    // Feathering: the gauge, which sets the fuel drain, rises a step per frame under gas and
    // falls a step while coasting, but the motor command falls only slowly. Holding the gauge
    // just under full halves the drain for about a percent of speed.
    if (vehicle.GaugeSpeed() >= kFeatherHighGauge) m_Feathering = true;
    if (vehicle.GaugeSpeed() <= kFeatherLowGauge) m_Feathering = false;
    return m_Feathering ? Pedal::None : Pedal::Gas;
}

void RaceAutodrive::OnUpdate() {
    if (!m_Player) m_Player = eng::FindWithTag("Player");
    VehicleController* vehicle = m_Player ? m_Player->GetComponent<VehicleController>() : nullptr;
    // The hold-gas driver is on the pedal through the countdown already, as an eager player is.
    if (!vehicle || (!GameController::IsRaceStarted() && !holdGas) || GameController::IsPlayerFinished()) {
        Press(Pedal::None);
        return;
    }
    const float now = static_cast<float>(eng::Time::TimeSinceSceneLoad());

    const eng::GameObject* empty = fuelEmptyPanel.Get();
    if (empty && empty->ActiveInHierarchy()) {
        if (m_EmptySince < 0.0f) m_EmptySince = now;
        if (now - m_EmptySince > kServiceDelaySec && Usable(fuelService)) fuelService.Get()->Click();
    } else {
        m_EmptySince = -1.0f;
    }
    if (holdGas) {
        Press(Pedal::Gas);
        return;
    }
    if (GameController::Fuel() > 0 && GameController::Fuel() < kLowFuel && now - m_LastBackup > 0.5f &&
        Usable(backupFuel)) {
        m_LastBackup = now;
        backupFuel.Get()->Click();
    }

    Press(Decide(*vehicle));
}

void AttachRaceAutodrive(eng::GameObject& session, const RaceHud& hud, const TrackLayout& layout, bool holdGas) {
    auto& aid = session.AddComponent<RaceAutodrive>();
    aid.holdGas = holdGas;
    aid.ui = hud.ui;
    aid.backupFuel = hud.backupFuel;
    aid.fuelService = hud.fuelService;
    aid.fuelEmptyPanel = hud.fuelEmptyPanel;
    aid.ground = layout.ground;
    aid.jumps = layout.jumps;
}
