/*
 * Keeps one running record of the local player's vehicle, refreshed after each physics step, and
 * prints it as a JSON line when the process ends. Install hands the same static object to the
 * engine, which drives the sampling, and to the exit handlers through g_Report. Fuel is not
 * sampled: Json reads it at the moment it is called.
 */
#include "scenes/VehicleReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenes/VehicleTemplates.h"
#include "state/GameController.h"
#include "vehicle/CarBrokenCheck.h"
#include "vehicle/VehicleController.h"

namespace {

VehicleReport* g_Report = nullptr;

void PrintAtExit() {
    if (!g_Report) return;
    std::printf("%s\n", g_Report->Json().c_str());
    std::fflush(stdout);
}

}  // namespace

VehicleController* VehicleReport::FindVehicle() {
    // A vehicle under service is untagged for a while; the one already followed is kept.
    if (VehicleController* vehicle = m_Vehicle.Get()) return vehicle;
    VehicleController* vehicle = VehicleController::FindLocalPlayer();
    if (vehicle) {
        m_Vehicle = vehicle;
        // Makes the next sample set m_MaxX afresh: after 480 with one vehicle, a new one at 3
        // starts from 3.
        m_HasSample = false;
    }
    return vehicle;
}

void VehicleReport::OnAfterPhysicsStep() {
    VehicleController* vehicle = FindVehicle();
    if (!vehicle) return;
    m_VehicleId = VehicleIdOf(vehicle->gameObject());
    m_X = vehicle->gameObject().Position().x;
    m_MaxX = m_HasSample ? std::max(m_MaxX, m_X) : m_X;
    m_HasSample = true;
    std::vector<CarBrokenCheck*> roofs;
    vehicle->gameObject().GetComponentsInChildren(roofs);
    // ServiceCalls is a running total, so the sum is rebuilt each step; adding to the old value
    // would count the same calls again.
    m_Flips = 0;
    for (const CarBrokenCheck* roof : roofs) m_Flips += roof->ServiceCalls();
}

std::string VehicleReport::Json() const {
    nlohmann::ordered_json line;
    line["vehicle"] = m_VehicleId >= 0 ? m_VehicleId : GameController::VehicleID();
    line["x"] = m_X;
    line["maxX"] = m_MaxX;
    line["flips"] = m_Flips;
    line["fuel"] = GameController::Fuel();
    return line.dump();
}

void VehicleReport::Install(eng::Engine& engine) {
    if (g_Report) return;
    // Lives for the whole run: the line is printed after main returns.
    static VehicleReport report;
    g_Report = &report;
    engine.AddSystem(&report);
    std::atexit(PrintAtExit);
    std::at_quick_exit(PrintAtExit);  // a headless run ends that way (Platform::ExitNow)
}
