#include "scenes/RaceAutodrive.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "net/GameManagerOnline.h"
#include "race/UIController.h"
#include "scenes/RaceHud.h"
#include "state/GameController.h"
#include "vehicle/TurboSpeed.h"
#include "vehicle/VehicleController.h"

namespace {

// Past these the aid brakes: into a descent steeper than kSteepDescentDeg above kDescentSpeed,
// towards a lip above kLipSpeed (metres per second along x).
constexpr float kSteepDescentDeg = -16.0f;
constexpr float kDescentSpeed = 12.5f;
constexpr float kLipSpeed = 19.0f;
// Nose-up angle above the ground's slope at which the gas is lifted.
constexpr float kRearUpDeg = 38.0f;
constexpr float kStandingDeg = 55.0f;
// On the back wheel alone the gas is lifted earlier: the front comes down before it rears.
constexpr float kWheelieDeg = 14.0f;
// Stuck: slower than this for kStuckSec while it should move; then backs off for kBackOffSec.
constexpr float kStuckSpeed = 0.4f;
constexpr float kStuckSec = 2.5f;
constexpr float kBackOffSec = 0.8f;
// Feathering band of the throttle gauge: 121..150 drains a unit every 0.2 s, 151..180 every 0.1 s.
constexpr int kFeatherHighGauge = 150;
constexpr int kFeatherLowGauge = 138;
// The out-of-fuel panel stays up this long before the service is called (the vehicle coasts out).
constexpr float kServiceDelaySec = 1.0f;
// Full gauge drains a unit every 0.1 s; the aid feathers while the tank holds less than this
// many times what full drain needs to the next can (or the line).
constexpr float kFullDrainPerSec = 10.0f;
constexpr float kFuelMargin = 1.25f;
// The turbo: used while the back wheel turns at this share of the motor command or more, and not
// within kTurboClearM of a lip or a steep descent.
constexpr float kTurboMotorShare = 0.9f;
constexpr float kTurboClearM = 30.0f;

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

    // A wheelie: off the gas; standing on its tail, the brake's reverse torque tips the nose down.
    const float rearing = angle - SlopeAt(at.x);
    if (rearing > kStandingDeg) return Pedal::Brake;
    if (rearing > kRearUpDeg || (rearing > kWheelieDeg && vehicle.IsFrontWheelJump() && !vehicle.IsBackWheelJump()))
        return Pedal::None;
    if (v.x > kDescentSpeed && SteepestDescent(at.x + 2.0f, at.x + 14.0f) < kSteepDescentDeg) return Pedal::Brake;
    for (const TrackJump& jump : jumps)
        if (jump.lipX > at.x && jump.lipX - at.x < 14.0f && v.x > kLipSpeed) return Pedal::Brake;
    // Feathering: the gauge, which sets the fuel drain, rises a step per frame under gas and
    // falls a step while coasting, but the motor command falls only slowly. Holding the gauge
    // just under full halves the drain for about a percent of speed.
    if (vehicle.GaugeSpeed() >= kFeatherHighGauge) m_Feathering = IsFuelShort(vehicle);
    if (vehicle.GaugeSpeed() <= kFeatherLowGauge) m_Feathering = false;
    return m_Feathering ? Pedal::None : Pedal::Gas;
}

bool RaceAutodrive::IsFuelShort(const VehicleController& vehicle) const {
    const float x = vehicle.gameObject().Position().x;
    float next = static_cast<float>(GameController::MapDistance());
    for (const eng::Vec2& can : fuelCans)
        if (can.x > x + 1.0f) {
            next = std::min(next, can.x);
            break;
        }
    const float v = std::max(3.0f, vehicle.Body() ? vehicle.Body()->Velocity().x : 0.0f);
    const float need = (next - x) / v * kFullDrainPerSec * vehicle.fuelUse;
    return static_cast<float>(GameController::Fuel()) < kFuelMargin * need;
}

void RaceAutodrive::MaybeTurbo(const VehicleController& vehicle) {
    eng::Button* button = turbo.Get();
    const TurboSpeed* control = button ? button->gameObject().GetComponent<TurboSpeed>() : nullptr;
    if (!control || !Usable(turbo) || GameController::IsTurboActivated() || vehicle.IsVehicleJump()) return;
    const int left = control->TurboLevel();
    if (m_TurboUses < 0) m_TurboUses = left;
    if (left <= 0 || m_TurboUses <= 0) return;
    const float x = vehicle.gameObject().Position().x;
    const float distance = static_cast<float>(GameController::MapDistance());
    // Use k of n once k / n of the race is behind: the first at the start.
    const int used = m_TurboUses - left;
    if (x < distance * static_cast<float>(used) / static_cast<float>(m_TurboUses)) return;
    if (m_Held != Pedal::Gas) return;
    const eng::WheelJoint2D* back = vehicle.backWheel.Get();
    const eng::Rigidbody2D* wheel = back ? back->ConnectedBody() : nullptr;
    if (!wheel || vehicle.Movement() <= 0.0f) return;
    const float spin = -wheel->AngularVelocityDegPerSec() + (vehicle.Body() ? vehicle.Body()->AngularVelocityDegPerSec() : 0.0f);
    if (spin < kTurboMotorShare * vehicle.Movement()) return;
    for (const TrackJump& jump : jumps)
        if (jump.lipX > x && jump.lipX - x < kTurboClearM) return;
    if (SteepestDescent(x, x + kTurboClearM) < kSteepDescentDeg) return;
    button->Click();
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
    // A vehicle held while its device is away from the host is not stuck: nothing to back off from.
    if (GameManagerOnline::sInstance && GameManagerOnline::sInstance->IsAway()) {
        Press(Pedal::None);
        m_StuckSince = -1.0f;
        m_BackOffUntil = 0.0f;
        return;
    }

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
    MaybeTurbo(*vehicle);
}

void AttachRaceAutodrive(eng::GameObject& session, const RaceHud& hud, const TrackLayout& layout, bool holdGas) {
    auto& aid = session.AddComponent<RaceAutodrive>();
    aid.holdGas = holdGas;
    aid.ui = hud.ui;
    aid.backupFuel = hud.backupFuel;
    aid.fuelService = hud.fuelService;
    aid.fuelEmptyPanel = hud.fuelEmptyPanel;
    aid.turbo = hud.turbo;
    aid.fuelCans = layout.fuelCans;
    aid.ground = layout.ground;
    aid.jumps = layout.jumps;
}
