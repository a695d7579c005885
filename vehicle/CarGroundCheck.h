#pragma once
// CarGroundCheck: one per wheel, a trigger sensor around the wheel on a direct child of the
// vehicle's root. It keeps the vehicle's airborne flags: leaving "Collidable" ground sets the
// wheel's flag, and when both wheels are up the vehicle counts as jumping; touching ground again
// clears the wheel's flag and the jump. A landing more than a second after this sensor saw the
// take-off plays the thud, for the local player's vehicle only.

#include "engine/core/Component.h"

class VehicleController;

class CarGroundCheck : public eng::Component {
public:
    // Landing sooner than this after the take-off makes no sound.
    static constexpr float kLandingSoundAfterSec = 1.0f;

    bool isFrontWheel = false;  // set per sensor by the template

    // The parent vehicle is tagged "Player" and, online, its racer info is this device's player.
    bool CheckLocalPlayer() const;
    bool IsLocalPlayer() const { return isLocalPlayer; }
    // Scene time at which this sensor completed a take-off; 0 when none is recorded.
    float TimeJump() const { return fTimeJump; }

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void OnTriggerExit(eng::Collider& other) override;

private:
    float fTimeJump = 0.0f;
    VehicleController* parentVehicleController = nullptr;
    bool isLocalPlayer = false;
};
