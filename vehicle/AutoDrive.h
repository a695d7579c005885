#pragma once
// AutoDrive: a driving aid that presses the local player's pedals, through the same race-state
// flags as the on-screen pedals and the keyboard. On the ground it holds gas. In the air (both
// wheels up) it steers the body towards the slope of the ground below: brake tips the nose down,
// gas lifts it, and close enough it lets go; it looks a little ahead by the body's spin so it
// does not overshoot.
//
// Put it on any object of a race scene; it finds the vehicle tagged "Player" that is the local
// player's. It releases both pedals when it is disabled.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class VehicleController;

class AutoDrive : public eng::Component {
public:
    enum class Pedals { None, Gas, Brake };

    float levelToleranceDeg = 6.0f;
    float lookAheadSec = 0.2f;
    // The steepest ground slope it aims the body at in the air.
    float maxTargetSlopeDeg = 30.0f;

    // What the aid presses for this vehicle now.
    Pedals Decide(const VehicleController& vehicle) const;
    VehicleController* Target() const { return m_Target.Get(); }

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    VehicleController* FindTarget();
    float GroundSlopeBelowDeg(const VehicleController& vehicle) const;

    eng::Ref<VehicleController> m_Target;
};
