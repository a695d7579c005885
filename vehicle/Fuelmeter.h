#pragma once
// Fuelmeter: the fuel gauge of the race HUD, and the tank's drain.
//
// Its creation step fills the tank, so every race starts with 180 units. From the first frame
// the drain takes one unit at a time, waiting 0.1 s at full throttle gauge and up to 0.7 s at rest
// (0.1 + 0.1 x ((180 - gauge) / 30) seconds of game time, integer division), until the player
// finishes; it stops at 0 and starts again whenever the tank holds fuel again. Below 50 units the
// low-fuel panel blinks (1 s on, 0.2 s off) with a beep; an empty tank shows the fuel-empty panel
// (which carries the fuel service control) unless the player has already finished. The needle
// turns to 90 - fuel degrees: -90 full, +90 empty.
//
// Scene content: the two panels, the needle image and the value label (cleared at start).

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

class GameController;

class Fuelmeter : public eng::Component {
public:
    static constexpr int kLowFuel = 50;

    eng::ObjectRef panelFuelEmpty;
    eng::ObjectRef panelFuelLow;
    eng::Ref<eng::Image> imageArrow;
    eng::Ref<eng::Label> textValue;

    // Needle angle in degrees.
    int NeedleRotation() const { return rotation; }
    bool IsShowFuelEmpty() const { return isShowFuelEmpty; }
    bool IsShowLowFuel() const { return isShowLowFuel; }

    // Seconds one unit lasts at this throttle gauge (0..180).
    static float WaitPerUnitSec(int speedRpm);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

private:
    void StartDrain();
    eng::Routine FuelUsage();
    eng::Routine ShowLowFuel();
    void TurnNeedle();

    int rotation = 0;
    GameController* gameController = nullptr;
    bool isShowFuelEmpty = false;
    bool isShowLowFuel = false;
    bool isDraining = false;  // a FuelUsage routine is running
};
