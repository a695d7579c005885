#pragma once
// FuelBackup: the backup fuel control. Each use adds iFuelCapacity units (capped at a full tank)
// and can be made as many times per race as the backup fuel part level; after the last one the
// control is hidden for the race.
//
// Scene content: panelFuelBackup (the control's object) and textFuelBackup (uses left); bind the
// control's click to Button_FuelBackup_Activated.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

class GameController;

class FuelBackup : public eng::Component {
public:
    eng::ObjectRef panelFuelBackup;
    eng::Ref<eng::Label> textFuelBackup;
    int iFuelCapacity = 30;

    void Button_FuelBackup_Activated();
    int FuelLevel() const { return iFuelLevel; }

protected:
    void OnStart() override;

private:
    int iFuelLevel = 0;
    GameController* gameController = nullptr;
};
