/*
 * Ties a shop card to one vehicle through vehicleID. A click makes it the chosen vehicle and
 * raises both change flags, while the overrides give ShopItem the vehicle's lock, price and name.
 */
#include "menus/VehicleSelection.h"

#include "menus/MenuWidgets.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

void VehicleSelection::Button_Vehicle_Click() {
    GameController::SetVehicleID(vehicleID);
    GameController::SetVehicleName(menus::TextOf(textVehicleName));
    PlaySound(GameController::SOUND_UI_SELECT);
    GameController::IsVehicleChanged(true);
    GameController::IsVehiclePrefabChanged(true);
}

bool VehicleSelection::IsItemLocked() const {
    // A 0 in the table means locked; any other value means the vehicle is owned.
    return GameController::LockedVehicles()[Catalogue::IndexOr0(vehicleID, Catalogue::kVehicles)] == 0;
}
int VehicleSelection::ItemPrice() const {
    return GameController::VehiclesPrice()[Catalogue::IndexOr0(vehicleID, Catalogue::kVehicles)];
}
void VehicleSelection::LoadLocks() const { GameController::LoadLockedVehicles(); }
void VehicleSelection::UnlockItem() const { GameController::UnlockVehicle(vehicleID); }

std::string VehicleSelection::DisplayName() const {
    // The label's text wins, and the catalogue name is used when that text is empty.
    const std::string shown = menus::TextOf(textVehicleName);
    return shown.empty() ? std::string(Catalogue::VehicleName(vehicleID)) : shown;
}
