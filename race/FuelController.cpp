/*
 * Offers fuelValue to the PlayerInfo of an entering vehicle.
 */
#include "race/FuelController.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "race/PlayerInfo.h"

void FuelController::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& racer = other.gameObject();
    if (!racer.CompareTag("Player")) return;
    PlayerInfo* info = racer.GetComponent<PlayerInfo>();
    if (!info) return;
    // AddFuel refuses a vehicle another device owns, and the can then stays.
    if (info->AddFuel(fuelValue)) eng::Destroy(&gameObject());
}
