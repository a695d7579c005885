/*
 * The vehicle number picks the item to open on and receives the centred index, so templates must
 * follow vehicle order.
 */
#include "menus/SnapScrolling.h"

#include "state/GameController.h"

eng::GameObject& SnapScrolling::CreateItem(eng::GameObject& parent, int i) {
    return eng::Instantiate(panPrefabs[static_cast<std::size_t>(i)], {}, 0.0f, &parent);
}

int SnapScrolling::InitialItem() const { return GameController::VehicleID(); }

void SnapScrolling::WriteSelection(int selected) { GameController::VehicleID(selected); }
