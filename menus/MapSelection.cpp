/*
 * Ties a track card to the controller's tables: the overrides answer for price, lock and name from
 * mapIdx, and a click stores that index as the current track.
 */
#include "menus/MapSelection.h"

#include "state/Catalogue.h"
#include "state/GameController.h"

void MapSelection::Button_Map_Click() {
    // The index goes in before the flags are raised, so that whoever reacts to a flag already
    // reads the new track.
    GameController::SetMapIdx(mapIdx);
    PlaySound(GameController::SOUND_UI_SELECT);
    GameController::IsMapChanged(true);
    GameController::IsMapHostChanged(true);
}

// An index outside the tables (a miswired scene) reads as the always-free first track.
bool MapSelection::IsItemLocked() const {
    // A 0 in the table means locked; any other value counts as unlocked.
    return GameController::LockedMaps()[Catalogue::IndexOr0(mapIdx, Catalogue::kMapRows)] == 0;
}
int MapSelection::ItemPrice() const { return GameController::MapsPrice()[Catalogue::IndexOr0(mapIdx, Catalogue::kMapRows)]; }
void MapSelection::LoadLocks() const { GameController::LoadLockedMaps(); }
void MapSelection::UnlockItem() const { GameController::UnlockMap(mapIdx); }

std::string MapSelection::DisplayName() const { return std::string(Catalogue::MapName(mapIdx)); }
