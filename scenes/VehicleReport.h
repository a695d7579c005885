#pragma once
// --report: follows the local player's vehicle through every scene and, when the program exits,
// prints one JSON line about it to stdout:
//   {"vehicle":V,"x":X,"maxX":M,"flips":N,"fuel":F}
// V is the followed vehicle's number (the selected one before any was seen), X the vehicle's last x and M the largest x it reached (metres),
// N the times its roof sensor asked for the breakdown service, F the fuel left in the tank. Before
// any vehicle was seen x and maxX are 0.

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

class VehicleController;

class VehicleReport final : public eng::EngineSystem {
public:
    // Samples after each physics step.
    void OnAfterPhysicsStep() override;
    // The line as it stands now.
    std::string Json() const;

    // Adds the program's one report to engine and has its line printed at exit. Once per run.
    static void Install(eng::Engine& engine);

private:
    VehicleController* FindVehicle();

    eng::Ref<VehicleController> m_Vehicle;
    bool m_HasSample = false;
    float m_X = 0.0f;
    float m_MaxX = 0.0f;
    int m_Flips = 0;
    int m_VehicleId = -1;
};
