#pragma once
// The whole-race driving aid of --autodrive. It works only through the player's own controls,
// exactly as a person would: the gas and brake pedal handlers, the backup fuel control and the
// fuel service control on the out-of-fuel panel. Each frame, before the vehicles read the pedals:
//
//   on the ground  gas, feathered so the throttle gauge stays just under full (half the fuel
//                  drain for almost the same speed) while the tank would not reach the next fuel
//                  can at full drain, except: lift off when the nose rears up (a wheelie before a
//                  flip), brake when going fast into a steep descent or towards a ramp's lip, and
//                  back off a little when the vehicle has been stuck for a while;
//   turbo          spread over the race: the next use once its share of the distance is behind,
//                  while the motor keeps up with its command (the turbo only raises the command)
//                  and no lip or steep descent is near;
//   in the air     the vehicle aid's levelling (AutoDrive::Decide): gas or brake turn the body
//                  to the ground below (gas lifts the nose, brake drops it);
//   fuel           the backup fuel control below kLowFuel units (while uses are left), the fuel
//                  service once the out-of-fuel panel has been up for a moment.
//
// It reads the track's ground line for the slopes ahead.
//
// Its hold-gas mode is the driver a new player is: gas held from the first frame to the line,
// nothing else but the fuel service when the tank runs dry (no backup fuel, no air control, no
// easing off). The level ladder is tuned so that even this driver finishes in the front half.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "scenes/TrackLayout.h"
#include "vehicle/AutoDrive.h"

struct RaceHud;
class UIController;
class VehicleController;

class RaceAutodrive : public eng::Component {
public:
    static constexpr int kLowFuel = 40;

    bool holdGas = false;

    eng::Ref<UIController> ui;
    eng::Ref<eng::Button> backupFuel;
    eng::Ref<eng::Button> fuelService;
    eng::Ref<eng::Button> turbo;
    eng::ObjectRef fuelEmptyPanel;
    std::vector<eng::Vec2> ground;  // the track's ground line, left to right
    std::vector<TrackJump> jumps;
    std::vector<eng::Vec2> fuelCans;  // sorted by x

    // Slope of the ground line at x (degrees, positive uphill) and its steepest descent within
    // [fromX, toX] (most negative).
    float SlopeAt(float x) const;
    float SteepestDescent(float fromX, float toX) const;

protected:
    void OnUpdate() override;

private:
    enum class Pedal { None, Gas, Brake };
    void Press(Pedal pedal);
    Pedal Decide(VehicleController& vehicle);
    bool IsFuelShort(const VehicleController& vehicle) const;
    void MaybeTurbo(const VehicleController& vehicle);

    AutoDrive m_AirAid;  // never attached: only its decision is asked for
    eng::ObjectRef m_Player;
    Pedal m_Held = Pedal::None;
    float m_EmptySince = -1.0f;
    float m_LastBackup = -10.0f;
    float m_StuckSince = -1.0f;
    float m_BackOffUntil = -1.0f;
    bool m_Feathering = false;
    int m_TurboUses = -1;  // uses at the start of the race, once known
};

void AttachRaceAutodrive(eng::GameObject& session, const RaceHud& hud, const TrackLayout& layout, bool holdGas);
